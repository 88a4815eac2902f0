// The Expr and Argument variants: lifetime of the payload and the protocol
// operations, each a dispatch over the family's alternative list.
#include "expr/nodes.hpp"

#include <new>
#include <stdexcept>
#include <type_traits>

namespace data2::core {
namespace {

using detail::NodeAccess;
using ExprAlts = Expr::Alternatives;
using ArgAlts = Argument::Alternatives;

constexpr char const kBadVisit[] = "bad visit";
constexpr char const kInvalidVisit[] = "invalid visit";

template <class T>
using Tag = std::type_identity<T>;

template <class Node, class T>
T const& as(Node const& n) noexcept {
  return *get_if<T>(&n);
}

// Both indices must name alternatives before either is looked at.
template <class Alts>
void check_indices(std::uint64_t a, std::uint64_t b) {
  if (a >= Alts::size || b >= Alts::size) throw std::logic_error(kInvalidVisit);
}

}  // namespace

// ---------------------------------------------------------------- Expr lifetime

Expr::Expr() : index_(ExprAlts::index_of<dorn::NumberString>) {
  ::new (storage_.bytes) dorn::NumberString(dorn::detail::NumberStringCheck{}());
}

Expr::Expr(Expr const& o) : index_(o.index_) {
  dispatch<void>(ExprAlts{}, o.index_, kBadVisit, [&](auto t) {
    using T = typename decltype(t)::type;
    ::new (storage_.bytes) T(*o.storage_.template as<T>());
  });
}

Expr::~Expr() {
  // A forged index owns nothing: destroying it does nothing.
  if (index_ >= ExprAlts::size) return;
  dispatch<void>(ExprAlts{}, index_, kInvalidVisit, [&](auto t) {
    using T = typename decltype(t)::type;
    storage_.template as<T>()->~T();
  });
}

Expr& Expr::operator=(Expr o) {
  swap(*this, o);
  return *this;
}

void swap(Expr& a, Expr& b) {
  // Checked up front: a failure half-way would leave a destroyed payload behind.
  if (a.id() >= ExprAlts::size || b.id() >= ExprAlts::size) throw std::logic_error(kBadVisit);
  if (&a == &b) return;
  Expr t(std::move(a));
  a.~Expr();
  ::new (&a) Expr(std::move(b));
  b.~Expr();
  ::new (&b) Expr(std::move(t));
}

// ---------------------------------------------------------------- Expr protocol

std::uint8_t compare(Expr const& a, Expr const& b) {
  check_indices<ExprAlts>(a.id(), b.id());
  if (a.id() != b.id()) return a.id() < b.id() ? 1 : 2;
  return dispatch<std::uint8_t>(ExprAlts{}, a.id(), kInvalidVisit, [&](auto t) {
    using T = typename decltype(t)::type;
    return detail::cmp(as<Expr, T>(a), as<Expr, T>(b));
  });
}

bool operator==(Expr const& a, Expr const& b) {
  check_indices<ExprAlts>(a.id(), b.id());
  if (a.id() != b.id()) return false;
  return dispatch<bool>(ExprAlts{}, a.id(), kInvalidVisit, [&](auto t) {
    using T = typename decltype(t)::type;
    return detail::eq(as<Expr, T>(a), as<Expr, T>(b));
  });
}

std::uint64_t hash_value(Expr const& e) {
  std::uint64_t h = dispatch<std::uint64_t>(ExprAlts{}, e.id(), kInvalidVisit, [&](auto t) {
    using T = typename decltype(t)::type;
    return detail::content_hash(as<Expr, T>(e));
  });
  return combine(h, e.id());
}

void incorporate_data(Sink& sink, Expr const& e) {
  if (e.id() >= ExprAlts::size) throw std::logic_error(kInvalidVisit);
  put_u64(sink, e.id());
  dispatch<void>(ExprAlts{}, e.id(), kInvalidVisit, [&](auto t) {
    using T = typename decltype(t)::type;
    detail::fingerprint(sink, as<Expr, T>(e));
  });
}

void strip_annotation_inplace(Expr& e) {
  dispatch<void>(ExprAlts{}, e.id(), kInvalidVisit, [&](auto t) {
    using T = typename decltype(t)::type;
    detail::strip(NodeAccess::alt<T>(e));
  });
}

bool equal_ignore_annotation(Expr const& a, Expr const& b) {
  check_indices<ExprAlts>(a.id(), b.id());
  if (a.id() != b.id()) return false;
  return dispatch<bool>(ExprAlts{}, a.id(), kInvalidVisit, [&](auto t) {
    using T = typename decltype(t)::type;
    return detail::eia(as<Expr, T>(a), as<Expr, T>(b));
  });
}

// ---------------------------------------------------------------- Argument lifetime

Argument::Argument() : Argument(Expr()) {}

Argument::Argument(Expr v) noexcept : Argument(detail::Adopt{}, std::move(v)) {}

Argument::Argument(detail::Adopt, Expr&& e) noexcept : index_(ArgAlts::index_of<Expr>) {
  ::new (storage_.bytes) Expr(std::move(e));
}

Argument::Argument(Colon v) noexcept : index_(ArgAlts::index_of<Colon>) {
  ::new (storage_.bytes) Colon(v);
}

Argument::Argument(Argument const& o) : index_(o.index_) {
  dispatch<void>(ArgAlts{}, o.index_, kBadVisit, [&](auto t) {
    using T = typename decltype(t)::type;
    ::new (storage_.bytes) T(*o.storage_.template as<T>());
  });
}

Argument::Argument(Argument&& o) : index_(o.index_) {
  dispatch<void>(ArgAlts{}, o.index_, kBadVisit, [&](auto t) {
    using T = typename decltype(t)::type;
    ::new (storage_.bytes) T(std::move(*o.storage_.template as<T>()));
  });
}

Argument::~Argument() {
  if (index_ >= ArgAlts::size) return;
  dispatch<void>(ArgAlts{}, index_, kInvalidVisit, [&](auto t) {
    using T = typename decltype(t)::type;
    storage_.template as<T>()->~T();
  });
}

Argument& Argument::operator=(Argument o) {
  swap(*this, o);
  return *this;
}

void swap(Argument& a, Argument& b) {
  if (a.id() >= ArgAlts::size || b.id() >= ArgAlts::size) throw std::logic_error(kBadVisit);
  if (&a == &b) return;
  Argument t(std::move(a));
  a.~Argument();
  ::new (&a) Argument(std::move(b));
  b.~Argument();
  ::new (&b) Argument(std::move(t));
}

// ---------------------------------------------------------------- Argument protocol
// An expression argument orders before a colon; colons are all equal and
// their content hashes to 0.

std::uint8_t compare(Argument const& a, Argument const& b) {
  check_indices<ArgAlts>(a.id(), b.id());
  if (a.id() != b.id()) return a.id() < b.id() ? 1 : 2;
  if (auto const* e = get_if<Expr>(&a)) return compare(*e, as<Argument, Expr>(b));
  return 0;
}

bool operator==(Argument const& a, Argument const& b) {
  check_indices<ArgAlts>(a.id(), b.id());
  if (a.id() != b.id()) return false;
  if (auto const* e = get_if<Expr>(&a)) return *e == as<Argument, Expr>(b);
  return true;
}

std::uint64_t hash_value(Argument const& a) {
  if (a.id() >= ArgAlts::size) throw std::logic_error(kInvalidVisit);
  auto const* e = get_if<Expr>(&a);
  return combine(e ? hash_value(*e) : 0, a.id());
}

void incorporate_data(Sink& sink, Argument const& a) {
  if (a.id() >= ArgAlts::size) throw std::logic_error(kInvalidVisit);
  put_u64(sink, a.id());
  if (auto const* e = get_if<Expr>(&a)) incorporate_data(sink, *e);
}

void strip_annotation_inplace(Argument& a) {
  if (a.id() >= ArgAlts::size) throw std::logic_error(kInvalidVisit);
  if (a.id() == ArgAlts::index_of<Expr>) strip_annotation_inplace(NodeAccess::alt<Expr>(a));
}

bool equal_ignore_annotation(Argument const& a, Argument const& b) {
  check_indices<ArgAlts>(a.id(), b.id());
  if (a.id() != b.id()) return false;
  if (auto const* e = get_if<Expr>(&a)) return equal_ignore_annotation(*e, as<Argument, Expr>(b));
  return true;
}

// ---------------------------------------------------------------- Arguments protocol

std::uint8_t compare(Arguments const& a, Arguments const& b) {
  if (detail::same_block(a, b)) return 0;
  auto ia = a.begin(), ib = b.begin();
  for (; ia != a.end() && ib != b.end(); ++ia, ++ib)
    if (std::uint8_t c = compare(*ia, *ib)) return c;
  return detail::three_way(ib != b.end(), ia != a.end());
}

bool operator==(Arguments const& a, Arguments const& b) {
  if (detail::same_block(a, b)) return true;
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

std::uint64_t hash_value(Arguments const& a) {
  return hash_range(a.begin(), a.end(), [](Argument const& x) { return hash_value(x); });
}

void incorporate_data(Sink& sink, Arguments const& a) {
  for (Argument const& x : a) incorporate_data(sink, x);
}

void strip_annotation_inplace(Arguments& a) {
  Arguments out;
  for (Argument const& x : a) {
    Argument c(x);
    strip_annotation_inplace(c);
    out.push_back(std::move(c));
  }
  a = std::move(out);
}

bool equal_ignore_annotation(Arguments const& a, Arguments const& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!equal_ignore_annotation(a[i], b[i])) return false;
  return true;
}

}  // namespace data2::core
