// Many threads on one tree: copying, hashing (caches filled concurrently),
// comparing, stripping private copies and releasing; and the first use of the
// once-built operator tables and class path from many threads at once.
#include "expr/node_samples.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace d2test;

constexpr int kThreads = 8;

// Starts all threads together, so that first uses really overlap.
template <class F>
void run_together(F&& body) {
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      body(t);
    });
  for (auto& th : threads) th.join();
}

// A tree holding every alternative several times, with nothing cached yet.
Expr big_tree() {
  Expressions<Expr> parts;
  for (auto const& x : samples()) parts.push_back(x.make());
  Expr m{MatrixExpr(Row(parts))};
  Expr t = m;
  for (int i = 0; i < 4; ++i)
    t = bin(op::ADD, unitbind(t, "m"), call("f", Arguments{Argument(t), Argument(Colon())}));
  return t;
}

// Runs first in this file, so that in a fresh process the tables are built here.
TEST(ExprConcurrency, FirstUseOfTablesFromManyThreads) {
  std::vector<std::string> names(kThreads), texts(kThreads);
  std::vector<std::size_t> paths(kThreads);
  std::vector<unsigned long> maxp(kThreads);
  std::vector<int> read(kThreads);
  run_together([&](int t) {
    op::Id id = op::Id(t % op::count);
    std::ostringstream os;
    os << id;
    names[t] = os.str();
    texts[t] = op::text(op::OROR) + op::format(op::ADD);
    maxp[t] = op::max_precedence();
    paths[t] = ConcreteValueExpr::ctor().size() + (op::zel_name(op::DIV) ? 1 : 0);
    std::istringstream is("dotpower");
    op::Id back;
    is >> back;
    read[t] = back;
  });
  for (int t = 0; t < kThreads; ++t) {
    std::ostringstream os;
    os << op::Id(t % op::count);
    EXPECT_EQ(names[t], os.str());
    EXPECT_EQ(texts[t], "||%0 + %1");
    EXPECT_EQ(maxp[t], 11u);
    EXPECT_EQ(paths[t], 3u);
    EXPECT_EQ(read[t], op::DOTPOWER);
  }
}

TEST(ExprConcurrency, ManyThreadsOnOneTree) {
  Expr shared = big_tree();
  Expr twin = big_tree();  // equal, built separately
  std::uint64_t expected = hash_value(big_tree());
  std::string fp = fingerprint(twin);
  std::vector<int> failures(kThreads, 0);
  run_together([&](int t) {
    for (int round = 0; round < 20; ++round) {
      Expr mine = shared;  // shares every record and list
      if (hash_value(mine) != expected) ++failures[t];
      if (!(mine == twin) || compare(twin, mine) != 0) ++failures[t];
      if (!(shared == mine)) ++failures[t];
      if (fingerprint(mine) != fp) ++failures[t];
      if ((t + round) % 3 == 0) {
        strip_annotation_inplace(mine);
        if (hash_value(mine) != expected) ++failures[t];
      }
      Expr other = std::move(mine);
    }
  });
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  EXPECT_EQ(hash_value(shared), expected);
}

}  // namespace
