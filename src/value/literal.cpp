// The reader of constant literal expressions: numbers, signs over numbers,
// matrices of them and one outermost unit binding, read into a double Value.
#include <data2/core/literal.hpp>
#include <data2/core/messages.hpp>
#include <data2/core/printer.hpp>

#include <dorn/numeric.hpp>
#include <lang/core/array.hpp>

#include <cstdint>
#include <string>

namespace data2::core {

namespace lc = lang::core;
namespace msg = tarvon::common::data2::core;

namespace {

dorn::Message not_a_literal(Expr const& part) {
  return dorn::Message(msg::value::NotALiteral(to_string(part)));
}

// The number of a number literal under any run of signs; anything else names
// the whole element as written. Signs are followed in a loop, so a chain built
// in code may be of any length.
double number(Expr const& e) {
  bool negative = false;
  Expr const* at = &e;
  while (auto const* o = get_if<OpExpr>(at)) {
    if (o->id() != op::UMINUS && o->id() != op::UPLUS) throw LiteralReader::NotALiteral(e);
    negative ^= o->id() == op::UMINUS;
    at = &o->operands().front();
  }
  auto const* n = get_if<dorn::NumberString>(at);
  if (n == nullptr) throw LiteralReader::NotALiteral(e);
  double const x = dorn_string_to_double(n->view());
  return negative ? -x : x;
}

lc::Array<double> matrix(Expr const& e, MatrixExpr const& m) {
  auto const& rows = m.rows();
  unsigned long const height = rows.size();
  unsigned long const width = height == 0 ? 0 : rows.front().exprs().size();
  unsigned long r = 0;
  for (Row const& row : rows) {
    ++r;
    if (row.exprs().size() != width)
      throw LiteralReader::RaggedMatrixLiteral(e, r, row.exprs().size(), width);
  }
  lc::Array<double> a(lc::ArraySize{height, width}, lc::no_init);
  double* const x = a.x();
  r = 0;
  for (Row const& row : rows) {
    unsigned long c = 0;
    for (Expr const& element : row.exprs()) {
      x[r + c * height] = number(element);  // column-major
      ++c;
    }
    ++r;
  }
  return a;
}

lc::Array<double> data(Expr const& e) {
  if (auto const* m = get_if<MatrixExpr>(&e)) return matrix(e, *m);
  lc::Array<double> a(lc::ArraySize{1, 1}, lc::no_init);
  a.x()[0] = number(e);
  return a;
}

}  // namespace

LiteralReader::NotALiteral::NotALiteral(Expr const& part)
    : dorn::MessageException(not_a_literal(part)) {}

LiteralReader::RaggedMatrixLiteral::RaggedMatrixLiteral(Expr const& matrix, unsigned long row,
                                                        unsigned long length,
                                                        unsigned long firstLength)
    : dorn::MessageException(dorn::Message(msg::value::RaggedMatrixLiteral(
          to_string(matrix), static_cast<std::int64_t>(row), static_cast<std::int64_t>(length),
          static_cast<std::int64_t>(firstLength)))) {}

Value LiteralReader::operator()(Expr const& e) const {
  if (auto const* u = get_if<UnitBindExpr>(&e)) {
    if (get_if<UnitBindExpr>(&u->expr()) != nullptr) throw NotALiteral(u->expr());
    lc::Array<double> a = data(u->expr());
    units2::core::Expr const unit(*this, units2::core::Factors(u->unitStr().str()));
    return Value(ValueData(std::move(a)), unit);
  }
  return Value(ValueData(data(e)), units2::core::Expr());
}

}  // namespace data2::core
