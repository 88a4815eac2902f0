// d2 convert VALUE TO: a value literal converted to another unit, linearly
// (scale only) or with --affine (scale and offset), printed as a literal.
#include "d2.hpp"

#include <data2/core/convert.hpp>

#include <cmath>
#include <iostream>
#include <memory>

namespace d2 {

namespace {

namespace core = data2::core;

struct Options {
  Common common;
  std::vector<std::string> args;
  bool affine = false;
};

// The elements of a matrix value, row by row; NaN and infinities, which JSON
// has no numbers for, are null (the literal text keeps them).
Json rows(core::Value const& v) {
  auto const& a = get<lang::core::Array<double>>(v.data());
  unsigned long const height = v.data().size()(0);
  unsigned long const width = v.data().size()(1);
  Json out = Json::array();
  for (unsigned long r = 0; r < height; ++r) {
    Json row = Json::array();
    for (unsigned long c = 0; c < width; ++c) {
      double const x = a.begin()[r + c * height];
      row.push_back(std::isfinite(x) ? Json(x) : Json(nullptr));
    }
    out.push_back(std::move(row));
  }
  return out;
}

void convert(Session& s, Options const& o, Where const& where, std::string const& value,
             std::string const& to) {
  core::linear_affine::Id const mode =
      o.affine ? core::linear_affine::AFFINE : core::linear_affine::LINEAR;
  Json j = Session::place(where);
  j["input"] = value;
  j["to"] = to;
  j["mode"] = o.affine ? "affine" : "linear";
  core::Value result;
  try {
    result = core::convert(read_value(value), resolve_unit(to), mode);
  } catch (std::exception const& e) {
    return s.error_in(where, value, e, j);
  }
  if (!s.json()) {
    s.out() << value_text(result) << '\n';
    return;
  }
  j["value"] = value_text(result);
  j["unit"] = std::string(result.unit().info().factors());
  j["size"] = {result.data().size()(0), result.data().size()(1)};
  j["rows"] = rows(result);
  s.emit(j);
}

int run(CLI::App const& sub, Options const& o) {
  if (o.args.size() == 1 || o.args.size() > 2) {
    std::cerr << "d2 convert: error: name a VALUE and the unit TO convert it to, or nothing to "
                 "read them from standard input\n";
    return kUsage;
  }
  if (o.args.empty() && usage_instead_of_terminal(sub)) return kUsage;
  Session s(o.common.json);
  each_pair(s, o.args, [&](Where const& where, std::string const& value, std::string const& to) {
    convert(s, o, where, value, to);
  });
  return s.finish();
}

}  // namespace

Subcommand add_convert(CLI::App& d2) {
  CLI::App* sub = d2.add_subcommand(
      "convert", "Convert a value literal to another unit and print it as a literal");
  auto o = std::make_shared<Options>();
  add_common(*sub, o->common);
  add_inputs(*sub, "VALUE TO", o->args,
             "A value literal such as \"{[0, 37, 100], 'degC'}\", \"[1, 2; 3, 4]\" or "
             "\"5 km/h\" (a literal, a blank, a unit), and the target unit; with none, each "
             "line of standard input holds VALUE and then TO after the last blank");
  sub->add_flag("--affine", o->affine,
                "Convert with the offsets of affine units (degC to degF: 0 gives 32); without "
                "it a conversion is linear, as for temperature differences");
  return {sub, [sub, o] { return run(*sub, *o); }};
}

}  // namespace d2
