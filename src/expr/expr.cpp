// The node protocol of Expr, Argument and Arguments, each operation one walk
// over the field lists of nodes.hpp.
#include "expr/nodes.hpp"

#include "core/teardown.hpp"

namespace data2::core {

using detail::Pairwise;

Expr::Expr() : Family(dorn::detail::NumberStringCheck{}()) {}

Argument::Argument() : Family(Expr()) {}

D2_NODE_PROTOCOL(Expr)
D2_NODE_PROTOCOL(Argument)
// The lists of the two node types that are not families.
template struct detail::ListOps<VarEntry>;
template struct detail::ListOps<Row>;

// The same block (two null lists included) compares 0 and is equal at once.
std::uint8_t compare(Arguments const& a, Arguments const& b) {
  return detail::pairwise_lists<Pairwise::Compare, true>(a, b);
}
bool operator==(Arguments const& a, Arguments const& b) {
  return detail::pairwise_lists<Pairwise::Equal, true>(a, b);
}
std::uint64_t hash_value(Arguments const& a) {
  std::uint64_t h = 0;
  for (Argument const& x : a) h = combine(h, detail::hash_of(x));
  return h;
}
void incorporate_data(Sink& sink, Arguments const& a) { detail::fingerprint_list(sink, a); }
void strip_annotation_inplace(Arguments& a) { detail::strip_list(a); }
bool equal_ignore_annotation(Arguments const& a, Arguments const& b) {
  return detail::pairwise_lists<Pairwise::Eia, true>(a, b);
}

}  // namespace data2::core
