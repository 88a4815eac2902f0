// Expression text: any bytes either parse or fail with SyntaxError (or the
// identifier and number checks' own errors), and the diagnosis agrees: none
// for text that parses, a place inside the text for a SyntaxError. A parsed
// tree prints as text that parses back to an equal tree with the same hash
// and fingerprint, and prints the same again; the queries and the
// concrete-value resolution run on it. Texts with quotes are left out of the
// round trip: the dotted-operator spacing may rewrite the inside of a string
// or unit text, by design.
#include <cstdint>
#include <optional>
#include <string>

#include <boost/lexical_cast.hpp>
#include <data2/core.hpp>

#include "common.hpp"

using namespace data2::core;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  Expr e;
  try {
    e = parse_expr(text);
  } catch (dorn::MessageException const& x) {
    if (x.key() == "SyntaxError") {
      std::optional<SyntaxProblem> const problem = diagnose_expr(text);
      fuzz::check(problem && problem->offset <= text.size() && !problem->expected.empty());
    }
    return 0;
  }
  fuzz::check(!diagnose_expr(text));
  std::string const printed = fuzz::print(e);
  IdSet ids;
  UsedIds()(e, ids);
  (void)contains_dot_referencing(e);
  ValueTokensToValue const reader;
  try {
    Expr const resolved = resolve_concrete_values(e, reader);
    fuzz::check(resolve_concrete_values(resolved, reader) == resolved);
  } catch (boost::bad_lexical_cast const&) {
    // Malformed token texts pass to the caller, as do the errors of the
    // libraries below (messages, sizes too large to hold).
  } catch (dorn::MessageException const&) {
  } catch (std::length_error const&) {
  } catch (std::overflow_error const&) {
  } catch (std::bad_alloc const&) {
  }
  if (text.find_first_of("'\"") != std::string::npos) return 0;
  Expr again;
  try {
    again = parse_expr(printed);
  } catch (dorn::MessageException const&) {
    fuzz::check(false);  // the printer wrote text the parser refuses
  }
  fuzz::check(again == e);
  fuzz::check(compare(again, e) == 0);
  fuzz::check(hash_value(again) == hash_value(e));
  fuzz::check(fuzz::fingerprint(again) == fuzz::fingerprint(e));
  fuzz::check(fuzz::print(again) == printed);
  Expr stripped = e;
  strip_annotation_inplace(stripped);
  fuzz::check(stripped == e && hash_value(stripped) == hash_value(e));
  return 0;
}
