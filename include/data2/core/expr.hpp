/// Expression trees of parameter text: number and string literals, `end`,
/// operator applications, dotted variable references with call or index
/// arguments, matrices, unit bindings and concrete values. Nodes are immutable
/// values over shared, reference-counted storage; copying one is a pointer copy
/// and a count increment. Every type here follows the node protocol: compare
/// (0 equal, 1 less, 2 greater), ==, a cached 64-bit hash, a big-endian
/// fingerprint fed to a sink, and copy-on-write annotation stripping.
///
/// @code
///   data2::core::VarExpr x(data2::core::VarEntry(data2::core::identifier("x"), boost::none));
///   data2::core::Expr sum =
///       data2::core::OpExpr(data2::core::op::ADD, x, data2::core::number_string("1"));
///   std::uint64_t h = hash_value(sum);                            // caches fill on the way
///   std::size_t n = get<data2::core::OpExpr>(sum).operands().size();   // 2
/// @endcode
///
/// Where each hash is cached (0 = not computed; the cache never takes part in
/// comparison, equality or fingerprint):
/// - StringExpr: in the alternative, and the text hash in the text's record;
/// - OpExpr, VarExpr, MatrixExpr, ConcreteValueExpr: in the alternative;
/// - VarEntry, UnitBindExpr: in their shared records; Row: in the row, that is
///   in the matrix's shared row list.
///
/// Number literals, `end`, colons, Argument and Arguments cache nothing.
/// Equality consults the caches held in the alternative (and in each Row)
/// before walking, never those in records.
///
/// Depth: no operation recurses on the C++ stack, the destructor included, so
/// a tree built in code may be as deep as memory allows.
/// @file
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

/// A list of the trees: the shared copy-on-write vector, null when empty.
template <class T>
using Expressions = lang::core::tmpl::Expressions<T>;
/// A list of at least one element; converting an empty Expressions to it
/// throws lang::core::InvalidExpressions1.
template <class T>
using Expressions1 = lang::core::tmpl::Expressions1<T>;

// ---------------------------------------------------------------- leaves

/// The content of a string literal (without its quotes, doubled quotes single),
/// in a shared record with its cached text hash.
class DATA2_CORE_API SingleQuotedString {
 public:
  /// A new record holding a copy of the text.
  SingleQuotedString(std::string const& text);
  /// A null pointer throws std::logic_error, as std::string does.
  SingleQuotedString(char const* text);

  /// The content, any bytes, as stored.
  std::string const& string() const noexcept;

  /// The shared record; opaque outside the library's sources.
  struct Rec;

 private:
  template <class>
  friend struct detail::Fields;
  friend struct detail::NodeAccess;
  explicit SingleQuotedString(detail::Shared<Rec> rec) noexcept : rec_(std::move(rec)) {}
  detail::Shared<Rec> rec_;
};

/// A string literal: its text and the literal's cached hash.
class DATA2_CORE_API StringExpr {
 public:
  /// The literal of that text; the text's record is shared.
  StringExpr(SingleQuotedString text) noexcept : text_(std::move(text)) {}

  /// The content.
  SingleQuotedString const& text() const noexcept { return text_; }

 private:
  template <class>
  friend struct detail::Fields;
  SingleQuotedString text_;
  HashCache hash_;
};

// Text forms of every node live with the printer.

/// The keyword `end`: an empty record; all are equal.
struct EndExpr : dorn::TupleWrapper<EndExpr> {};
/// The colon argument, as in `a(:, 1)`: an empty record; all are equal.
struct Colon : dorn::TupleWrapper<Colon> {};

// ---------------------------------------------------------------- composites

