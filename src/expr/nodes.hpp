// Internals of the expression nodes shared by their sources: the shared
// records behind the handles, the builders that take over freshly made parts,
// and the field list of every alternative, from which the protocol walks
// derive compare, equality, hash, fingerprint and strip.
#pragma once

#include <data2/core/expr.hpp>

#include "core/fields.hpp"
#include "value/value_fields.hpp"

#include <cstdint>
#include <string>
#include <tuple>

namespace data2::core {

struct SingleQuotedString::Rec : detail::Record {
  explicit Rec(std::string t) : text(std::move(t)) {}
  std::string text;  // the cache above holds the text hash
};

struct VarEntry::Rec : detail::Record {
  using handle = VarEntry;
  Rec(dorn::ZelId i, boost::optional<Arguments> a) : id(i), args(std::move(a)) {}
  dorn::ZelId id;
  boost::optional<Arguments> args;
};

struct UnitBindExpr::Rec : detail::Record {
  using handle = UnitBindExpr;
  Rec(Expr e, units2::core::ExprString u) : expr(std::move(e)), unit(u) {}
  // Takes over the bytes of e, which then owns nothing.
  Rec(detail::Relocation, Expr& e, units2::core::ExprString u) noexcept
      : expr(detail::FamilyAccess::relocated<Expr>(e)), unit(u) {}
  Expr expr;
  units2::core::ExprString unit;
};

namespace detail {

struct NodeAccess {
  // Builders that take over fresh parts without touching reference counts.
  // The count of operands must be op::arity(id): it is not checked.
  static OpExpr op(op::Id id, Expressions1<Expr>&& operands) {
    return OpExpr(OpExpr::Adopt{}, id, std::move(operands));
  }
  static VarEntry entry(dorn::ZelId id, boost::optional<Arguments>&& args) {
    return VarEntry(Shared<VarEntry::Rec>(new VarEntry::Rec(id, std::move(args))));
  }
  // The same, in the reader's storage, for a record of the tree at hand
  // (records kept longer, as the token cache's, stay on the heap).
  static VarEntry carved_entry(arena::Carving& c, dorn::ZelId id,
                               boost::optional<Arguments>&& args) {
    return VarEntry(carve<VarEntry::Rec>(c, id, std::move(args)));
  }
  static VarExpr var(Expressions1<VarEntry>&& entries) noexcept {
    return VarExpr(VarExpr::Adopt{}, std::move(entries));
  }
  static Row row(Expressions<Expr>&& exprs) noexcept { return Row(Row::Adopt{}, std::move(exprs)); }
  // None of the rows may be empty.
  static MatrixExpr matrix(Expressions<Row>&& rows) noexcept {
    return MatrixExpr(MatrixExpr::Adopt{}, std::move(rows));
  }
  // The reader's: e's bytes are taken over once the record's storage is had.
  static UnitBindExpr unit_bind(arena::Carving& c, Expr& e, units2::core::ExprString unit) {
    return UnitBindExpr(carve<UnitBindExpr::Rec>(c, Relocation{}, e, unit));
  }
  static Shared<SingleQuotedString::Rec>& record(SingleQuotedString& s) noexcept { return s.rec_; }
  static Shared<SingleQuotedString::Rec> const& record(SingleQuotedString const& s) noexcept {
    return s.rec_;
  }
  static SingleQuotedString quoted(arena::Carving& c, std::string&& text) {
    // A text too long to sit in its string holds heap storage of its own.
    char const* const bytes = text.data();
    auto const* const self = reinterpret_cast<char const*>(&text);
    if (bytes < self || bytes >= self + sizeof text) arena::spoil(c);
    return SingleQuotedString(carve<SingleQuotedString::Rec>(c, std::move(text)));
  }

  // The plain list of a name as the reader keeps it for the life of the
  // process: the list and its entry are kept objects, whose counts stay.
  static dorn::SharedVector<VarEntry> kept_plain(dorn::ZelId const& id) {
    dorn::SharedVector<VarEntry> list{entry(id, boost::optional<Arguments>())};
    list.front().rec_.get()->count.store(dorn::detail::kKeptCount, std::memory_order_relaxed);
    ListAccess::header(list)->count.store(dorn::detail::kKeptCount, std::memory_order_relaxed);
    return list;
  }

