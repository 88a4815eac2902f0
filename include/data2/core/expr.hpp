// Expression trees of parameter text: number and string literals, `end`,
// operator applications, dotted variable references with call or index
// arguments, matrices, unit bindings and concrete values. Nodes are immutable
// values over shared, reference-counted storage; copying one is a pointer copy
// and a count increment. Every type here follows the node protocol: compare
// (0 equal, 1 less, 2 greater), ==, a cached 64-bit hash, a big-endian
// fingerprint fed to a sink, and copy-on-write annotation stripping.
//
//   data2::core::VarExpr x(data2::core::VarEntry(data2::core::identifier("x"), boost::none));
//   data2::core::Expr sum = data2::core::OpExpr(data2::core::op::ADD, x, data2::core::number_string("1"));
//   std::uint64_t h = hash_value(sum);                            // caches fill on the way
//   std::size_t n = get<data2::core::OpExpr>(sum).operands().size();   // 2
//
// Where each hash is cached (0 = not computed; the cache never takes part in
// comparison, equality or fingerprint):
//   StringExpr: in the alternative, and the text hash in the text's record;
//   OpExpr, VarExpr, MatrixExpr, ConcreteValueExpr: in the alternative;
//   VarEntry, UnitBindExpr: in their shared records; Row: in the row, that is
//   in the matrix's shared row list. Number literals, `end`, colons, Argument
//   and Arguments cache nothing. Equality consults the caches held in the
//   alternative (and in each Row) before walking, never those in records.
//
// Depth: no operation recurses on the C++ stack, the destructor included, so
// a tree built in code may be as deep as memory allows.
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/family.hpp>
#include <data2/core/hash.hpp>
#include <data2/core/op.hpp>
#include <data2/core/record.hpp>
#include <data2/core/relatable.hpp>
#include <data2/core/shared_vector.hpp>
#include <data2/core/value.hpp>
#include <dorn/message.hpp>
#include <dorn/table_string.hpp>
#include <lang/core/tmpl/expressions.hpp>
#include <units2/core/unit.hpp>

#include <boost/optional.hpp>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace data2::core {

class Expr;
class Argument;
class Arguments;

namespace detail {
template <class T>
struct Fields;
// The library's own builders of nodes from freshly made parts.
struct NodeAccess;
}  // namespace detail

template <class T>
using Expressions = lang::core::tmpl::Expressions<T>;
template <class T>
using Expressions1 = lang::core::tmpl::Expressions1<T>;

// ---------------------------------------------------------------- leaves

// The content of a string literal (without its quotes, doubled quotes single),
// in a shared record with its cached text hash.
class DATA2_CORE_API SingleQuotedString {
 public:
  SingleQuotedString(std::string const& text);
  // A null pointer throws std::logic_error, as std::string does.
  SingleQuotedString(char const* text);

  std::string const& string() const noexcept;

  // The shared record; opaque outside the library's sources.
  struct Rec;

 private:
  template <class>
  friend struct detail::Fields;
  friend struct detail::NodeAccess;
  explicit SingleQuotedString(detail::Shared<Rec> rec) noexcept : rec_(std::move(rec)) {}
  detail::Shared<Rec> rec_;
};

// A string literal: its text and the literal's cached hash.
class DATA2_CORE_API StringExpr {
 public:
  StringExpr(SingleQuotedString text) noexcept : text_(std::move(text)) {}

  SingleQuotedString const& text() const noexcept { return text_; }

 private:
  template <class>
  friend struct detail::Fields;
  SingleQuotedString text_;
  HashCache hash_;
};

// The keyword `end` and the colon argument: empty records, all equal.
// (Text forms of every node live with the printer.)
struct EndExpr : dorn::TupleWrapper<EndExpr> {};
struct Colon : dorn::TupleWrapper<Colon> {};

// ---------------------------------------------------------------- composites

// An operator applied to exactly op::arity(id) operands.
class DATA2_CORE_API OpExpr {
 public:
  // Shares the list. A count other than op::arity(id) throws
  // dorn::MessageException InvalidNumberOfOperands (name, arity, count).
  OpExpr(op::Id id, Expressions1<Expr> const& operands);
  OpExpr(op::Id id, Expr const& a);
  OpExpr(op::Id id, Expr const& a, Expr const& b);
  OpExpr(op::Id id, Expr const& a, Expr const& b, Expr const& c);