/// An operator applied to exactly op::arity(id) operands. Operands are kept
/// as given: a - (b - c) and (a - b) - c stay different trees.
class DATA2_CORE_API OpExpr {
 public:
  /// Shares the list. A count other than op::arity(id) throws
  /// dorn::MessageException InvalidNumberOfOperands (name, arity, count).
  OpExpr(op::Id id, Expressions1<Expr> const& operands);
  /// A unary operator (NOT, UPLUS, UMINUS, TRANS, DOTTRANS); another one throws
  /// InvalidNumberOfOperands.
  OpExpr(op::Id id, Expr const& a);
  /// A binary operator; another one throws InvalidNumberOfOperands.
  OpExpr(op::Id id, Expr const& a, Expr const& b);
  /// COLON3, a:b:c; another operator throws InvalidNumberOfOperands.
  OpExpr(op::Id id, Expr const& a, Expr const& b, Expr const& c);

  /// The operator.
  op::Id id() const noexcept { return id_; }
  /// The operands, in the order of the operator's template.
  Expressions1<Expr> const& operands() const noexcept { return operands_; }

 private:
  template <class>
  friend struct detail::Fields;
  friend struct detail::NodeAccess;
  struct Adopt {};
  // The reader's builder: its counts come from the token's fixity, which the
  // operator table ties to the arity when it compiles, so it checks none.
  OpExpr(Adopt, op::Id id, Expressions1<Expr>&& operands) noexcept
      : id_(id), operands_(std::move(operands)) {}
  op::Id id_;
  Expressions1<Expr> operands_;
  HashCache hash_;
};

/// One dot-separated component of a variable reference: an identifier and an
/// argument list that is absent for a plain name and present (maybe empty) for
/// a call or index such as f() or a(1, :). A handle to a shared record.
class DATA2_CORE_API VarEntry {
 public:
  /// A dead list of entries is torn down by a loop (reap_block), so that trees
  /// of any depth come down without recursing.
  using deferred_destruction = void;

  /// The name with the list exactly as given: boost::none for a plain name.
  VarEntry(dorn::ZelId const& id, boost::optional<Arguments> const& arguments);
  /// A call or index with this (possibly empty) list.
  VarEntry(dorn::ZelId const& id, Arguments const& arguments);
  /// A call or index with one argument.
  VarEntry(dorn::ZelId const& id, Argument const& a);
  /// A call or index with two arguments, in order.
  VarEntry(dorn::ZelId const& id, Argument const& a, Argument const& b);
  /// A call or index with three arguments, in order.
  VarEntry(dorn::ZelId const& id, Argument const& a, Argument const& b, Argument const& c);

  /// The name.
  dorn::ZelId const& id() const noexcept;
  /// The argument list; absent for a plain name, so `f` and `f()` differ.
  boost::optional<Arguments> const& arguments() const noexcept;

  /// The shared record; opaque outside the library's sources.
  struct Rec;

 private:
  template <class>
  friend struct detail::Fields;
  friend struct detail::NodeAccess;
  explicit VarEntry(detail::Shared<Rec> rec) noexcept : rec_(std::move(rec)) {}
  detail::Shared<Rec> rec_;
};

/// A new two-entry list, left first.
DATA2_CORE_API Expressions<VarEntry> operator+(VarEntry a, VarEntry b);

/// A dotted variable reference a.b(1).c: one entry per component.
class DATA2_CORE_API VarExpr {
 public:
  /// Shares the list.
  VarExpr(Expressions1<VarEntry> const& entries) : entries_(entries) {}
  /// One entry.
  VarExpr(VarEntry const& a);
  /// a.b
  VarExpr(VarEntry const& a, VarEntry const& b);
  /// a.b.c
  VarExpr(VarEntry const& a, VarEntry const& b, VarEntry const& c);
  /// One entry without argument list; the text is not split at dots.
  VarExpr(dorn::StringProxy<dorn::ZelId> const& id);

  /// The components, first to last.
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

/// One row of a matrix literal, with its cached hash.
class DATA2_CORE_API Row {
 public:
  /// A dead list of rows is torn down by a loop (reap_block), so that trees of
  /// any depth come down without recursing.
  using deferred_destruction = void;

