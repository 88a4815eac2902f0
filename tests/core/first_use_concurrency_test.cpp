// The tables built on first use (operator tables and names, the grammar, the
// class path of concrete values, keyword names, the unit table, the message
// catalog, the intern table) are first used by many threads at once. This
// test is meaningful only as the first in its process, so the ThreadSanitizer
// run also starts it on its own.
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <data2/core.hpp>
#include <lang/core/keyword.hpp>
#include <lang/core/op.hpp>

namespace {

using namespace data2::core;

// Touches every once-built table and returns a text that depends on them all.
std::string first_use() {
  std::ostringstream os;
  for (int i = 0; i < 27; ++i) {
    auto const id = static_cast<op::Id>(i);
    os << id << op::text(id) << op::format(id) << op::precedence(id) << op::arity(id)
       << (op::zel_name(id) ? 1 : 0);
  }
  std::istringstream in("add");
  op::Id read{};
  in >> read;
  os << read << op::max_precedence();
  Expr const e =
      parse_expr("{a.b(1, :, end) + quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm'), 'km/h'}");
  Expr const r = resolve_concrete_values(e, ValueTokensToValue());
  os << r << hash_value(r);
  os << TypeParser()("<<double, <2, 3>, 'm/s'>>");
  for (int k = 6; k <= 10; ++k)
    os << lang::core::keyword::name(static_cast<lang::core::keyword::Id>(k)).view();
  for (int k = 0; k < 42; ++k) os << lang::core::op::name(static_cast<lang::core::op::Id>(k));
  try {
    parse_expr("1 2");
  } catch (dorn::MessageException const& x) {
    os << x.what();
  }
  return os.str();
}

TEST(FirstUse, TablesBuiltByManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  std::vector<std::string> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&results, t] { results[t] = first_use(); });
  for (auto& th : threads) th.join();
  for (auto const& r : results) EXPECT_EQ(r, results.front());
  EXPECT_EQ(first_use(), results.front());
}

}  // namespace
