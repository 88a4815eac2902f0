// The leaf alternatives of Expr: string literals (number literals and `end`
// need nothing beyond their field lists), and the byte orders of texts.
#include "expr/nodes.hpp"

#include <stdexcept>

#include "core/teardown.hpp"

namespace data2::core {

template struct detail::RecordOps<SingleQuotedString::Rec>;

SingleQuotedString::SingleQuotedString(std::string const& text) : rec_(new Rec(text)) {}

SingleQuotedString::SingleQuotedString(char const* text)
    : rec_(text ? new Rec(std::string(text))
                : throw std::logic_error("basic_string: construction from null is not valid")) {}

std::string const& SingleQuotedString::string() const noexcept { return rec_->text; }

namespace detail {

std::uint8_t compare_signed(char const* a, std::size_t na, char const* b, std::size_t nb) noexcept {
  std::size_t const n = na < nb ? na : nb;
  for (std::size_t i = 0; i < n; ++i) {
    auto const x = static_cast<signed char>(a[i]), y = static_cast<signed char>(b[i]);
    if (x != y) return x < y ? 1 : 2;
  }
  return order(na, nb);
}

std::uint8_t compare_unsigned(char const* a, std::size_t na, char const* b,
                              std::size_t nb) noexcept {
  std::size_t const n = na < nb ? na : nb;
  int const c = n == 0 ? 0 : std::memcmp(a, b, n);
  if (c != 0) return c < 0 ? 1 : 2;
  return order(na, nb);
}

std::uint8_t leaf_cmp(Ref<SingleQuotedString const> a, Ref<SingleQuotedString const> b) noexcept {
  if (NodeAccess::record(*a.v).same(NodeAccess::record(*b.v))) return 0;
  std::string const &x = a.v->string(), &y = b.v->string();
  return compare_unsigned(x.data(), x.size(), y.data(), y.size());
}

bool leaf_eq(Ref<SingleQuotedString const> a, Ref<SingleQuotedString const> b) noexcept {
  return NodeAccess::record(*a.v).same(NodeAccess::record(*b.v)) || a.v->string() == b.v->string();
}

bool leaf_eia(Ref<SingleQuotedString const> a, Ref<SingleQuotedString const> b) noexcept {
  return a.v->string() == b.v->string();
}

std::uint64_t leaf_hash(Ref<SingleQuotedString const> a) noexcept {
  SingleQuotedString::Rec const& r = *NodeAccess::record(*a.v).get();
  std::uint64_t h = r.hash.get();
  if (h == 0) {
    h = combine(0, hash_bytes(r.text.data(), r.text.size()));
    r.hash.set(h);
  }
  return h;
}

void leaf_fp(Sink& sink, Ref<SingleQuotedString const> a) { put_bytes(sink, a.v->string()); }

// A text record shared with another holder is replaced by a private copy
// (its cached hash carried over), whose cache is then cleared.
void leaf_strip(Ref<SingleQuotedString> a) { NodeAccess::record(*a.v).unshare().hash.reset(); }

void leaf_shed(Ref<SingleQuotedString> a, Reaping& q) noexcept {
  shed_record(NodeAccess::record(*a.v), q);
}

}  // namespace detail
}  // namespace data2::core