 private:
  // A record in the reader's storage, which its teardown gives back.
  template <class R, class... A>
  static Shared<R> carve(arena::Carving& c, A&&... a) {
    static_assert(alignof(R) <= 8);
    void* const raw = arena::allocate(c, sizeof(R));
    try {
      return Shared<R>(::new (raw) R(std::forward<A>(a)...));
    } catch (...) {
      arena::give(raw);
      throw;
    }
  }
};

// The storage that the root of a parsed tree holds, if any: its list or record.
void const* tree_top(Expr& e) noexcept;

// ---------------------------------------------------------------- leaves

// A string literal's text: its record is the identity; texts order as memcmp
// does; the text hash, combine(0, range of the bytes), is cached in the record.
std::uint8_t leaf_cmp(Ref<SingleQuotedString const> a, Ref<SingleQuotedString const> b) noexcept;
bool leaf_eq(Ref<SingleQuotedString const> a, Ref<SingleQuotedString const> b) noexcept;
bool leaf_eia(Ref<SingleQuotedString const> a, Ref<SingleQuotedString const> b) noexcept;
std::uint64_t leaf_hash(Ref<SingleQuotedString const> a) noexcept;
void leaf_fp(Sink& sink, Ref<SingleQuotedString const> a);
void leaf_strip(Ref<SingleQuotedString> a);
// A dying literal gives up its text record, which holds nothing below it.
struct Reaping;
void leaf_shed(Ref<SingleQuotedString> a, Reaping& q) noexcept;

// ---------------------------------------------------------------- field lists

// Number literals: compared as text, not by value (10 orders before 9, 1
// differs from 1.0); the content hash is the foundation's hash of the text.
template <>
struct Fields<dorn::NumberString> {
  static constexpr Cache cache = Cache::None;
  static constexpr bool transparent = true;
  template <class X>
  static auto of(X& x) {
    return std::tuple(leaf(x));
  }
};

// Hashes like a record of one field (the text) whose field is a record of one
// field: combine(0, combine(0, range of the bytes)).
template <>
struct Fields<StringExpr> {
  static constexpr Cache cache = Cache::Inline;
  static HashCache const& slot(StringExpr const& x) noexcept { return x.hash_; }
  template <class X>
  static auto of(X& x) {
    return std::tuple(leaf(x.text_));
  }
};

template <>
struct Fields<EndExpr> {
  static constexpr Cache cache = Cache::None;
  template <class X>
  static auto of(X&) {
    return std::tuple();
  }
};

template <>
struct Fields<OpExpr> {
  static constexpr Cache cache = Cache::Inline;
  static HashCache const& slot(OpExpr const& x) noexcept { return x.hash_; }
  template <class X>
  static auto of(X& x) {
    return std::tuple(val(x.id_), walked_list(x.operands_));
  }
};

// x and x() write the same bytes: nothing marks whether an argument list is present.
template <>
struct Fields<VarEntry> {
  static constexpr Cache cache = Cache::Record;
  static VarEntry::Rec const& rec(VarEntry const& x) noexcept { return *x.rec_.get(); }
  static VarEntry::Rec& unshare(VarEntry& x) { return x.rec_.unshare(); }
  static Shared<VarEntry::Rec>& handle(VarEntry& x) noexcept { return x.rec_; }
  template <class R>
  static auto of(R& r) {
    return std::tuple(leaf(r.id), opt_list(r.args));
  }
};

template <>
struct Fields<VarExpr> {
  static constexpr Cache cache = Cache::Inline;
  static HashCache const& slot(VarExpr const& x) noexcept { return x.hash_; }
  template <class X>
  static auto of(X& x) {
    return std::tuple(walked_list(x.entries_));
  }
};

template <>
struct Fields<Row> {
  static constexpr Cache cache = Cache::Inline;
  static HashCache const& slot(Row const& x) noexcept { return x.hash_; }
  template <class X>
  static auto of(X& x) {
    return std::tuple(walked_list(x.exprs_));
  }
};

// Row ends leave no mark: [a, b; c] and [a; b, c] write the same bytes.
template <>
struct Fields<MatrixExpr> {
  static constexpr Cache cache = Cache::Inline;
  static HashCache const& slot(MatrixExpr const& x) noexcept { return x.hash_; }
  template <class X>
  static auto of(X& x) {
    return std::tuple(walked_list(x.rows_));
  }
};

template <>
struct Fields<UnitBindExpr> {
  static constexpr Cache cache = Cache::Record;
  static UnitBindExpr::Rec const& rec(UnitBindExpr const& x) noexcept { return *x.rec_.get(); }
  static UnitBindExpr::Rec& unshare(UnitBindExpr& x) { return x.rec_.unshare(); }
  static Shared<UnitBindExpr::Rec>& handle(UnitBindExpr& x) noexcept { return x.rec_; }
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.expr), leaf(r.unit));
  }
};

template <>
struct Fields<ConcreteValueExpr> {
  static constexpr Cache cache = Cache::Inline;
  static HashCache const& slot(ConcreteValueExpr const& x) noexcept { return x.hash_; }
  template <class X>
  static auto of(X& x) {
    return std::tuple(leaf(x.value_));
  }
};

// An expression argument is its expression; a colon holds nothing.
template <>
struct Fields<Expr> {
  static constexpr Cache cache = Cache::None;
  static constexpr bool transparent = true;
  template <class X>
  static auto of(X& x) {
    return std::tuple(child(x));
  }
};

template <>
struct Fields<Colon> {
  static constexpr Cache cache = Cache::None;
  template <class X>
  static auto of(X&) {
    return std::tuple();
  }
};

}  // namespace detail
}  // namespace data2::core
