// The d2 tool's fmt and check over a file of parameter expressions, beside the
// library parsing and printing the same lines in this process: the ratio of
// the two is what the tool adds (its start, reading, unit checks, writing).
// The tool's peak memory is reported for two file sizes, which shows whether
// it grows with the input.
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "parser_corpus.hpp"

extern char** environ;

namespace {

using namespace data2::core;

// A corpus of n lines in a file, removed at exit. The file is written in
// chunks, so that this process stays small until the tool has been measured:
// a child's peak memory counts its parent's peak at the moment it is started.
// The library's runs read the lines back from the same file.
struct Corpus {
  std::string path;
  std::size_t bytes = 0;
  std::size_t count = 0;
  std::vector<std::string> lines;  // filled on the first run that needs them
  ~Corpus() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

Corpus& corpus(std::size_t n) {
  static std::map<std::size_t, Corpus> made;
  Corpus& c = made[n];
  if (c.path.empty()) {
    c.path = (std::filesystem::temp_directory_path() /
              ("d2-cli-bench-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".txt"))
                 .string();
    std::ofstream out(c.path, std::ios::binary);
    constexpr std::size_t kChunk = 10000;
    for (unsigned seed = 7; c.count < n; ++seed) {
      for (auto const& line : d2bench::parameter_corpus(std::min(kChunk, n - c.count), seed)) {
        out << line << '\n';
        c.bytes += line.size() + 1;
        ++c.count;
      }
    }
  }
  return c;
}

std::vector<std::string> const& lines(Corpus& c) {
  if (c.lines.empty()) {
    std::ifstream in(c.path, std::ios::binary);
    for (std::string line; std::getline(in, line);) c.lines.push_back(line);
  }
  return c.lines;
}

// Output that is written into a block and dropped, as /dev/null takes the
// tool's output.
class Discard : public std::streambuf {
 public:
  Discard() { setp(block_, block_ + sizeof block_); }

 protected:
  int_type overflow(int_type c) override {
    setp(block_, block_ + sizeof block_);
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

 private:
  char block_[1 << 16];
};

void report(benchmark::State& state, Corpus const& c) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.count));
}

// One run of `d2 <subcommand> FILE > /dev/null`, timed from start to exit.
// These run first, while this process holds no corpus in memory.
void tool(benchmark::State& state, char const* subcommand) {
#ifdef D2_TOOL
  Corpus const& c = corpus(static_cast<std::size_t>(state.range(0)));
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = D2_TOOL;
  std::string sub = subcommand;
  std::string file = c.path;
  char* argv[] = {program.data(), sub.data(), file.data(), nullptr};
  long peak = 0;
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &io, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start d2");
      break;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("d2 failed");
      break;
    }
    peak = std::max(peak, usage.ru_maxrss);
  }
  posix_spawn_file_actions_destroy(&io);
  report(state, c);
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
  // The floor under that figure: this process's own peak when it started d2.
  state.counters["parent_MiB"] = static_cast<double>(self.ru_maxrss) / 1024.0;
#else
  static_cast<void>(subcommand);
  state.SkipWithError("built without the d2 tool");
#endif
}

void BM_ToolFmt(benchmark::State& state) { tool(state, "fmt"); }
BENCHMARK(BM_ToolFmt)->Arg(100000)->Arg(1000000)->UseRealTime()->MinTime(3);

void BM_ToolCheck(benchmark::State& state) { tool(state, "check"); }
BENCHMARK(BM_ToolCheck)->Arg(100000)->Arg(1000000)->UseRealTime()->MinTime(3);

// The library's parse and print of every line, each line printed as the tool
// prints it: the canonical text and a newline.
void BM_LibraryParsePrint(benchmark::State& state) {
  Corpus& c = corpus(static_cast<std::size_t>(state.range(0)));
  std::vector<std::string> const& texts = lines(c);
  Discard sink;
  std::ostream os(&sink);
  for (auto _ : state)
    for (auto const& line : texts) os << parse_expr(line) << '\n';
  report(state, c);
}
BENCHMARK(BM_LibraryParsePrint)->Arg(100000)->Arg(1000000)->UseRealTime()->MinTime(3);

// The library's parse alone, for reference.
void BM_LibraryParse(benchmark::State& state) {
  Corpus& c = corpus(static_cast<std::size_t>(state.range(0)));
  std::vector<std::string> const& texts = lines(c);
  for (auto _ : state)
    for (auto const& line : texts) benchmark::DoNotOptimize(parse_expr(line));
  report(state, c);
}
BENCHMARK(BM_LibraryParse)->Arg(100000)->Arg(1000000)->UseRealTime()->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
