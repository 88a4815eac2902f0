// Every allocation of an operation is made to fail in turn: each failure must
// surface as std::bad_alloc, leak nothing and leave the arguments unchanged.
#include <string>
#include <vector>

#include <data2/core.hpp>
#include <units2/core/unit.hpp>

#include "alloc/alloc_hook.hpp"

namespace {

using Strings = dorn::SharedVector<std::string>;

// Long enough that every copy allocates.
std::string text(int i) { return "element number " + std::to_string(i) + " of a shared vector"; }

Strings strings(int n) {
  Strings v;
  for (int i = 0; i < n; ++i) v.push_back(text(i));
  return v;
}

std::vector<std::string> contents(Strings const& v) { return {v.begin(), v.end()}; }

// Each edit on its own: it completes, or it fails and the vector, and every
// vector sharing its block, keeps its old content.
TEST(AllocationFailure, SharedVectorEdits) {
  using Edit = void (*)(Strings&);
  struct Case {
    char const* name;
    int size;  // 2 fills a block of capacity 2 (growth), 3 leaves room in one of 5
    bool shared;
    Edit edit;
  };
  Edit const insert_one = [](Strings& v) { v.insert(v.begin() + 1, text(99)); };
  Edit const insert_three = [](Strings& v) { v.insert(v.end(), 3, text(99)); };
  Edit const push = [](Strings& v) { v.push_back(text(99)); };
  Edit const erase = [](Strings& v) { v.erase(v.begin()); };
  Edit const append = [](Strings& v) { v += strings(4); };
  Case const cases[] = {
      {"insert, room left", 3, false, insert_one}, {"insert, growing", 2, false, insert_one},
      {"insert, shared", 3, true, insert_one},     {"insert n, growing", 3, false, insert_three},
      {"insert n, shared", 3, true, insert_three}, {"push_back, growing", 2, false, push},
      {"push_back, shared", 3, true, push},        {"erase, shared", 3, true, erase},
      {"append, growing", 2, false, append},       {"append, shared", 3, true, append},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Strings v = strings(c.size);
    Strings const other = c.shared ? v : Strings();
    auto const before = contents(v);
    std::size_t const n = alloc_hook::fail_each_allocation(
        [&] {
          c.edit(v);
          alloc_hook::Pause pause;
          v = c.shared ? other : strings(c.size);  // the old content again, for the next round
        },
        [&] {
          EXPECT_EQ(contents(v), before);
          if (c.shared) {
            EXPECT_EQ(contents(other), before);
            EXPECT_EQ(v.begin(), other.begin());  // still the one shared block
          }
        });
    EXPECT_GT(n, 0u);
  }
}

TEST(AllocationFailure, UnitText) {
  std::string const t = "kg*m^2/(s^2*A)";
  alloc_hook::fail_each_allocation(
      [&] {
        units2::core::Expr const u{units2::core::ContextGetter{}, units2::core::Factors(t)};
        EXPECT_TRUE(u.isValid());
      },
      [] {});
}

}  // namespace
