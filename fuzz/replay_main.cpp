// Runs a fuzz target's entry point over files, as an ordinary test: every
// argument is a file or a directory of files (a missing directory is empty).
// A failing input aborts, so the test fails and names nothing else needed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size);

namespace fs = std::filesystem;

static void run_file(fs::path const& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A copy of exactly the input's length, so the sanitizers catch any read past it.
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(data.data(), data.size());
}

int main(int argc, char** argv) {
  std::size_t n = 0;
  for (int i = 1; i < argc; ++i) {
    fs::path const arg(argv[i]);
    if (fs::is_regular_file(arg)) {
      run_file(arg);
      ++n;
    } else if (fs::is_directory(arg)) {
      std::vector<fs::path> files;
      for (auto const& e : fs::directory_iterator(arg))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (auto const& f : files) run_file(f);
      n += files.size();
    }
  }
  std::printf("replayed %zu inputs\n", n);
  return 0;
}
