// The example program: reads parameter expressions and shows what the library
// makes of them.
//
//   d2demo --tour             a short tour of what exists
//   d2demo 'a.b(1, :) + 2'    one expression (or several arguments)
//   echo 'x^2' | d2demo       one expression per input line
#include <data2/core/expr.hpp>
#include <data2/core/op.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>
#include <data2/core/queries.hpp>

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tour.hpp"

namespace {

using namespace data2::core;

// Declared ahead because tree() and tree_args() call each other: an argument can be a whole
// expression with arguments of its own.
void tree(std::ostream& os, Expr const& e, int indent);

// Prints one entry per argument at the given level, two blanks per level. An argument that holds
// no Expr is a bare colon, so a.b(1, :) gives a number line and then "colon".
void tree_args(std::ostream& os, Arguments const& args, int indent) {
  for (Argument const& a : args) {
    if (auto const* x = get_if<Expr>(&a))
      tree(os, *x, indent);
    else
      os << std::string(static_cast<std::size_t>(indent) * 2, ' ') << "colon\n";
  }
}

// Tries each kind of expression in turn and recurses into its parts with a larger indent. A kind
// that none of the branches matches prints nothing.
void tree(std::ostream& os, Expr const& e, int indent) {
  std::string const pad(static_cast<std::size_t>(indent) * 2, ' ');
  if (auto const* n = get_if<dorn::NumberString>(&e)) {
    os << pad << "number " << n->view() << '\n';
  } else if (auto const* s = get_if<StringExpr>(&e)) {
    os << pad << "string " << s->text() << '\n';
  } else if (get_if<EndExpr>(&e)) {
    os << pad << "end\n";
  } else if (auto const* o = get_if<OpExpr>(&e)) {
    os << pad << "op " << o->id() << " \"" << op::text(o->id()) << "\"\n";
    for (Expr const& x : o->operands()) tree(os, x, indent + 1);
  } else if (auto const* v = get_if<VarExpr>(&e)) {
    os << pad << "var\n";
    for (VarEntry const& entry : v->entries()) {
      os << pad << "  entry " << entry.id().view();
      // An absent argument list differs from an empty one: the first ends the line here, the
      // second goes on and prints "(0 arguments)".
      if (!entry.arguments()) {
        os << " (no argument list)\n";
        continue;
      }
      std::size_t const n = entry.arguments()->size();
      os << " (" << n << (n == 1 ? " argument)\n" : " arguments)\n");
      // Two levels deeper, since the entry line itself already stands one level below "var".
      tree_args(os, *entry.arguments(), indent + 2);
    }
  } else if (auto const* m = get_if<MatrixExpr>(&e)) {
    os << pad << "matrix of " << m->rows().size() << " rows\n";
    for (Row const& r : m->rows()) {
      os << pad << "  row\n";
      for (Expr const& x : r.exprs()) tree(os, x, indent + 2);
    }
  } else if (auto const* u = get_if<UnitBindExpr>(&e)) {
    os << pad << "unit binding '" << u->unitStr().view() << "'\n";
    tree(os, u->expr(), indent + 1);
  } else if (auto const* c = get_if<ConcreteValueExpr>(&e)) {
    os << pad << "concrete value " << *c << '\n';
  }
}

// Collects the bytes that incorporate_data() feeds to the sink and writes each as two hex digits,
// so byte 10 becomes "0a".
std::string hex_fingerprint(Expr const& e) {
  std::string bytes;
  Sink sink = [&bytes](char const* p, unsigned long n) { bytes.append(p, n); };
  incorporate_data(sink, e);
  std::ostringstream os;
  // Reading each byte as unsigned char keeps values from 128 up from turning negative and printing
  // as ffffff... after int(). The width lasts for one output only, so it is set again for each
  // byte.
  for (unsigned char b : bytes) os << std::hex << std::setw(2) << std::setfill('0') << int(b);
  return os.str();
}

// Shows one expression; false for a syntax error, whose message goes to err.
bool show(std::ostream& os, std::ostream& err, std::string const& text) {
  Expr e;
  try {
    // Parsing comes before any output, so a syntax error leaves os untouched. Other exception
    // types pass through to the caller.
    e = parse_expr(text);
  } catch (dorn::MessageException const& x) {
    err << "error: " << x.message().formatted() << '\n';
    return false;
  }
  os << "text:        " << e << '\n';
  os << "tree:\n";
  tree(os, e, 1);
  // Base and fill stay set on a stream, so both are put back; otherwise the counts in the next
  // tree would print in hex, 10 as "a".
  os << "hash:        0x" << std::hex << std::setw(16) << std::setfill('0') << hash_value(e)
     << std::dec << std::setfill(' ') << '\n';
  os << "fingerprint: " << hex_fingerprint(e) << '\n';
  IdSet ids;
  UsedIds()(e, ids);
  std::vector<std::string> names;
  for (auto const& id : ids) names.push_back(id.str());
  // Sorted so that the listing does not depend on the set's own order.
  std::sort(names.begin(), names.end());
  os << "identifiers:";
  for (auto const& n : names) os << ' ' << n;
  os << "\ndotted:      " << (contains_dot_referencing(e) ? "yes" : "no") << '\n';
  return true;
}

void tour(std::ostream& os) {
  os << "== expressions: parse, print with the fewest parentheses, hash, fingerprint, queries\n";
  for (char const* text : {"{x + 1, 'm/s'}", "-2^2 + a.b(1, :).c'", "[1, 2; 3, 4] .* k(end)",
                           "(a:b):10", "a && b || ~c"}) {
    os << "\n> " << text << '\n';
    // Errors go to the same stream as results, so each message appears under its expression.
    show(os, os, text);
  }
  os << "\n> 1 2   (two numbers without an operator)\n";
  show(os, os, "1 2");
#ifdef D2_TOUR_VALUES
  os << "\n== values\n";
  tour_values(os);
#endif
#ifdef D2_TOUR_TOKENS
  os << "\n== value tokens\n";
  tour_tokens(os);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Only a lone --tour starts the tour; next to other arguments it is parsed as an expression.
  if (args.size() == 1 && args[0] == "--tour") {
    tour(std::cout);
    return 0;
  }
  bool ok = true;
  if (!args.empty()) {
    // show() stands left of &&, so later arguments are still shown after one has failed, while ok
    // stays false.
    for (auto const& a : args) ok = show(std::cout, std::cerr, a) && ok;
  } else {
    for (std::string line; std::getline(std::cin, line);)
      ok = show(std::cout, std::cerr, line) && ok;
  }
  return ok ? 0 : 1;
}
