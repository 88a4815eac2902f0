// The composite alternatives of Expr: operator applications, variable
// references, matrices, unit bindings and concrete values, with their
// constructors and protocol steps.
#include "expr/nodes.hpp"

#include <data2/core/messages.hpp>

#include <boost/lexical_cast.hpp>
#include <string_view>
#include <type_traits>

namespace data2::core {

using detail::NodeAccess;

namespace {

// Lexicographic three-way comparison of two sequences by cmp; a proper
// prefix orders first.
template <class V, class Cmp>
std::uint8_t compare_seq(V const& a, V const& b, Cmp&& cmp) {
  auto ia = a.begin(), ib = b.begin();
  for (; ia != a.end() && ib != b.end(); ++ia, ++ib)
    if (std::uint8_t c = cmp(*ia, *ib)) return c;
  return detail::three_way(ib != b.end(), ia != a.end());
}

template <class V, class Eq>
bool equal_seq(V const& a, V const& b, Eq&& eq) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!eq(a[i], b[i])) return false;
  return true;
}

// Rebuilds a list from stripped copies of its elements; other holders of the
// old block see no change, and a list left without elements becomes null.
template <class V, class Strip>
void strip_list(V& list, Strip&& strip) {
  dorn::SharedVector<typename std::decay_t<decltype(*list.begin())>> out;
  for (auto const& x : list) {
    auto c = x;
    strip(c);
    out.push_back(std::move(c));
  }
  list = V(std::move(out));
}

constexpr std::uint64_t kAbsentArguments = ~std::uint64_t{0};

}  // namespace

// ---------------------------------------------------------------- OpExpr

namespace {

// Checked before any list is built, so a wrong count allocates nothing.
void check_arity(op::Id id, std::size_t n) {
  unsigned long const a = op::arity(id);
  if (n == a) return;
  tarvon::common::data2::core::raise(tarvon::common::data2::core::expr::InvalidNumberOfOperands(
      boost::lexical_cast<std::string>(id), static_cast<std::int64_t>(a),
      static_cast<std::int64_t>(n)));
}

}  // namespace

OpExpr::OpExpr(op::Id id, Expressions1<Expr> const& operands) : id_(id), operands_(operands) {
  check_arity(id, operands_.size());
}

OpExpr::OpExpr(detail::Adopt, op::Id id, Expressions1<Expr>&& operands)
    : id_(id), operands_((check_arity(id, operands.size()), std::move(operands))) {}

OpExpr::OpExpr(op::Id id, Expr const& a) : id_(id), operands_((check_arity(id, 1), a)) {}

OpExpr::OpExpr(op::Id id, Expr const& a, Expr const& b)
    : id_(id), operands_((check_arity(id, 2), Expressions1<Expr>{a, b})) {}

OpExpr::OpExpr(op::Id id, Expr const& a, Expr const& b, Expr const& c)
    : id_(id), operands_((check_arity(id, 3), Expressions1<Expr>{a, b, c})) {}

namespace detail {

std::uint8_t cmp(OpExpr const& a, OpExpr const& b) {
  std::int32_t x = a.id(), y = b.id();
  if (x != y) return x < y ? 1 : 2;
  return compare_seq(a.operands(), b.operands(),
                     [](Expr const& l, Expr const& r) { return compare(l, r); });
}

bool eq(OpExpr const& a, OpExpr const& b) {
  if (content_hash(a) != content_hash(b)) return false;
  if (a.id() != b.id()) return false;
  if (same_block(a.operands(), b.operands())) return true;
  return equal_seq(a.operands(), b.operands(), [](Expr const& l, Expr const& r) { return l == r; });
}

std::uint64_t content_hash(OpExpr const& a) {
  return NodeAccess::cache(a).get_or([&] {
    std::uint64_t ops = hash_range(a.operands().begin(), a.operands().end(),
                                   [](Expr const& e) { return hash_value(e); });
    return combine(combine(0, static_cast<std::uint64_t>(static_cast<std::int64_t>(a.id()))), ops);
  });
}

void fingerprint(Sink& sink, OpExpr const& a) {
  put_i32(sink, a.id());
  for (Expr const& e : a.operands()) incorporate_data(sink, e);
}

void strip(OpExpr& a) {
  NodeAccess::cache(a).reset();
  strip_list(NodeAccess::operands(a), [](Expr& e) { strip_annotation_inplace(e); });
}

bool eia(OpExpr const& a, OpExpr const& b) {
  return a.id() == b.id() &&
         equal_seq(a.operands(), b.operands(),
                   [](Expr const& l, Expr const& r) { return equal_ignore_annotation(l, r); });
}

}  // namespace detail

