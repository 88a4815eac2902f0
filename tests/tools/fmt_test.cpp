// d2 fmt: canonical text line by line, --check, and the in-place rewrite that
// never loses or half-writes a file.
#include <sys/stat.h>
#include <unistd.h>

#include "tool.hpp"

namespace {

using d2test::Result;
using d2test::run;
using d2test::Scratch;

// Lines as written, and the canonical text of each.
std::string const messy = "a+1\n\n   \n{x+1,'m/s'}\n-2^2 + a.b(1,:).c'\n[1,2;3,4] .* k(end)\n";
std::string const tidy = "a + 1\n\n\n{x + 1, 'm/s'}\n-2^2 + a.b(1, :).c'\n[1, 2; 3, 4] .* k(end)\n";

TEST(Fmt, WritesTheCanonicalTextOfEveryLine) {
  Result const res = run({"fmt"}, messy);
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(res.out, tidy);
  EXPECT_EQ(res.err, "");
  // Canonical text is a fixed point, and files are read one after the other.
  Scratch dir;
  std::string const a = dir.write("a.txt", tidy);
  std::string const b = dir.write("b.txt", "x ./ 2\ny");  // no newline at the end
  Result const files = run({"fmt", a, b});
  EXPECT_EQ(files.status, 0);
  EXPECT_EQ(files.out, tidy + "x ./ 2\ny\n");
}

TEST(Fmt, ALineThatDoesNotParseIsReportedAndKeptAsItWas) {
  Result const res = run({"fmt"}, "a+1\n1 2\nb*2\n");
  EXPECT_EQ(res.status, 1);
  EXPECT_EQ(res.out, "a + 1\n1 2\nb * 2\n");
  EXPECT_EQ(
      res.err,
      "<stdin>:2:3: error: expected an operator or the end of the text, found '2'\n1 2\n  ^\n");
}

TEST(Fmt, CheckListsTheLinesThatAreNotCanonical) {
  Scratch dir;
  std::string const f = dir.write("p.txt", messy);
  Result const res = run({"fmt", "--check", f});
  EXPECT_EQ(res.status, 1);
  std::string expected;
  for (int line : {1, 3, 4, 5, 6}) expected += f + ":" + std::to_string(line) + "\n";
  EXPECT_EQ(res.out, expected);
  Result const clean = run({"fmt", "--check", dir.write("q.txt", tidy)});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "");
  EXPECT_EQ(run({"fmt", "--check"}, "1 2\n").status, 1);
}

struct stat status_of(std::string const& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(FmtInPlace, RewritesFilesKeepingTheirPermissions) {
  Scratch dir;
  std::string const f = dir.write("p.txt", messy);
  chmod(f.c_str(), 0640);
  std::string const g = dir.write("q.txt", tidy);
  ino_t const untouched = status_of(g).st_ino;
  Result const res = run({"fmt", "-i", f, g});
  EXPECT_EQ(res.status, 0) << res.err;
  EXPECT_EQ(res.out, "");
  EXPECT_EQ(dir.read("p.txt"), tidy);
  EXPECT_EQ(status_of(f).st_mode & 07777, 0640u);
  // A file that is canonical already is not replaced.
  EXPECT_EQ(status_of(g).st_ino, untouched);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"p.txt", "q.txt"}));
  // Changed from its last line on only, and the missing newline counts.
  std::string const h = dir.write("r.txt", "a + 1\nb + 2\nc+3");
  EXPECT_EQ(run({"fmt", "-i", "--json", h}).out, "{\"file\":\"" + h + "\",\"changed\":true}\n");
  EXPECT_EQ(dir.read("r.txt"), "a + 1\nb + 2\nc + 3\n");
}

TEST(FmtInPlace, ASymbolicLinkKeepsPointingAtTheRewrittenFile) {
  Scratch dir;
  std::string const target = dir.write("target.txt", "a+1\n");
  std::string const link = dir.path("link.txt");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(run({"fmt", "-i", link}).status, 0);
  EXPECT_EQ(dir.read("target.txt"), "a + 1\n");
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(FmtInPlace, AFileWithAnErrorIsLeftAsItWas) {
  Scratch dir;
  std::string const text = "a+1\nb+2\n1 2\nc+3\n";
  std::string const f = dir.write("p.txt", text);
  std::string const g = dir.write("q.txt", "d+4\n");
  Result const res = run({"fmt", "-i", f, g});
  EXPECT_EQ(res.status, 1);
  EXPECT_EQ(res.err, f + ":3:3: error: expected an operator or the end of the text, found '2' "
                         "(file left unchanged)\n1 2\n  ^\n");
  EXPECT_EQ(dir.read("p.txt"), text);
  // The other file is still rewritten, and no temporary file stays behind.
  EXPECT_EQ(dir.read("q.txt"), "d + 4\n");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"p.txt", "q.txt"}));
  EXPECT_EQ(run({"fmt", "-i", dir.dir()}).status, 1);
  EXPECT_EQ(run({"fmt", "-i", dir.path("none.txt")}).status, 1);
}

TEST(FmtInPlace, AReadOnlyDirectoryLeavesTheFileAsItWas) {
  // Root writes into any directory, so as root the tool runs as the user
  // nobody, whom the permissions bind.
  bool const root = geteuid() == 0;
  Scratch dir;
  std::string const f = dir.write("p.txt", messy);
  chmod(f.c_str(), 0666);  // writable itself: only the directory forbids the rewrite
  ASSERT_EQ(chmod(dir.dir().c_str(), 0555), 0);
  d2test::Run r;
  r.args = {"fmt", "-i", f};
  r.unprivileged = root;
  Result const res = run(r);
  if (res.status == 125 || res.status == 126 || res.status == 127)
    GTEST_SKIP() << "the tool cannot run as an unprivileged user here";
  EXPECT_EQ(res.status, 1);
  EXPECT_NE(res.err.find("cannot create a temporary file in '" + dir.dir() +
                         "': Permission denied (file left unchanged)"),
            std::string::npos)
      << res.err;
  EXPECT_EQ(dir.read("p.txt"), messy);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"p.txt"}));
}

}  // namespace
