// Constructors and accessors of the composite alternatives of Expr: operator
// applications, variable references, matrices, unit bindings and concrete values.
#include "expr/nodes.hpp"

#include <data2/core/messages.hpp>

#include <boost/lexical_cast.hpp>
#include <string_view>

#include "core/never_destroyed.hpp"
#include "core/teardown.hpp"

namespace data2::core {

// The third handle record of nodes.hpp, that of SingleQuotedString, has its operations
// instantiated in leaves.cpp.
template struct detail::RecordOps<VarEntry::Rec>;
template struct detail::RecordOps<UnitBindExpr::Rec>;

// ---------------------------------------------------------------- OpExpr

namespace {

// Checked before any list is built, so a wrong count allocates nothing.
void check_arity(op::Id id, std::size_t n) {
  // An id outside the operator table, such as the Id(-1) that reading an unknown word yields,
  // makes op::arity throw std::out_of_range here, before any counts are compared.
  unsigned long const a = op::arity(id);
  if (n == a) return;
  // The cast prints the id through its stream operator, so the message carries the lower-case
  // operator name, then the count due and the count given.
  tarvon::common::data2::core::raise(tarvon::common::data2::core::expr::InvalidNumberOfOperands(
      boost::lexical_cast<std::string>(id), static_cast<std::int64_t>(a),
      static_cast<std::int64_t>(n)));
}

}  // namespace

// The caller's list already exists, so the check can wait for the body; a throw there destroys the
// members and no node results.
OpExpr::OpExpr(op::Id id, Expressions1<Expr> const& operands) : id_(id), operands_(operands) {
  check_arity(id, operands_.size());
}

// The comma operator runs the check first and then yields a, so a binary id given one operand
// throws before operands_ is initialised.
OpExpr::OpExpr(op::Id id, Expr const& a) : id_(id), operands_((check_arity(id, 1), a)) {}

OpExpr::OpExpr(op::Id id, Expr const& a, Expr const& b)
    : id_(id), operands_((check_arity(id, 2), Expressions1<Expr>{a, b})) {}

OpExpr::OpExpr(op::Id id, Expr const& a, Expr const& b, Expr const& c)
    : id_(id), operands_((check_arity(id, 3), Expressions1<Expr>{a, b, c})) {}

// ---------------------------------------------------------------- VarEntry

VarEntry::VarEntry(dorn::ZelId const& id, boost::optional<Arguments> const& arguments)
    : rec_(new Rec(id, arguments)) {}

// The optional is always engaged here, even for an empty list, so x() stays distinguishable from x
// through arguments() although both write the same fingerprint bytes.
VarEntry::VarEntry(dorn::ZelId const& id, Arguments const& arguments)
    : rec_(new Rec(id, arguments)) {}

VarEntry::VarEntry(dorn::ZelId const& id, Argument const& a) : VarEntry(id, Arguments{a}) {}

VarEntry::VarEntry(dorn::ZelId const& id, Argument const& a, Argument const& b)
    : VarEntry(id, Arguments{a, b}) {}

VarEntry::VarEntry(dorn::ZelId const& id, Argument const& a, Argument const& b, Argument const& c)
    : VarEntry(id, Arguments{a, b, c}) {}

dorn::ZelId const& VarEntry::id() const noexcept { return rec_->id; }

// None for a plain name; an engaged but empty list for a call without arguments.
boost::optional<Arguments> const& VarEntry::arguments() const noexcept { return rec_->args; }

Expressions<VarEntry> operator+(VarEntry a, VarEntry b) {
  Expressions<VarEntry> r;
  r.push_back(std::move(a));
  r.push_back(std::move(b));
  return r;
}

// ---------------------------------------------------------------- VarExpr

VarExpr::VarExpr(VarEntry const& a) : entries_(a) {}

VarExpr::VarExpr(VarEntry const& a, VarEntry const& b) : entries_(a + b) {}

VarExpr::VarExpr(VarEntry const& a, VarEntry const& b, VarEntry const& c) : entries_(a + b) {
  entries_.push_back(c);
}

// Makes a new record on each use, while the reader shares one kept list per name.
VarExpr::VarExpr(dorn::StringProxy<dorn::ZelId> const& id)
    : entries_(VarEntry(id.get(), boost::optional<Arguments>())) {}

// ---------------------------------------------------------------- Row, MatrixExpr

Row::Row(Expr const& a) : exprs_{a} {}

Row::Row(Expr const& a, Expr const& b) : exprs_{a, b} {}

Row::Row(Expr const& a, Expr const& b, Expr const& c) : exprs_{a, b, c} {}

Expressions<Row> operator+(Row a, Row b) {
  Expressions<Row> r;
  r.push_back(std::move(a));
  r.push_back(std::move(b));
  return r;
}

namespace {

// The rows without the empty ones; the list itself when none is empty.
Expressions<Row> drop_empty(Expressions<Row> const& rows) {
  // Rows [a], [], [b] become [a], [b]; if all rows are empty the result is an empty list, the same
  // content as a matrix made from no rows.
  bool any_empty = false;
  for (Row const& r : rows) any_empty = any_empty || r.exprs().empty();
  if (!any_empty) return rows;
  Expressions<Row> kept;
  for (Row const& r : rows)
    if (!r.exprs().empty()) kept.push_back(r);
  return kept;
}

Expressions<Row> rows_of(Row const& a, Row const& b, Row const& c) {
  Expressions<Row> r = a + b;
  r.push_back(c);
  return r;
}

}  // namespace

// The public constructors filter because callers may pass empty rows; the reader skips them while
// parsing and adopts its list unfiltered.
MatrixExpr::MatrixExpr(Expressions<Row> const& rows) : rows_(drop_empty(rows)) {}

MatrixExpr::MatrixExpr(Row const& a) : rows_(drop_empty(Expressions<Row>{a})) {}

MatrixExpr::MatrixExpr(Row const& a, Row const& b) : rows_(drop_empty(a + b)) {}

MatrixExpr::MatrixExpr(Row const& a, Row const& b, Row const& c)
    : rows_(drop_empty(rows_of(a, b, c))) {}

// ---------------------------------------------------------------- UnitBindExpr

UnitBindExpr::UnitBindExpr(Expr const& expr, units2::core::ExprString const& unit)
    : rec_(new Rec(expr, unit)) {}

// The reference points into the shared record, so it is valid only while some handle keeps that
// record alive.
Expr const& UnitBindExpr::expr() const noexcept { return rec_->expr; }

units2::core::ExprString const& UnitBindExpr::unitStr() const noexcept { return rec_->unit; }

// ---------------------------------------------------------------- ConcreteValueExpr

std::vector<dorn::ZelId> const& ConcreteValueExpr::ctor() {
  // Parsed once, on the first call, and never destroyed, so the returned reference stays usable
  // during static destruction. If the initialiser throws, the next call runs it again.
  static detail::NeverDestroyed const path{[] {
    constexpr std::string_view text = "quorlex.ConcreteValue";
    std::vector<dorn::ZelId> ids = dorn::detail::parse_ids(text.data(), text.size());
    if (ids.empty()) throw dorn::detail::id_path_too_short(1, ids.size());
    return ids;
  }()};
  return *path;
}

namespace detail {

// Parsing calls this on the finished root and stores the result as the parse's top. It stays null
// for roots without a list or record, such as a number or "end".
void const* tree_top(Expr& e) noexcept {
  void const* top = nullptr;
  on_alternative_mut(e, [&](auto& a) {
    using A = std::remove_cvref_t<decltype(a)>;
    using F = Fields<A>;
    // Tested first because a string literal caches its hash inline while its text sits in a
    // record, which neither branch below would find.
    if constexpr (std::is_same_v<A, StringExpr>) {
      top = NodeAccess::record(*std::get<0>(F::of(a)).v).identity();
    } else if constexpr (F::cache == Cache::Record) {
      top = F::handle(a).identity();
    } else {
      std::apply(
          [&](auto const&... d) {
            (
                [&] {
                  // Only list fields count: for an operator application the id is passed over and
                  // the header of the operand list is taken. With no fields at all, as for "end",
                  // the fold does nothing.
                  if constexpr (kind_of<decltype(d)> == Kind::List) top = ListAccess::header(*d.v);
                }(),
                ...);
          },
          F::of(a));
    }
  });
  return top;
}

}  // namespace detail
}  // namespace data2::core