// ---------------------------------------------------------------- VarEntry

VarEntry::VarEntry(dorn::ZelId const& id, boost::optional<Arguments> const& arguments)
    : rec_(new Rec(id, arguments)) {}

VarEntry::VarEntry(dorn::ZelId const& id, Arguments const& arguments)
    : rec_(new Rec(id, arguments)) {}

VarEntry::VarEntry(dorn::ZelId const& id, Argument const& a) : VarEntry(id, Arguments{a}) {}

VarEntry::VarEntry(dorn::ZelId const& id, Argument const& a, Argument const& b)
    : VarEntry(id, Arguments{a, b}) {}

VarEntry::VarEntry(dorn::ZelId const& id, Argument const& a, Argument const& b, Argument const& c)
    : VarEntry(id, Arguments{a, b, c}) {}

VarEntry::VarEntry(VarEntry const& o) noexcept : rec_(o.rec_) { retain(rec_); }

VarEntry::VarEntry(VarEntry&& o) noexcept : rec_(o.rec_) { o.rec_ = nullptr; }

VarEntry& VarEntry::operator=(VarEntry o) noexcept {
  std::swap(rec_, o.rec_);
  return *this;
}

VarEntry::~VarEntry() { release(rec_); }

dorn::ZelId const& VarEntry::id() const noexcept { return rec_->id; }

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

VarExpr::VarExpr(dorn::StringProxy<dorn::ZelId> const& id)
    : entries_(VarEntry(id.get(), boost::optional<Arguments>())) {}

namespace detail {
namespace {

// The entry hash, cached in the entry's record.
std::uint64_t entry_hash(VarEntry const& v) {
  VarEntry::Rec* r = NodeAccess::rec(v);
  return r->hash.get_or([&] {
    std::uint64_t args = r->args ? hash_value(*r->args) : kAbsentArguments;
    return combine(combine(0, r->id.hash()), args);
  });
}

// Absent argument lists order before present ones.
std::uint8_t cmp_entry(VarEntry const& a, VarEntry const& b) {
  VarEntry::Rec* ra = NodeAccess::rec(a);
  VarEntry::Rec* rb = NodeAccess::rec(b);
  if (ra == rb) return 0;
  if (std::uint8_t c = compare_signed(ra->id, rb->id)) return c;
  if (!ra->args || !rb->args) return three_way(!ra->args && rb->args, ra->args && !rb->args);
  return compare(*ra->args, *rb->args);
}

bool eq_entry(VarEntry const& a, VarEntry const& b) {
  VarEntry::Rec* ra = NodeAccess::rec(a);
  VarEntry::Rec* rb = NodeAccess::rec(b);
  if (ra == rb) return true;
  if (ra->id.compare_(rb->id) != 0) return false;
  if (!ra->args || !rb->args) return !ra->args && !rb->args;
  return *ra->args == *rb->args;
}

bool eia_entry(VarEntry const& a, VarEntry const& b) {
  if (!same_bytes(a.id(), b.id())) return false;
  if (!a.arguments() || !b.arguments()) return !a.arguments() && !b.arguments();
  return equal_ignore_annotation(*a.arguments(), *b.arguments());
}

void strip_entry(VarEntry& v) {
  VarEntry::Rec*& r = NodeAccess::rec(v);
  if (shared(r)) {
    auto* mine = new VarEntry::Rec(*r);
    release(r);
    r = mine;
  }
  r->hash.reset();
  if (r->args) strip_annotation_inplace(*r->args);
}

}  // namespace

std::uint8_t cmp(VarExpr const& a, VarExpr const& b) {
  return compare_seq(a.entries(), b.entries(), cmp_entry);
}

bool eq(VarExpr const& a, VarExpr const& b) {
  if (content_hash(a) != content_hash(b)) return false;
  if (same_block(a.entries(), b.entries())) return true;
  return equal_seq(a.entries(), b.entries(), eq_entry);
}

std::uint64_t content_hash(VarExpr const& a) {
  return NodeAccess::cache(a).get_or(
      [&] { return combine(0, hash_range(a.entries().begin(), a.entries().end(), entry_hash)); });
}

// No marker separates entries or tells whether a list is present: x and x()
// emit the same bytes.
void fingerprint(Sink& sink, VarExpr const& a) {
  for (VarEntry const& v : a.entries()) {
    put_bytes(sink, v.id().data(), v.id().size());
    if (v.arguments()) incorporate_data(sink, *v.arguments());
  }
}

void strip(VarExpr& a) {
  NodeAccess::cache(a).reset();
  strip_list(NodeAccess::entries(a), strip_entry);
}

bool eia(VarExpr const& a, VarExpr const& b) {
  return equal_seq(a.entries(), b.entries(), eia_entry);
}

}  // namespace detail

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