  op::Id id() const noexcept { return id_; }
  Expressions1<Expr> const& operands() const noexcept { return operands_; }

 private:
  template <class>
  friend struct detail::Fields;
  friend struct detail::NodeAccess;
  struct Adopt {};
  OpExpr(Adopt, op::Id id, Expressions1<Expr>&& operands);
  op::Id id_;
  Expressions1<Expr> operands_;
  HashCache hash_;
};

// One dot-separated component of a variable reference: an identifier and an
// argument list that is absent for a plain name and present (maybe empty) for
// a call or index such as f() or a(1, :). A handle to a shared record.
class DATA2_CORE_API VarEntry {
 public:
  using deferred_destruction = void;

  VarEntry(dorn::ZelId const& id, boost::optional<Arguments> const& arguments);
  VarEntry(dorn::ZelId const& id, Arguments const& arguments);
  VarEntry(dorn::ZelId const& id, Argument const& a);
  VarEntry(dorn::ZelId const& id, Argument const& a, Argument const& b);
  VarEntry(dorn::ZelId const& id, Argument const& a, Argument const& b, Argument const& c);

  dorn::ZelId const& id() const noexcept;
  boost::optional<Arguments> const& arguments() const noexcept;

  // The shared record; opaque outside the library's sources.
  struct Rec;

 private:
  template <class>
  friend struct detail::Fields;
  friend struct detail::NodeAccess;
  explicit VarEntry(detail::Shared<Rec> rec) noexcept : rec_(std::move(rec)) {}
  detail::Shared<Rec> rec_;
};

// A new two-entry list, left first.
DATA2_CORE_API Expressions<VarEntry> operator+(VarEntry a, VarEntry b);

// A dotted variable reference a.b(1).c: one entry per component.
class DATA2_CORE_API VarExpr {
 public:
  VarExpr(Expressions1<VarEntry> const& entries) : entries_(entries) {}
  VarExpr(VarEntry const& a);
  VarExpr(VarEntry const& a, VarEntry const& b);
  VarExpr(VarEntry const& a, VarEntry const& b, VarEntry const& c);
  // One entry without argument list; the text is not split at dots.
  VarExpr(dorn::StringProxy<dorn::ZelId> const& id);

  Expressions1<VarEntry> const& entries() const noexcept { return entries_; }

 private:
  template <class>
  friend struct detail::Fields;
  friend struct detail::NodeAccess;
  struct Adopt {};
  VarExpr(Adopt, Expressions1<VarEntry>&& entries) noexcept : entries_(std::move(entries)) {}
  Expressions1<VarEntry> entries_;
  HashCache hash_;
};

// One row of a matrix literal.
class DATA2_CORE_API Row {
 public:
  using deferred_destruction = void;

  Row(Expressions<Expr> const& exprs) : exprs_(exprs) {}
  Row(Expr const& a);
  Row(Expr const& a, Expr const& b);
  Row(Expr const& a, Expr const& b, Expr const& c);

  Expressions<Expr> const& exprs() const noexcept { return exprs_; }

 private:
  template <class>
  friend struct detail::Fields;
  friend struct detail::NodeAccess;
  struct Adopt {};
  Row(Adopt, Expressions<Expr>&& exprs) noexcept : exprs_(std::move(exprs)) {}
  Expressions<Expr> exprs_;
  HashCache hash_;
};

// A new two-row list, left first; each row keeps its cached hash.
DATA2_CORE_API Expressions<Row> operator+(Row a, Row b);

// A matrix literal. It never holds an empty row: every constructor drops them,
// and shares the given list when there is none to drop.
class DATA2_CORE_API MatrixExpr {
 public:
  MatrixExpr(Expressions<Row> const& rows);
  MatrixExpr(Row const& a);
  MatrixExpr(Row const& a, Row const& b);
  MatrixExpr(Row const& a, Row const& b, Row const& c);

  Expressions<Row> const& rows() const noexcept { return rows_; }

 private:
  template <class>
  friend struct detail::Fields;
  Expressions<Row> rows_;
  HashCache hash_;
};

