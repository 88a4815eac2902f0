// d2 colon START:STEP:STOP: the element count, first and last element of a
// colon range as the library resolves it, for double, integer or index ranges.
#include "d2.hpp"

#include <data2/core/colon.hpp>
#include <data2/core/literal.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <boost/optional.hpp>

#include <climits>
#include <cmath>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace d2 {

namespace {

namespace core = data2::core;
namespace lc = lang::core;

struct Options {
  Common common;
  std::vector<std::string> ranges;
  std::string type = "double";
};

// One bound or step of the range, as a plain number.
double bound(core::Expr const& e) {
  core::Value const v = core::LiteralReader()(e);
  if (!core::is_scalar(v.data()) || !v.unit().info().factors().empty())
    throw std::invalid_argument("the start, step and stop of a range are plain numbers; '" +
                                core::to_string(e) + "' is not one");
  return get<lc::Array<double>>(v.data()).begin()[0];
}

// The number as an element of the range's type.
lc::ScalarConstant element(double x, std::string const& type) {
  if (type == "double") return lc::ScalarConstant(x);
  if (std::floor(x) != x) throw std::invalid_argument(number_text(x) + " is not a whole number");
  if (type == "integer") {
    if (x < INT_MIN || x > INT_MAX)
      throw std::invalid_argument(number_text(x) + " is beyond the 32-bit integers");
    return lc::ScalarConstant(static_cast<int>(x));
  }
  if (x < 0 || x >= 18446744073709551616.0)
    throw std::invalid_argument(number_text(x) + " is not an index (a whole number from 0)");
  return lc::ScalarConstant(static_cast<unsigned long>(x));
}

std::string scalar_text(lc::ScalarConstant const& s) {
  return std::visit(
      [](auto x) -> std::string {
        if constexpr (std::is_same_v<decltype(x), double>)
          return number_text(x);
        else if constexpr (std::is_same_v<decltype(x), bool>)
          return x ? "true" : "false";
        else
          return std::to_string(x);
      },
      s.value());
}

// start + (count - 1) * step in the range's own arithmetic.
lc::ScalarConstant last(core::ColonRec const& r) {
  return std::visit(
      [&](auto start) -> lc::ScalarConstant {
        using T = decltype(start);
        T const step = std::get<T>(r.step().value());
        if constexpr (std::is_same_v<T, int>) {
          long long const n = static_cast<long long>(r.count() - 1);
          return lc::ScalarConstant(static_cast<int>(start + n * step));
        } else if constexpr (std::is_same_v<T, bool>) {
          return lc::ScalarConstant(start);  // never made: a range is not logical
        } else {
          return lc::ScalarConstant(static_cast<T>(start + static_cast<T>(r.count() - 1) * step));
        }
      },
      r.start().value());
}

void resolve(Session& s, Options const& o, Where const& where, std::string const& text) {
  Json j = Session::place(where);
  j["input"] = text;
  j["type"] = o.type;
  boost::optional<core::ColonRec> range;
  try {
    core::Expr const e = core::parse_expr(text);
    auto const* op = core::get_if<core::OpExpr>(&e);
    auto is_range = [](core::Expr const& x) {
      auto const* o = core::get_if<core::OpExpr>(&x);
      return o != nullptr && (o->id() == core::op::COLON2 || o->id() == core::op::COLON3);
    };
    bool ranged = is_range(e);
    if (ranged)
      for (core::Expr const& part : op->operands())
        ranged = ranged && !is_range(part);  // 1:2:3:4 is a range of a range
    if (!ranged)
      throw std::invalid_argument("'" + text + "' is not a range START:STOP or START:STEP:STOP");
    auto const& parts = op->operands();
    // The parts are read in the order written, so the first bad one is named.
    std::vector<lc::ScalarConstant> numbers;
    for (core::Expr const& part : parts) numbers.push_back(element(bound(part), o.type));
    boost::optional<lc::ScalarConstant> step;
    if (parts.size() == 3) step = numbers[1];
    range = core::make_colon_rec(numbers.front(), step, numbers.back());
  } catch (std::exception const& e) {
    return s.error_in(where, text, e, j);
  }
  bool const empty = range->count() == 0;
  if (s.json()) {
    j["count"] = range->count();
    j["start"] = scalar_text(range->start());
    j["step"] = scalar_text(range->step());
    j["first"] = empty ? Json(nullptr) : Json(scalar_text(range->start()));
    j["last"] = empty ? Json(nullptr) : Json(scalar_text(last(*range)));
    return s.emit(j);
  }
  std::ostream& out = s.out();
  out << text << " (" << o.type << "): count " << range->count();
  if (empty)
    out << ", empty\n";
  else
    out << ", first " << scalar_text(range->start()) << ", last " << scalar_text(last(*range))
        << ", step " << scalar_text(range->step()) << '\n';
}

int run(CLI::App const& sub, Options const& o) {
  if (o.ranges.empty() && usage_instead_of_terminal(sub)) return kUsage;
  Session s(o.common.json);
  each_item(s, o.ranges,
            [&](Where const& where, std::string const& text) { resolve(s, o, where, text); });
  return s.finish();
}

}  // namespace

Subcommand add_colon(CLI::App& d2) {
  CLI::App* sub = d2.add_subcommand(
      "colon", "Resolve colon ranges START:STOP or START:STEP:STOP: count, first and last element");
  auto o = std::make_shared<Options>();
  add_common(*sub, o->common);
  add_inputs(*sub, "ranges", o->ranges,
             "Ranges such as 1:0.5:3 (none: one per line of standard input)");
  sub->add_option("--type", o->type, "Element type of the range")
      ->check(CLI::IsMember({"double", "integer", "index"}))
      ->capture_default_str();
  return {sub, [sub, o] { return run(*sub, *o); }};
}

}  // namespace d2