MatrixExpr::MatrixExpr(Expressions<Row> const& rows) : rows_(drop_empty(rows)) {}

MatrixExpr::MatrixExpr(Row const& a) : rows_(drop_empty(Expressions<Row>{a})) {}

MatrixExpr::MatrixExpr(Row const& a, Row const& b) : rows_(drop_empty(a + b)) {}

MatrixExpr::MatrixExpr(Row const& a, Row const& b, Row const& c)
    : rows_(drop_empty(rows_of(a, b, c))) {}

namespace detail {
namespace {

// The row hash, cached in the row (that is, in the matrix's row list).
std::uint64_t row_hash(Row const& r) {
  return NodeAccess::cache(r).get_or([&] {
    return combine(0, hash_range(r.exprs().begin(), r.exprs().end(),
                                 [](Expr const& e) { return hash_value(e); }));
  });
}

}  // namespace

std::uint8_t cmp(MatrixExpr const& a, MatrixExpr const& b) {
  return compare_seq(a.rows(), b.rows(), [](Row const& l, Row const& r) {
    return compare_seq(l.exprs(), r.exprs(),
                       [](Expr const& x, Expr const& y) { return compare(x, y); });
  });
}

bool eq(MatrixExpr const& a, MatrixExpr const& b) {
  if (content_hash(a) != content_hash(b)) return false;
  if (same_block(a.rows(), b.rows())) return true;
  return equal_seq(a.rows(), b.rows(), [](Row const& l, Row const& r) {
    if (row_hash(l) != row_hash(r)) return false;
    if (same_block(l.exprs(), r.exprs())) return true;
    return equal_seq(l.exprs(), r.exprs(), [](Expr const& x, Expr const& y) { return x == y; });
  });
}

std::uint64_t content_hash(MatrixExpr const& a) {
  return NodeAccess::cache(a).get_or(
      [&] { return combine(0, hash_range(a.rows().begin(), a.rows().end(), row_hash)); });
}

// Row ends leave no mark: [a, b; c] and [a; b, c] emit the same bytes.
void fingerprint(Sink& sink, MatrixExpr const& a) {
  for (Row const& r : a.rows())
    for (Expr const& e : r.exprs()) incorporate_data(sink, e);
}

void strip(MatrixExpr& a) {
  NodeAccess::cache(a).reset();
  strip_list(NodeAccess::rows(a), [](Row& r) {
    NodeAccess::cache(r).reset();
    strip_list(NodeAccess::exprs(r), [](Expr& e) { strip_annotation_inplace(e); });
  });
}

bool eia(MatrixExpr const& a, MatrixExpr const& b) {
  return equal_seq(a.rows(), b.rows(), [](Row const& l, Row const& r) {
    return equal_seq(l.exprs(), r.exprs(),
                     [](Expr const& x, Expr const& y) { return equal_ignore_annotation(x, y); });
  });
}

}  // namespace detail

// ---------------------------------------------------------------- UnitBindExpr

UnitBindExpr::UnitBindExpr(Expr const& expr, units2::core::ExprString const& unit)
    : rec_(new Rec(expr, unit)) {}

UnitBindExpr::UnitBindExpr(UnitBindExpr const& o) noexcept : rec_(o.rec_) { retain(rec_); }

UnitBindExpr::UnitBindExpr(UnitBindExpr&& o) noexcept : rec_(o.rec_) { o.rec_ = nullptr; }

