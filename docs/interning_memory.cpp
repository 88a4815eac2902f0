// What parsing distinct texts leaves behind: the heap still in use after each
// tree is dropped, per text, for texts whose names and numbers are all new and,
// side by side in the same loop, for texts of the same shape and length whose
// names and numbers repeat. The difference is what the interned strings keep
// for the life of the process. Figures quoted in the guide come from this.
//
//   interning_memory [count]   (default 1000000; glibc's allocator statistics)
#include <data2/core.hpp>

#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::size_t heap_in_use() {
  struct mallinfo2 const m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Texts of one shape: a name of 8 characters, a number of 8, a unit binding.
std::vector<std::string> texts(std::size_t count, bool distinct) {
  std::vector<std::string> out;
  out.reserve(count);
  char buffer[64];
  for (std::size_t i = 0; i < count; ++i) {
    unsigned long const k = distinct ? static_cast<unsigned long>(i) : 0UL;
    std::snprintf(buffer, sizeof buffer, "{x%07lu * 1.%06lu, 'm/s'}", k % 10000000, k % 1000000);
    out.emplace_back(buffer);
  }
  return out;
}

// Heap bytes still in use after every text was parsed and its tree dropped.
double retained_per_text(std::vector<std::string> const& all) {
  std::size_t const before = heap_in_use();
  for (std::string const& t : all) (void)data2::core::parse_expr(t);
  std::size_t const after = heap_in_use();
  return (static_cast<double>(after) - static_cast<double>(before)) /
         static_cast<double>(all.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t const count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  // The grammar and the first names are made once; they are not what is measured.
  (void)data2::core::parse_expr("{x0000000 * 1.000000, 'm/s'}");
  std::vector<std::string> const repeated = texts(count, false);
  std::vector<std::string> const distinct = texts(count, true);
  double const same = retained_per_text(repeated);
  double const fresh = retained_per_text(distinct);
  std::printf("texts: %zu of %zu bytes, e.g. %s\n", count, distinct.back().size(),
              distinct.back().c_str());
  std::printf("retained per text, names and numbers repeated: %.1f bytes\n", same);
  std::printf("retained per text, names and numbers all new:  %.1f bytes\n", fresh);
  std::printf("retained per new name or number:               %.1f bytes\n", (fresh - same) / 2);
  return 0;
}
