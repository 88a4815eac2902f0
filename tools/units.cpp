// d2 units FROM TO: whether two units are commensurate, and the scale and
// offset of the conversion between them, linear or affine.
#include "d2.hpp"

#include <iostream>
#include <memory>

namespace d2 {

namespace {

// Takes one pair of unit texts from the command line, or pairs from standard input when there are
// none, and reports for each how the first converts to the second. run checks the number of
// arguments and relate answers one pair through the session. Units that do not match are a regular
// answer that still marks the run as failed, whereas a unit that cannot be resolved is reported as
// an error.
struct Options {
  Common common;
  std::vector<std::string> units;
};

void relate(Session& s, Where const& where, std::string const& from, std::string const& to) {
  Json j = Session::place(where);
  j["from"] = from;
  j["to"] = to;
  // Declared out here because the output below needs it; both handlers return, so it is read only
  // after conversion has succeeded.
  units2::core::Conversion c;
  try {
    units2::core::Expr const a = resolve_unit(from);
    units2::core::Expr const b = resolve_unit(to);
    // The inner try covers the conversion alone, so "not commensurate" is said only once both
    // units have been resolved.
    try {
      // Affine mode keeps an offset where there is one, as between degC and degF; km/h to m/s has
      // none and is reported as linear.
      c = units2::core::conversion(a, b, units2::core::ConversionMode::Affine);
    } catch (units2::core::IncompatibleUnits const&) {
      s.fail();  // the answer is no
      if (s.json()) {
        j["commensurate"] = false;
        return s.emit(j);
      }
      s.out() << from << " -> " << to << ": not commensurate\n";
      return;
    }
  } catch (std::exception const& e) {
    return s.error(where, describe(e), j);
  }
  // An offset is what makes a conversion affine; the linear one is the same
  // scale without it.
  bool const affine = c.b() != 0;
  if (s.json()) {
    j["commensurate"] = true;
    j["scale"] = c.a();
    j["offset"] = c.b();
    j["conversion"] = affine ? "affine" : "linear";
    return s.emit(j);
  }
  s.out() << from << " -> " << to << ": commensurate, " << (affine ? "affine" : "linear")
          << ", scale " << number_text(c.a()) << ", offset " << number_text(c.b()) << '\n';
}

int run(CLI::App const& sub, Options const& o) {
  // Only zero or two texts pass; zero means that the pairs come from standard input.
  if (o.units.size() == 1 || o.units.size() > 2) {
    std::cerr << "d2 units: error: name two units, FROM and TO, or none to read pairs from "
                 "standard input\n";
    return kUsage;
  }
  if (o.units.empty() && usage_instead_of_terminal(sub)) return kUsage;
  Session s(o.common.json);
  each_pair(s, o.units, [&](Where const& where, std::string const& from, std::string const& to) {
    relate(s, where, from, to);
  });
  return s.finish();
}

}  // namespace

Subcommand add_units(CLI::App& d2) {
  CLI::App* sub = d2.add_subcommand(
      "units",
      "Tell whether two units are commensurate, and the scale and offset of the "
      "conversion (linear, or affine when there is an offset); exit 1 when they are not");
  // Parsing fills the options after this function has returned, so the callback holds a share of
  // them to keep them alive.
  auto o = std::make_shared<Options>();
  add_common(*sub, o->common);
  add_inputs(*sub, "FROM TO", o->units,
             "Two unit texts such as km/h m/s; with none, each line of standard input holds "
             "FROM and then TO after the last blank");
  return {sub, [sub, o] { return run(*sub, *o); }};
}

}  // namespace d2