UnitBindExpr& UnitBindExpr::operator=(UnitBindExpr o) noexcept {
  std::swap(rec_, o.rec_);
  return *this;
}

UnitBindExpr::~UnitBindExpr() { release(rec_); }

Expr const& UnitBindExpr::expr() const noexcept { return rec_->expr; }

units2::core::ExprString const& UnitBindExpr::unitStr() const noexcept { return rec_->unit; }

namespace detail {

std::uint8_t cmp(UnitBindExpr const& a, UnitBindExpr const& b) {
  UnitBindExpr::Rec* ra = NodeAccess::rec(a);
  UnitBindExpr::Rec* rb = NodeAccess::rec(b);
  if (ra == rb) return 0;
  if (std::uint8_t c = compare(ra->expr, rb->expr)) return c;
  return compare_signed(ra->unit, rb->unit);
}

// The record's cache is not consulted: equality walks the bound expression,
// whose own caches give the fast path.
bool eq(UnitBindExpr const& a, UnitBindExpr const& b) {
  UnitBindExpr::Rec* ra = NodeAccess::rec(a);
  UnitBindExpr::Rec* rb = NodeAccess::rec(b);
  if (ra == rb) return true;
  return ra->expr == rb->expr && ra->unit.compare_(rb->unit) == 0;
}

std::uint64_t content_hash(UnitBindExpr const& a) {
  UnitBindExpr::Rec* r = NodeAccess::rec(a);
  return r->hash.get_or([&] { return combine(combine(0, hash_value(r->expr)), r->unit.hash()); });
}

void fingerprint(Sink& sink, UnitBindExpr const& a) {
  incorporate_data(sink, a.expr());
  put_bytes(sink, a.unitStr().data(), a.unitStr().size());
}

void strip(UnitBindExpr& a) {
  UnitBindExpr::Rec*& r = NodeAccess::rec(a);
  if (shared(r)) {
    auto* mine = new UnitBindExpr::Rec(*r);
    release(r);
    r = mine;
  }
  r->hash.reset();
  strip_annotation_inplace(r->expr);
}

bool eia(UnitBindExpr const& a, UnitBindExpr const& b) {
  return equal_ignore_annotation(a.expr(), b.expr()) && same_bytes(a.unitStr(), b.unitStr());
}

}  // namespace detail

// ---------------------------------------------------------------- ConcreteValueExpr

std::vector<dorn::ZelId> const& ConcreteValueExpr::ctor() {
  static std::vector<dorn::ZelId> const path = [] {
    constexpr std::string_view text = "quorlex.ConcreteValue";
    std::vector<dorn::ZelId> ids = dorn::detail::parse_ids(text.data(), text.size());
    if (ids.empty()) throw dorn::detail::id_path_too_short(1, ids.size());
    return ids;
  }();
  return path;
}

namespace detail {

std::uint8_t cmp(ConcreteValueExpr const& a, ConcreteValueExpr const& b) {
  if (a.value().same_record(b.value())) return 0;
  if (std::uint8_t c = compare(a.value().data(), b.value().data())) return c;
  return units2::core::compare(a.value().unit(), b.value().unit());
}

bool eq(ConcreteValueExpr const& a, ConcreteValueExpr const& b) {
  if (content_hash(a) != content_hash(b)) return false;
  if (a.value().same_record(b.value())) return true;
  return a.value().data() == b.value().data() && a.value().unit() == b.value().unit();
}

std::uint64_t content_hash(ConcreteValueExpr const& a) {
  return NodeAccess::cache(a).get_or([&] {
    std::uint64_t v = combine(combine(0, hash_value(a.value().data())),
                              units2::core::hash_value(a.value().unit()));
    return combine(0, v);
  });
}

void fingerprint(Sink& sink, ConcreteValueExpr const& a) {
  incorporate_data(sink, a.value().data());
  units2::core::incorporate_data(sink, a.value().unit());
}

// The value carries no annotation; only its record is made private.
void strip(ConcreteValueExpr& a) {
  NodeAccess::cache(a).reset();
  NodeAccess::value(a).unshare();
}

bool eia(ConcreteValueExpr const& a, ConcreteValueExpr const& b) {
  return a.value().data() == b.value().data() && a.value().unit() == b.value().unit();
}

}  // namespace detail
}  // namespace data2::core
