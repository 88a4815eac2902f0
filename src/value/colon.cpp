/*
 * Builds colon ranges as a count, a step and a start; the stop is not kept. make_colon_rec
 * branches on the start's type, demands that type of step and stop too, and finds the count:
 * integers and doubles through the host's double count and to_count, index values in exact
 * unsigned arithmetic. The ColonRec constructor then checks step and start itself, so a record
 * built directly obeys the same rules.
 */
#include <data2/core/colon.hpp>

#include <arx/colon.hpp>
#include <boost/numeric/conversion/cast.hpp>
#include <dorn/numeric.hpp>
#include <lang/core/type.hpp>

#include <cmath>
#include <limits>
#include <ostream>
#include <variant>

namespace data2::core {

namespace lc = lang::core;

ColonRec::InconsistentTypes::InconsistentTypes() : std::logic_error("InconsistentTypes") {}
ColonRec::LogicalValue::LogicalValue() : std::logic_error("LogicalValue") {}
ColonRec::NonFiniteValue::NonFiniteValue() : std::logic_error("NonFiniteValue") {}

namespace {

// A NaN fails the comparison and an infinity exceeds the largest double, so both give false.
bool finite(double v) noexcept { return std::fabs(v) <= std::numeric_limits<double>::max(); }

template <class T>
T const& as(lc::ScalarConstant const& s) {
  T const* v = std::get_if<T>(&s.value());
  if (!v) throw ColonRec::InconsistentTypes();
  return *v;
}

// The host's double count to an element count: at or below -1 and at or above
// 2^64 overflow, anything between truncates toward zero.
unsigned long to_count(double c) {
  // A NaN would pass both range checks and then convert undefinedly.
  if (std::isnan(c)) throw boost::numeric::bad_numeric_cast();
  return boost::numeric_cast<unsigned long>(c);
}

constexpr int kColonClass = 6;

double host_count(double start, double step, double stop) {
  return matrix::detail::noninlined::arx_array_api::arxColonop_size(start, step, stop, kColonClass);
}

}  // namespace

ColonRec::ColonRec(unsigned long count, lc::ScalarConstant step, lc::ScalarConstant start)
    : start_(start), step_(step), count_(count) {
  // Equal variant indices guarantee that start holds a double whenever step does, so the std::get
  // below cannot throw.
  if (start_.value().index() != step_.value().index()) throw InconsistentTypes();
  if (std::holds_alternative<bool>(start_.value())) throw LogicalValue();
  if (double const* s = std::get_if<double>(&step_.value())) {
    if (!finite(*s)) throw NonFiniteValue();
    if (!finite(std::get<double>(start_.value()))) throw NonFiniteValue();
  }
}

ColonRec make_colon_rec(lc::ScalarConstant const& start,
                        boost::optional<lc::ScalarConstant> const& step,
                        lc::ScalarConstant const& stop) {
  // An omitted step becomes a one of the start's type, so it passes the as<T> check of the branch
  // taken.
  lc::ScalarConstant const by = step ? *step : lc::one(lc::scalar_type(start)());
  switch (lc::scalar_type(start)()) {
    case lc::type::INTEGER: {
      int const a = std::get<int>(start.value());
      int const s = as<int>(by);
      int const b = as<int>(stop);
      return ColonRec(to_count(host_count(a, s, b)), by, start);
    }
    case lc::type::INDEX: {
      unsigned long const a = std::get<unsigned long>(start.value());
      unsigned long const s = as<unsigned long>(by);
      unsigned long const b = as<unsigned long>(stop);
      // Must precede the arithmetic: 5:1:3 would wrap b - a to 2^64-2, and a zero step would
      // divide by zero. Such ranges all become one record: count 0, step 1, start 0.
      if (b < a || s == 0) return ColonRec(0, lc::ScalarConstant(1UL), lc::ScalarConstant(0UL));
      // 2:3:10 gives 8 / 3 = 2 steps, hence 3 elements: 2, 5 and 8.
      unsigned long const steps = (b - a) / s;
      // 0:1:2^64-1 has 2^64 elements, one more than a count can hold.
      if (steps == std::numeric_limits<unsigned long>::max())
        throw boost::numeric::positive_overflow();
      return ColonRec(steps + 1, by, start);
    }
    case lc::type::DOUBLE: {
      double const a = std::get<double>(start.value());
      double const s = as<double>(by);
      double const b = as<double>(stop);
      // The constructor never sees the stop, so it is checked here, before the host counts.
      if (!finite(a) || !finite(s) || !finite(b)) throw ColonRec::NonFiniteValue();
      return ColonRec(to_count(host_count(a, s, b)), by, start);
    }
    default:
      throw ColonRec::LogicalValue();
  }
}

std::ostream& operator<<(std::ostream& os, ColonRec const& r) {
  return os << '{' << r.count() << ", " << r.step() << ", " << r.start() << '}';
}

unsigned long end(lc::ArraySize const& size, unsigned long k, unsigned long n) {
  return lc::length(size, k, dorn::Positive<unsigned long>(n));
}

}  // namespace data2::core
