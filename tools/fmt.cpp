// d2 fmt: the canonical text of every line; --check lists the lines that are
// not canonical, -i rewrites files in place through a temporary file.
#include "d2.hpp"

#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <dorn/message.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <system_error>

namespace d2 {

namespace {

namespace core = data2::core;

struct Options {
  Common common;
  std::vector<std::string> files;
  bool check = false;
  bool inPlace = false;
};

// The canonical text of one line at a time, printed into a block reused from
// line to line.
class Formatter {
 public:
  // The canonical text of the line (empty for a blank one); a line that does
  // not parse throws the parser's exception.
  std::string_view format(std::string const& line) {
    buf_.clear();
    if (!blank(line)) os_ << core::parse_expr(line);
    return buf_.view();
  }

 private:
  TextBuf buf_;
  std::ostream os_{&buf_};
};

std::string failure(char const* what, std::string const& name, int error) {
  return std::string(what) + " '" + name + "': " + std::strerror(error);
}

// The new content of a file, written beside it and moved over it in one
// rename once complete: until then the file stays as it was, and a temporary
// file that was not committed is removed.
class Rewrite {
 public:
  explicit Rewrite(std::string target) : target_(std::move(target)) {}
  Rewrite(Rewrite const&) = delete;
  Rewrite& operator=(Rewrite const&) = delete;
  ~Rewrite() {
    out_.reset();
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  bool started() const noexcept { return fd_ >= 0; }

  // Creates the temporary file and copies the first `prefix` bytes of the
  // original (read through `from`, which keeps its own position) into it.
  void start(int from, std::uint64_t prefix) {
    std::size_t const slash = target_.rfind('/');
    std::string const dir = slash == std::string::npos ? "." : target_.substr(0, slash);
    std::string const base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string pattern = dir + "/." + base + ".d2-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(failure("cannot create a temporary file in", dir, errno));
    temp_ = pattern;
    out_ = std::make_unique<FdOut>(fd_);
    std::vector<char> block(std::size_t{1} << 16);
    for (std::uint64_t at = 0; at < prefix;) {
      std::size_t const want =
          static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), prefix - at));
      ssize_t const n = ::pread(from, block.data(), want, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error(failure("cannot read", target_, n < 0 ? errno : EIO));
      out_->sputn(block.data(), n);
      at += static_cast<std::uint64_t>(n);
    }
  }

  void write(std::string_view text) {
    out_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
    out_->sputc('\n');
  }

  // Gives the new file the original's permission bits (and, where allowed,
  // its owner), makes it durable and moves it over the original.
  void commit(struct stat const& original) {
    if (!out_->flush()) throw std::runtime_error(failure("cannot write", temp_, out_->error()));
    if (::fchmod(fd_, original.st_mode & 07777) != 0)
      throw std::runtime_error(failure("cannot set the permissions of", temp_, errno));
    if (::fchown(fd_, original.st_uid, original.st_gid) != 0) {
      // Only an owner may give a file away; the new file then stays the writer's.
    }
    if (::fsync(fd_) != 0) throw std::runtime_error(failure("cannot write", temp_, errno));
    out_.reset();
    int const fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) throw std::runtime_error(failure("cannot write", temp_, errno));
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
      throw std::runtime_error(failure("cannot replace", target_, errno));
    temp_.clear();
    // The rename itself reaches the disk with the directory.
    std::size_t const slash = target_.rfind('/');
    std::string const dir = slash == std::string::npos ? "." : target_.substr(0, slash);
    int const dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      ::fsync(dirFd);
      ::close(dirFd);
    }
  }

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  std::unique_ptr<FdOut> out_;
};

// Rewrites one file in place when its text is not canonical; a file that is
// already canonical is not touched.
void rewrite(Session& s, Formatter& f, std::string const& name) {
  Json place{{"file", name}};
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(name.c_str(), nullptr), &std::free);
  if (!real) return s.error(Where{name}, failure("cannot open", name, errno), place);
  int const fd = ::open(real.get(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return s.error(Where{name}, failure("cannot open", name, errno), place);
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } const closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return s.error(Where{name}, failure("cannot open", name, errno), place);
  if (!S_ISREG(st.st_mode))
    return s.error(Where{name}, "cannot rewrite '" + name + "': not a regular file", place);

  Rewrite out(real.get());
  bool changed = false;
  LineReader in(fd);
  std::string line;
  try {
    while (in.next(line)) {
      std::string_view text;
      try {
        text = f.format(line);
      } catch (dorn::MessageException const& e) {
        Json at = place;
        at["line"] = in.number();
        return s.error_in(Where{name, in.number()}, line, e, at, " (file left unchanged)");
      }
      if (!out.started() && (text != line || !in.newline())) out.start(fd, in.offset());
      if (out.started()) out.write(text);
    }
    changed = out.started();
    if (changed) out.commit(st);
  } catch (std::system_error const& e) {
    return s.error(Where{name}, failure("cannot read", name, e.code().value()), place);
  } catch (std::runtime_error const& e) {
    return s.error(Where{name}, std::string(e.what()) + " (file left unchanged)", place);
  }
  if (s.json()) {
    place["changed"] = changed;
    s.emit(place);
  }
}

int run(CLI::App const& sub, Options const& o) {
  if (o.inPlace) {
    bool named = !o.files.empty();
    for (std::string const& name : o.files) named = named && name != "-";
    if (!named) {
      std::cerr << "d2 fmt: error: -i rewrites files: name them (standard input cannot be "
                   "rewritten)\n";
      return kUsage;
    }
  } else if (o.files.empty() && usage_instead_of_terminal(sub)) {
    return kUsage;
  }
  Session s(o.common.json);
  Formatter f;
  if (o.inPlace) {
    for (std::string const& name : o.files) rewrite(s, f, name);
    return s.finish();
  }
  std::ostream& out = s.out();
  each_line(s, o.files, [&](Where const& where, std::string const& line) {
    std::string_view text;
    try {
      text = f.format(line);
    } catch (dorn::MessageException const& e) {
      s.error_in(where, line, e, Session::place(where));
      // The output keeps every line, the one that did not parse as it was.
      if (!o.check && !s.json()) out << line << '\n';
      return;
    }
    bool const canonical = text == line;
    if (o.check && !canonical) s.fail();
    if (s.json()) {
      Json j = Session::place(where);
      j["text"] = text;
      j["canonical"] = canonical;
      s.emit(j);
    } else if (o.check) {
      if (!canonical) out << where.file << ':' << where.line << '\n';
    } else {
      out << text << '\n';
    }
  });
  return s.finish();
}

}  // namespace

Subcommand add_fmt(CLI::App& d2) {
  CLI::App* sub = d2.add_subcommand(
      "fmt", "Print each line's expression in canonical form (blank lines stay blank)");
  auto o = std::make_shared<Options>();
  add_common(*sub, o->common);
  add_inputs(*sub, "files", o->files,
             "Files of one expression per line (- or none: standard input)");
  CLI::Option* check = sub->add_flag("--check", o->check,
                                     "Print nothing but FILE:LINE of each line that is not "
                                     "canonical; exit 1 if there is one");
  sub->add_flag("-i,--in-place", o->inPlace,
                "Rewrite the files in place, each through a temporary file moved over it when "
                "complete; a file with an error is left unchanged")
      ->excludes(check);
  return {sub, [sub, o] { return run(*sub, *o); }};
}

}  // namespace d2
