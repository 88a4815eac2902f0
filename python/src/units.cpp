// The submodule data2core.units: questions about unit texts.
#include "common.hpp"

#include <dorn/message.hpp>
#include <units2/core/unit.hpp>

namespace d2py {

// Adds a submodule that tells whether a unit text reads, whether two units convert, and by what
// factor. Each function gets its unit through unit_of, so the empty text counts as dimensionless
// in all of them. They differ in what they catch: is_valid answers False for a text that fails to
// parse, while the other two let that error reach the caller.
void register_units(py::module_& m) {
  py::module_ units = m.def_submodule(
      "units",
      "Unit texts, as the library reads them: names of the built-in table (SI units with "
      "prefixes, min h d L g deg rad rpm bar degC degF R) joined by '*' and '/', with '^' "
      "exponents. '' and '1' are dimensionless.");
  // `import data2core.units` finds the submodule too.
  py::module_::import("sys").attr("modules")["data2core.units"] = units;

  units.def(
      "is_valid",
      [](Text const& text) {
        try {
          return unit_of(text.bytes).isValid();
        } catch (dorn::MessageException const&) {
          return false;  // a syntax error or an unknown name
        }
      },
      py::arg("text"),
      "Whether the text reads as a unit whose names are all known and which is valid (an "
      "affine unit such as degC only stands alone, to the first power).");
  units.def(
      "commensurate",
      [](Text const& a, Text const& b) {
        // Both texts are read before the try block, so a bad text raises and is not reported as
        // merely incommensurate.
        units2::core::Expr const from = unit_of(a.bytes);
        units2::core::Expr const to = unit_of(b.bytes);
        try {
          // The conversion itself is dropped; only whether it throws matters.
          units2::core::conversion(from, to, units2::core::ConversionMode::Linear);
          return true;
        } catch (units2::core::IncompatibleUnits const&) {
          return false;
        }
      },
      py::arg("a"), py::arg("b"),
      "Whether the two units measure the same quantity, so that one converts into the other. "
      "Raises UnitError for a text that is no valid unit.");
  units.def(
      "factor",
      [](Text const& a, Text const& b) {
        // Nothing is caught here, so incompatible units raise where commensurate would answer
        // False.
        units2::core::Conversion const c = units2::core::conversion(
            unit_of(a.bytes), unit_of(b.bytes), units2::core::ConversionMode::Linear);
        return c.a();
      },
      py::arg("a"), py::arg("b"),
      "The factor f such that x in unit a is x * f in unit b, without offsets (degC to degF is "
      "1.8). Raises UnitError for units that do not convert.");
}

}  // namespace d2py