  /// Shares the list.
  Row(Expressions<Expr> const& exprs) : exprs_(exprs) {}
  /// One element.
  Row(Expr const& a);
  /// Two elements, in order.
  Row(Expr const& a, Expr const& b);
  /// Three elements, in order.
  Row(Expr const& a, Expr const& b, Expr const& c);

  /// The elements, left to right.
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

/// A new two-row list, left first; each row keeps its cached hash.
DATA2_CORE_API Expressions<Row> operator+(Row a, Row b);

/// A matrix literal. It never holds an empty row: every constructor drops them,
/// and shares the given list when there is none to drop. Rows may differ in
/// length: the tree does not check the shape.
class DATA2_CORE_API MatrixExpr {
 public:
  /// The rows of the list that are not empty.
  MatrixExpr(Expressions<Row> const& rows);
  /// One row, unless it is empty.
  MatrixExpr(Row const& a);
  /// Two rows, in order, less the empty ones.
  MatrixExpr(Row const& a, Row const& b);
  /// Three rows, in order, less the empty ones.
  MatrixExpr(Row const& a, Row const& b, Row const& c);

  /// The rows, top to bottom; none for `[]`.
  Expressions<Row> const& rows() const noexcept { return rows_; }

 private:
  template <class>
  friend struct detail::Fields;
  friend struct detail::NodeAccess;
  struct Adopt {};
  MatrixExpr(Adopt, Expressions<Row>&& rows) noexcept : rows_(std::move(rows)) {}
  Expressions<Row> rows_;
  HashCache hash_;
};

/// {expr, 'unit'}: an expression bound to a unit text. A handle to a shared record.
class DATA2_CORE_API UnitBindExpr {
 public:
  /// The expression and the unit text, as given; the text is not checked here.
  UnitBindExpr(Expr const& expr, units2::core::ExprString const& unit);

  /// The bound expression.
  Expr const& expr() const noexcept;
  /// The unit text exactly as written (leading blanks dropped by the reader).
  units2::core::ExprString const& unitStr() const noexcept;

  /// The shared record; opaque outside the library's sources.
  struct Rec;

 private:
  template <class>
  friend struct detail::Fields;
  friend struct detail::NodeAccess;
  explicit UnitBindExpr(detail::Shared<Rec> rec) noexcept : rec_(std::move(rec)) {}
  detail::Shared<Rec> rec_;
};

/// An expression that stands for an already computed value.
class DATA2_CORE_API ConcreteValueExpr {
 public:
  /// Shares the value's record.
  ConcreteValueExpr(Value const& value) : value_(value) {}

  /// The value.
  Value const& value() const noexcept { return value_; }

  /// The class path under which a concrete value is written as text: the
  /// identifiers quorlex and ConcreteValue. Made once, on first use.
  static std::vector<dorn::ZelId> const& ctor();

