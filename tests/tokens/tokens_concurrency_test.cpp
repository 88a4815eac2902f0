// Shared tokens and trees read from many threads at once: the cached token
// hashes fill lock-free, and resolution only reads the shared input.
#include <data2/core/parser.hpp>
#include <data2/core/resolve.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace data2::core {
namespace {

TEST(TokensConcurrency, SharedTokensHashAndCompare) {
  std::vector<ValueToken> tokens;
  for (int i = 0; i < 64; ++i) tokens.emplace_back(NumericValueToken(std::to_string(i * 7919)));
  // Made before the threads start, so they compare two lists that nobody changes in content.
  std::vector<ValueToken> const copy = tokens;  // separate caches, same texts
  std::vector<std::uint64_t> hashes(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::uint64_t h = 0;
      for (std::size_t i = 0; i < tokens.size(); ++i) {
        h = combine(h, hash_value(tokens[i]));
        // A failed comparison resets the running hash, so a thread that sees one ends with a
        // different result from the others.
        if (!(tokens[i] == copy[i])) h = 0;
      }
      // Each thread writes its own slot, and the slots are read after the joins, so no lock is
      // needed.
      hashes[t] = h;
    });
  }
  for (auto& th : threads) th.join();
  for (auto h : hashes) EXPECT_EQ(h, hashes[0]);
}

TEST(TokensConcurrency, ResolveSharedTree) {
  Expr const tree = parse_expr(
      "f(quorlex.ConcreteValue('double', 2, 1, 2, 0.5, 1.5, 'm')) + "
      "[quorlex.ConcreteValue('index', 2, 1, 1, 3, '1'), x]");
  ValueTokensToValue const reader;
  Expr const expected = resolve_concrete_values(tree, reader);
  // Ints, not bools: vector<bool> packs its elements into shared words, and threads writing
  // neighbouring ones would race.
  std::vector<int> ok(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Adds 1 for each equal result, so a full run gives 50.
      for (int i = 0; i < 50; ++i) ok[t] += resolve_concrete_values(tree, reader) == expected;
    });
  }
  for (auto& th : threads) th.join();
  for (int n : ok) EXPECT_EQ(n, 50);
}

}  // namespace
}  // namespace data2::core
