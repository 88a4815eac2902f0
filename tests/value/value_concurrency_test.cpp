#include <data2/core/value.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace lc = lang::core;
using data2::core::Type;
using data2::core::Value;
using data2::core::ValueData;

// Many threads copy, read and release one value and one type at once, and
// take private data out of their own copies; the shared records must come
// back to a single holder with their contents intact.
TEST(ValueConcurrency, SharedRecordsSurviveConcurrentCopies) {
  units2::core::Expr const m(units2::core::ContextGetter(), units2::core::Factors("m"));
  Value const shared(ValueData(lc::Array<double>(lc::ArraySize{1, 3}, {1, 2, 3})), m);
  Type const type = data2::core::type(shared);
  std::uint64_t const hash = hash_value(shared);

  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        Value a = shared;
        Value const b = a;
        Type const ty = type;
        if (hash_value(b) != hash || compare(a, shared) != 0 || !(ty == type)) ++mismatches;
        ValueData const own = std::move(a).data();
        if (!(own == shared.data())) ++mismatches;
        Value c = b;
        strip_annotation_inplace(c);
        if (!(c == shared)) ++mismatches;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_EQ(shared.data(), ValueData(lc::Array<double>(lc::ArraySize{1, 3}, {1, 2, 3})));
}

}  // namespace