 private:
  template <class>
  friend struct detail::Fields;
  Value value_;
  HashCache hash_;
};

// ---------------------------------------------------------------- Expr

/// A node of the tree: one of eight alternatives, in this fixed order (the
/// order decides comparison and is emitted in the fingerprint): 0 number
/// literal (dorn::NumberString), 1 StringExpr, 2 EndExpr, 3 OpExpr, 4 VarExpr,
/// 5 MatrixExpr, 6 UnitBindExpr, 7 ConcreteValueExpr. Read it with get_if,
/// get or visit; `<`, `<=`, `>` and `>=` follow compare.
class DATA2_CORE_API Expr
    : public Family<Expr, Alternatives<dorn::NumberString, StringExpr, EndExpr, OpExpr, VarExpr,
                                       MatrixExpr, UnitBindExpr, ConcreteValueExpr>>,
      public dorn::Relatable<Expr, dorn::NativeEquality> {
 public:
  using Family::Family;
  /// The default number string.
  Expr();
};

/// @name Node protocol of Expr
/// @{

/// The node protocol. compare: 0 equal, 1 a orders first, 2 a orders last;
/// alternatives by index, then their contents (number literals as text, not
/// by value). `==` rejects through the cached hashes first. hash_value fills
/// the caches on the way. incorporate_data feeds the fingerprint to the sink:
/// the index as 8 bytes big-endian, then the content, with no framing.
/// strip_annotation_inplace clears the caches and unshares shared records
/// (copy-on-write); equal_ignore_annotation compares structure without caches
/// or shortcuts. No type here carries an annotation, so both leave equality
/// unchanged.
DATA2_CORE_API std::uint8_t compare(Expr const& a, Expr const& b);
DATA2_CORE_API bool operator==(Expr const& a, Expr const& b);
DATA2_CORE_API std::uint64_t hash_value(Expr const& e);
DATA2_CORE_API void incorporate_data(Sink& sink, Expr const& e);
DATA2_CORE_API void strip_annotation_inplace(Expr& e);
DATA2_CORE_API bool equal_ignore_annotation(Expr const& a, Expr const& b);
/// @}

// ---------------------------------------------------------------- arguments

/// An argument of a call or index list: an expression (index 0) or a colon (1).
class DATA2_CORE_API Argument : public Family<Argument, Alternatives<Expr, Colon>> {
 public:
  using Family::Family;
  /// Holds Expr().
  Argument();
  /// Converting from any Expr alternative, so that f(OpExpr(...)) reads naturally.
  template <class T>
  requires(Expr::Alternatives::contains<std::remove_cvref_t<T>>) Argument(T&& v)
      : Family(Expr(std::forward<T>(v))) {}
};

/// @name Node protocol of Argument
/// @{

/// The node protocol: an expression orders before a colon, two expressions
/// as Expr orders them, two colons are equal. The hash is combine(content,
/// index), the content 0 for a colon; the fingerprint is the 8-byte index,
/// then an expression's whole fingerprint. Nothing is cached here.
DATA2_CORE_API std::uint8_t compare(Argument const& a, Argument const& b);
DATA2_CORE_API bool operator==(Argument const& a, Argument const& b);
DATA2_CORE_API std::uint64_t hash_value(Argument const& a);
DATA2_CORE_API void incorporate_data(Sink& sink, Argument const& a);
DATA2_CORE_API void strip_annotation_inplace(Argument& a);
DATA2_CORE_API bool equal_ignore_annotation(Argument const& a, Argument const& b);
/// @}

/// The arguments of a call or index list; no cached hash of its own.
class Arguments : public dorn::SharedVector<Argument> {
 public:
  /// The vector it is.
  using Base = dorn::SharedVector<Argument>;
  using Base::Base;
  /// The empty (null) list.
  Arguments() noexcept = default;
  /// Adopts the vector's block.
  Arguments(Base v) noexcept : Base(std::move(v)) {}
};

/// @name Node protocol of Arguments
/// @{

/// The node protocol of a list: the same block compares equal at once;
/// otherwise element by element, a proper prefix first. The hash is the range
/// over the elements' hashes (0 for an empty or null list), the fingerprint
/// the elements' fingerprints one after another. A null list and an empty
/// block are equal.
DATA2_CORE_API std::uint8_t compare(Arguments const& a, Arguments const& b);
DATA2_CORE_API bool operator==(Arguments const& a, Arguments const& b);
DATA2_CORE_API std::uint64_t hash_value(Arguments const& a);
DATA2_CORE_API void incorporate_data(Sink& sink, Arguments const& a);
DATA2_CORE_API void strip_annotation_inplace(Arguments& a);
DATA2_CORE_API bool equal_ignore_annotation(Arguments const& a, Arguments const& b);
/// @}

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::Expr);
DATA2_CORE_STD_HASH(data2::core::Argument);
DATA2_CORE_STD_HASH(data2::core::Arguments);
