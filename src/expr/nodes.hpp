// Internals of the expression nodes shared by their source files: the shared
// records behind the handles, access to private fields, and the per-alternative
// protocol steps that the Expr dispatch calls. Each Expr alternative provides
// all six steps, so a missing one fails to compile.
#pragma once

#include <data2/core/expr.hpp>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace data2::core {

// A shared record starts with one holder; the last release frees it.
struct Counted {
  std::atomic<std::int64_t> count{1};
};

template <class R>
void retain(R* r) noexcept {
  if (r) r->count.fetch_add(1);
}
template <class R>
void release(R* r) noexcept {
  if (r && r->count.fetch_sub(1) == 1) delete r;
}
// Another holder shares the record: a plain read, as the owner's own check
// before a change.
template <class R>
bool shared(R const* r) noexcept {
  return r->count.load(std::memory_order_relaxed) > 1;
}

struct SingleQuotedString::Rec : Counted {
  explicit Rec(std::string t) : text(std::move(t)) {}
  Rec(Rec const& o) : Counted(), hash(o.hash), text(o.text) {}
  HashCache hash;  // text hash; not part of identity
  std::string text;
};

struct VarEntry::Rec : Counted {
  Rec(dorn::ZelId i, boost::optional<Arguments> a) : id(i), args(std::move(a)) {}
  Rec(Rec const& o) : Counted(), id(o.id), args(o.args), hash(o.hash) {}
  dorn::ZelId id;                   // identity: bytes
  boost::optional<Arguments> args;  // identity: absent orders first
  HashCache hash;                   // entry hash; not part of identity
};

struct UnitBindExpr::Rec : Counted {
  Rec(Expr const& e, units2::core::ExprString u) : expr(e), unit(u) {}
  Rec(Expr&& e, units2::core::ExprString u) : expr(std::move(e)), unit(u) {}
  Rec(Rec const& o) : Counted(), expr(o.expr), unit(o.unit), hash(o.hash) {}
  Expr expr;                      // identity: first
  units2::core::ExprString unit;  // identity: bytes, second
  HashCache hash;                 // content hash; not part of identity
};

namespace detail {

struct NodeAccess {
  template <class T>
  static T& alt(Expr& e) noexcept {
    return *e.storage_.template as<T>();
  }
  template <class T>
  static T& alt(Argument& a) noexcept {
    return *a.storage_.template as<T>();
  }
  static SingleQuotedString::Rec* rec(SingleQuotedString const& s) noexcept { return s.rec_; }
  static SingleQuotedString::Rec*& rec(SingleQuotedString& s) noexcept { return s.rec_; }
  static VarEntry::Rec* rec(VarEntry const& v) noexcept { return v.rec_; }
  static VarEntry::Rec*& rec(VarEntry& v) noexcept { return v.rec_; }
  static UnitBindExpr::Rec* rec(UnitBindExpr const& u) noexcept { return u.rec_; }
  static UnitBindExpr::Rec*& rec(UnitBindExpr& u) noexcept { return u.rec_; }

  static HashCache const& cache(StringExpr const& s) noexcept { return s.hash_; }
  static HashCache const& cache(OpExpr const& o) noexcept { return o.hash_; }
  static HashCache const& cache(VarExpr const& v) noexcept { return v.hash_; }
  static HashCache const& cache(Row const& r) noexcept { return r.hash_; }
  static HashCache const& cache(MatrixExpr const& m) noexcept { return m.hash_; }
  static HashCache const& cache(ConcreteValueExpr const& c) noexcept { return c.hash_; }

  static SingleQuotedString& text(StringExpr& s) noexcept { return s.text_; }
  static Expressions1<Expr>& operands(OpExpr& o) noexcept { return o.operands_; }
  static Expressions1<VarEntry>& entries(VarExpr& v) noexcept { return v.entries_; }
  static Expressions<Expr>& exprs(Row& r) noexcept { return r.exprs_; }
  static Expressions<Row>& rows(MatrixExpr& m) noexcept { return m.rows_; }
  static Value& value(ConcreteValueExpr& c) noexcept { return c.value_; }

  // Builders that take over fresh parts without touching reference counts.
  static OpExpr op(op::Id id, Expressions1<Expr>&& operands) {
    return OpExpr(Adopt{}, id, std::move(operands));
  }
  static VarEntry entry(dorn::ZelId id, boost::optional<Arguments>&& args) {
    return VarEntry(Adopt{}, new VarEntry::Rec(id, std::move(args)));
  }
  static VarExpr var(Expressions1<VarEntry>&& entries) noexcept {
    return VarExpr(Adopt{}, std::move(entries));
  }
  static Row row(Expressions<Expr>&& exprs) noexcept { return Row(Adopt{}, std::move(exprs)); }
  static Argument argument(Expr&& e) noexcept { return Argument(Adopt{}, std::move(e)); }
  static UnitBindExpr unit_bind(Expr&& e, units2::core::ExprString unit) {
    return UnitBindExpr(Adopt{}, new UnitBindExpr::Rec(std::move(e), unit));
  }
  static SingleQuotedString quoted(std::string&& text) {
    return SingleQuotedString(Adopt{}, new SingleQuotedString::Rec(std::move(text)));
  }
};

// Same block, or both without one.
template <class V>
bool same_block(V const& a, V const& b) noexcept {
  return a.begin() == b.begin();
}

// Texts: bytes as signed values, then the shorter first.
std::uint8_t compare_signed(char const* a, std::size_t na, char const* b, std::size_t nb) noexcept;
inline std::uint8_t compare_signed(dorn::TableString const& a,
                                   dorn::TableString const& b) noexcept {
  return compare_signed(a.data(), a.size(), b.data(), b.size());
}
inline bool same_bytes(char const* a, std::size_t na, char const* b, std::size_t nb) noexcept {
  return na == nb && (na == 0 || std::memcmp(a, b, na) == 0);
}
inline bool same_bytes(dorn::TableString const& a, dorn::TableString const& b) noexcept {
  return same_bytes(a.data(), a.size(), b.data(), b.size());
}
inline std::uint8_t three_way(bool less, bool greater) noexcept {
  return less ? 1 : greater ? 2 : 0;
}

// The protocol steps of each Expr alternative, on its content: cmp (three-way),
// eq (==, with the hash fast path where the alternative caches one),
// content_hash (before the index is combined in), fingerprint (after the index),
// strip, and eia (equal_ignore_annotation).
#define D2_EXPR_ALTERNATIVE_STEPS(T)        \
  std::uint8_t cmp(T const& a, T const& b); \
  bool eq(T const& a, T const& b);          \
  std::uint64_t content_hash(T const& a);   \
  void fingerprint(Sink& sink, T const& a); \
  void strip(T& a);                         \
  bool eia(T const& a, T const& b);

D2_EXPR_ALTERNATIVE_STEPS(dorn::NumberString)
D2_EXPR_ALTERNATIVE_STEPS(StringExpr)
D2_EXPR_ALTERNATIVE_STEPS(EndExpr)
D2_EXPR_ALTERNATIVE_STEPS(OpExpr)
D2_EXPR_ALTERNATIVE_STEPS(VarExpr)
D2_EXPR_ALTERNATIVE_STEPS(MatrixExpr)
D2_EXPR_ALTERNATIVE_STEPS(UnitBindExpr)
D2_EXPR_ALTERNATIVE_STEPS(ConcreteValueExpr)
#undef D2_EXPR_ALTERNATIVE_STEPS

// The text hash of a string literal's record: combine(0, range of its bytes), cached.
std::uint64_t text_hash(SingleQuotedString const& s);

}  // namespace detail
}  // namespace data2::core
