// The leaf alternatives of Expr: number literals, string literals and `end`.
#include "expr/nodes.hpp"

#include <stdexcept>

namespace data2::core {

using detail::NodeAccess;

// ---------------------------------------------------------------- SingleQuotedString

SingleQuotedString::SingleQuotedString(std::string const& text) : rec_(new Rec(text)) {}

SingleQuotedString::SingleQuotedString(char const* text)
    : rec_(text ? new Rec(std::string(text))
                : throw std::logic_error("basic_string: construction from null is not valid")) {}

SingleQuotedString::SingleQuotedString(SingleQuotedString const& o) noexcept : rec_(o.rec_) {
  retain(rec_);
}

SingleQuotedString::SingleQuotedString(SingleQuotedString&& o) noexcept : rec_(o.rec_) {
  o.rec_ = nullptr;
}

SingleQuotedString& SingleQuotedString::operator=(SingleQuotedString o) noexcept {
  std::swap(rec_, o.rec_);
  return *this;
}

SingleQuotedString::~SingleQuotedString() { release(rec_); }

std::string const& SingleQuotedString::string() const noexcept { return rec_->text; }

namespace detail {

std::uint8_t compare_signed(char const* a, std::size_t na, char const* b, std::size_t nb) noexcept {
  std::size_t n = na < nb ? na : nb;
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<signed char>(a[i]), y = static_cast<signed char>(b[i]);
    if (x != y) return x < y ? 1 : 2;
  }
  return three_way(na<nb, na> nb);
}

std::uint64_t text_hash(SingleQuotedString const& s) {
  auto* r = NodeAccess::rec(s);
  std::uint64_t h = r->hash.get();
  if (h == 0) {
    h = combine(0, hash_bytes(r->text.data(), r->text.size()));
    r->hash.set(h);
  }
  return h;
}

// ---------------------------------------------------------------- number literal (0)
// Compared as text, not by value: 10 orders before 9, 1 differs from 1.0.

std::uint8_t cmp(dorn::NumberString const& a, dorn::NumberString const& b) {
  return compare_signed(a, b);
}
bool eq(dorn::NumberString const& a, dorn::NumberString const& b) { return a.compare_(b) == 0; }
std::uint64_t content_hash(dorn::NumberString const& a) { return a.hash(); }
void fingerprint(Sink& sink, dorn::NumberString const& a) { put_bytes(sink, a.data(), a.size()); }
void strip(dorn::NumberString&) {}
bool eia(dorn::NumberString const& a, dorn::NumberString const& b) { return same_bytes(a, b); }

// ---------------------------------------------------------------- string literal (1)
// Hashes like a record of one field (the text) whose field is a record of one
// field: combine(0, combine(0, range of the bytes)). Texts order as memcmp.

std::uint8_t cmp(StringExpr const& a, StringExpr const& b) {
  auto* ra = NodeAccess::rec(a.text());
  auto* rb = NodeAccess::rec(b.text());
  if (ra == rb) return 0;
  std::size_t na = ra->text.size(), nb = rb->text.size();
  std::size_t n = na < nb ? na : nb;
  int c = n == 0 ? 0 : std::memcmp(ra->text.data(), rb->text.data(), n);
  if (c != 0) return c < 0 ? 1 : 2;
  return three_way(na<nb, na> nb);
}

bool eq(StringExpr const& a, StringExpr const& b) {
  if (content_hash(a) != content_hash(b)) return false;
  auto* ra = NodeAccess::rec(a.text());
  auto* rb = NodeAccess::rec(b.text());
  return ra == rb || ra->text == rb->text;
}

std::uint64_t content_hash(StringExpr const& a) {
  HashCache const& c = NodeAccess::cache(a);
  std::uint64_t h = c.get();
  if (h == 0) {
    h = combine(0, text_hash(a.text()));
    c.set(h);
  }
  return h;
}

void fingerprint(Sink& sink, StringExpr const& a) { put_bytes(sink, a.text().string()); }

void strip(StringExpr& a) {
  NodeAccess::cache(a).reset();
  SingleQuotedString::Rec*& r = NodeAccess::rec(NodeAccess::text(a));
  if (shared(r)) {
    auto* mine = new SingleQuotedString::Rec(*r);
    release(r);
    r = mine;
  }
  r->hash.reset();
}

bool eia(StringExpr const& a, StringExpr const& b) {
  return a.text().string() == b.text().string();
}

// ---------------------------------------------------------------- end (2)

std::uint8_t cmp(EndExpr const&, EndExpr const&) { return 0; }
bool eq(EndExpr const&, EndExpr const&) { return true; }
std::uint64_t content_hash(EndExpr const&) { return 0; }
void fingerprint(Sink&, EndExpr const&) {}
void strip(EndExpr&) {}
bool eia(EndExpr const&, EndExpr const&) { return true; }

}  // namespace detail
}  // namespace data2::core