// {expr, 'unit'}: an expression bound to a unit text. A handle to a shared record.
class DATA2_CORE_API UnitBindExpr {
 public:
  UnitBindExpr(Expr const& expr, units2::core::ExprString const& unit);

  Expr const& expr() const noexcept;
  units2::core::ExprString const& unitStr() const noexcept;

  // The shared record; opaque outside the library's sources.
  struct Rec;

 private:
  template <class>
  friend struct detail::Fields;
  friend struct detail::NodeAccess;
  explicit UnitBindExpr(detail::Shared<Rec> rec) noexcept : rec_(std::move(rec)) {}
  detail::Shared<Rec> rec_;
};

// An expression that stands for an already computed value.
class DATA2_CORE_API ConcreteValueExpr {
 public:
  ConcreteValueExpr(Value const& value) : value_(value) {}

  Value const& value() const noexcept { return value_; }

  // The class path under which a concrete value is written as text: the
  // identifiers quorlex and ConcreteValue. Made once, on first use.
  static std::vector<dorn::ZelId> const& ctor();

 private:
  template <class>
  friend struct detail::Fields;
  Value value_;
  HashCache hash_;
};

// ---------------------------------------------------------------- Expr

// A node of the tree: one of eight alternatives, in this fixed order (the
// order decides comparison and is emitted in the fingerprint).
class DATA2_CORE_API Expr
    : public Family<Expr, Alternatives<dorn::NumberString, StringExpr, EndExpr, OpExpr, VarExpr,
                                       MatrixExpr, UnitBindExpr, ConcreteValueExpr>>,
      public dorn::Relatable<Expr, dorn::NativeEquality> {
 public:
  using Family::Family;
  // The default number string.
  Expr();
};

DATA2_CORE_API std::uint8_t compare(Expr const& a, Expr const& b);
DATA2_CORE_API bool operator==(Expr const& a, Expr const& b);
DATA2_CORE_API std::uint64_t hash_value(Expr const& e);
DATA2_CORE_API void incorporate_data(Sink& sink, Expr const& e);
DATA2_CORE_API void strip_annotation_inplace(Expr& e);
DATA2_CORE_API bool equal_ignore_annotation(Expr const& a, Expr const& b);

// ---------------------------------------------------------------- arguments

// An argument of a call or index list: an expression (index 0) or a colon (1).
class DATA2_CORE_API Argument : public Family<Argument, Alternatives<Expr, Colon>> {
 public:
  using Family::Family;
  // Holds Expr().
  Argument();
  // Converting from any Expr alternative, so that f(OpExpr(...)) reads naturally.
  template <class T>
  requires(Expr::Alternatives::contains<std::remove_cvref_t<T>>) Argument(T&& v)
      : Family(Expr(std::forward<T>(v))) {}
};

DATA2_CORE_API std::uint8_t compare(Argument const& a, Argument const& b);
DATA2_CORE_API bool operator==(Argument const& a, Argument const& b);
DATA2_CORE_API std::uint64_t hash_value(Argument const& a);
DATA2_CORE_API void incorporate_data(Sink& sink, Argument const& a);
DATA2_CORE_API void strip_annotation_inplace(Argument& a);
DATA2_CORE_API bool equal_ignore_annotation(Argument const& a, Argument const& b);

// The arguments of a call or index list; no cached hash of its own.
class Arguments : public dorn::SharedVector<Argument> {
 public:
  using Base = dorn::SharedVector<Argument>;
  using Base::Base;
  Arguments() noexcept = default;
  // Adopts the vector's block.
  Arguments(Base v) noexcept : Base(std::move(v)) {}
};

DATA2_CORE_API std::uint8_t compare(Arguments const& a, Arguments const& b);
DATA2_CORE_API bool operator==(Arguments const& a, Arguments const& b);
DATA2_CORE_API std::uint64_t hash_value(Arguments const& a);
DATA2_CORE_API void incorporate_data(Sink& sink, Arguments const& a);
DATA2_CORE_API void strip_annotation_inplace(Arguments& a);
DATA2_CORE_API bool equal_ignore_annotation(Arguments const& a, Arguments const& b);

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::Expr);
DATA2_CORE_STD_HASH(data2::core::Argument);
DATA2_CORE_STD_HASH(data2::core::Arguments);
