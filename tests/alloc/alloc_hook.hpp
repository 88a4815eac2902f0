// Allocation-failure injection for the tests in this folder. The binary
// replaces malloc and its kin (operator new goes through malloc), counts the
// blocks outstanding, and can make the n-th allocation from now fail.
//
//   alloc_hook::arm(3);        // the third allocation from now returns null
//   run();                     // expected to throw std::bad_alloc
//   alloc_hook::disarm();
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include <gtest/gtest.h>

namespace alloc_hook {

void arm(std::size_t n);  // n >= 1
// Stops injecting; returns whether the armed allocation was reached.
bool disarm();
// Blocks allocated and not yet freed, over the whole process.
std::int64_t live();

// While one lives, no allocation fails and the armed count stands still: for
// the work of a test that is not under test (restoring the next round's input).
class Pause {
 public:
  Pause();
  ~Pause();
  Pause(Pause const&) = delete;
  Pause& operator=(Pause const&) = delete;

 private:
  std::int64_t saved_;
};

// Runs op with its n-th allocation failing, for n = 1, 2, ... until op runs
// to completion without reaching its n-th allocation, and returns that count.
// After every failure the exception must be std::bad_alloc (or accepted by
// `accept`), no block may remain outstanding, and `unchanged()` must hold.
// op must release whatever it builds before it returns, and leave its
// arguments as they were when it completes.
template <class Op, class Unchanged, class Accept>
std::size_t fail_each_allocation(Op&& op, Unchanged&& unchanged, Accept&& accept) {
  op();  // first use builds the once-built tables and interns the texts, kept until exit
  for (std::size_t n = 1;; ++n) {
    std::int64_t const before = live();
    bool failed = false;
    arm(n);
    try {
      op();
    } catch (std::bad_alloc const&) {
      failed = true;
    } catch (...) {
      failed = true;
      bool const reached = disarm();
      EXPECT_TRUE(reached && accept(std::current_exception()))
          << "unexpected exception with allocation " << n << " failing";
    }
    if (!disarm()) {
      EXPECT_FALSE(failed) << "failed with no allocation failing";
      EXPECT_EQ(live(), before) << "leak in the complete run";
      return n - 1;
    }
    EXPECT_TRUE(failed) << "allocation " << n << " failed and the operation reported success";
    EXPECT_EQ(live(), before) << "leak after allocation " << n << " failed";
    unchanged();
    if (::testing::Test::HasFailure()) return n;
  }
}

template <class Op, class Unchanged>
std::size_t fail_each_allocation(Op&& op, Unchanged&& unchanged) {
  return fail_each_allocation(op, unchanged, [](std::exception_ptr) { return false; });
}

}  // namespace alloc_hook
