// Seeded random texts of the expression language, directed by its grammar:
// every operator token, number form, string and unit text, keyword, matrix,
// dotted reference, argument list and unit binding, with every kind of blank
// between tokens or none, numbers run into dotted operators, and names the
// keyword and number rules cut short. A share of the texts is then damaged
// (a byte or a token deleted, inserted, doubled or swapped, or the text cut
// short), so that they exercise the reader's refusals as well.
//
//   d2test::TextGen gen(7);
//   std::string const t = gen.text();
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace d2test {

class TextGen {
 public:
  explicit TextGen(std::uint32_t seed) : rng_(seed) {}

  std::string text() {
    std::string out;
    blank(out);
    expr(out, 1 + pick(5));
    blank(out);
    if (pick(100) < kDamaged) damage(out);
    return out;
  }

 private:
  static constexpr int kDamaged = 35;  // percent

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }
  template <class T>
  T const& one_of(std::vector<T> const& v) {
    return v[static_cast<std::size_t>(pick(static_cast<int>(v.size())))];
  }

  // Blanks between tokens: mostly none or one space, sometimes any of the
  // six blanks.
  void blank(std::string& out) {
    static std::vector<std::string> const blanks = {" ",    "  ", "\t", "\n",
                                                    "\r\n", "\v", "\f", " \t "};
    int const k = pick(10);
    if (k < 5) return;
    out += k < 9 ? " " : one_of(blanks);
  }
  void token(std::string& out, std::string const& t) {
    out += t;
    blank(out);
  }

  void expr(std::string& out, int depth) {
    if (depth <= 0 || chance(25)) return operand(out, depth);
    switch (pick(6)) {
      case 0:  // a chain of binary operators
      case 1: {
        operand(out, depth - 1);
        for (int i = 1 + (chance(10) ? pick(20) : pick(3)); i > 0; --i) {
          token(out, binary());
          operand(out, depth - 1);
        }
        return;
      }
      case 2:  // prefix operators
        for (int i = 1 + pick(3); i > 0; --i) token(out, one_of(prefixes()));
        return expr(out, depth - 1);
      case 3:  // postfix operators
        operand(out, depth - 1);
        for (int i = 1 + pick(3); i > 0; --i) token(out, one_of(postfixes()));
        return;
      case 4:  // a number run into a dotted operator, blank added by the reader
        out += one_of(std::vector<std::string>{"2", "1", "2.5", "10", "x2", "1e3"});
        out += one_of(std::vector<std::string>{".^", ".*", "./", ".\\", ".'"});
        blank(out);
        return operand(out, depth - 1);
      default:
        token(out, "(");
        expr(out, depth - 1);
        token(out, ")");
        return;
    }
  }

  void operand(std::string& out, int depth) {
    switch (depth <= 0 ? pick(4) : pick(9)) {
      case 0:
        return token(out, number());
      case 1:
        return token(out, name(true));
      case 2:
        return token(out, string());
      case 3:
        return token(out, chance(80) ? "end" : one_of(std::vector<std::string>{"End", "endx"}));
      case 4:
      case 5:
        return reference(out, depth);
      case 6:
        return matrix(out, depth);
      case 7:
        return unit_binding(out, depth);
      default:
        token(out, "(");
        expr(out, depth - 1);
        token(out, ")");
        return;
    }
  }

  static std::vector<std::string> const& prefixes() {
    static std::vector<std::string> const t = {"-", "+", "~"};
    return t;
  }
  static std::vector<std::string> const& postfixes() {
    static std::vector<std::string> const t = {"'", ".'"};
    return t;
  }
  std::string binary() {
    static std::vector<std::string> const good = {
        "^", ".^", "*", ".*", "/",  "./", "\\", ".\\", "+",  "-",  ":",
        "<", "<=", ">", ">=", "==", "~=", "&",  "|",   "&&", "||", ":"};
    static std::vector<std::string> const bad = {"=", "< =", "!=", "& &", "**", "..", "~", "'"};
    return chance(95) ? one_of(good) : one_of(bad);
  }

  std::string number() {
    static std::vector<std::string> const plain = {
        "0",    "1",        "25",       "2.5",  "5.",       ".5",       "1e5",     "1.5E-3",
        "2e+7", "1e",       "1E+",      "nan",  "NaN(ind)", "nan(1.*)", "nan(",    "Inf",
        "inf",  "INFINITY", "infinity", "info", "1.",       "007",      "3.14159", "1e-3"};
    std::string n = one_of(plain);
    if (chance(15)) n = (chance(50) ? "-" : "+") + n;
    return n;
  }

  std::string name(bool first) {
    static std::vector<std::string> const firsts = {"a",      "b",     "x1",   "e",     "E1",
                                                    "End",    "foo_2", "i",    "N",     "Kp",
                                                    "inflow", "nanny", "endx", "x_y_z", "q9"};
    static std::vector<std::string> const later = {"c",  "end",      "inf", "nan",
                                                   "y2", "endpoint", "_x"};
    return first ? one_of(firsts) : one_of(later);
  }

  std::string string() {
    static char const alphabet[] = "ab '.*\\\t\"1^/;,[]{}";
    std::string t = "'";
    for (int i = pick(6); i > 0; --i) {
      char const c = alphabet[pick(sizeof alphabet - 1)];
      t += c;
      if (c == '\'') t += chance(90) ? "'" : "";
    }
    if (chance(97)) t += "'";
    return t;
  }

  void reference(std::string& out, int depth) {
    out += name(true);
    for (int entries = chance(30) ? pick(3) : 0;; --entries) {
      if (chance(40)) arguments(out, depth);
      if (entries <= 0) break;
      out += chance(85) ? "." : " . ";
      out += name(false);
    }
    blank(out);
  }

  void arguments(std::string& out, int depth) {
    if (chance(10)) out += " ";
    token(out, "(");
    for (int i = pick(4); i > 0; --i) {
      if (chance(20))
        token(out, ":");
      else
        expr(out, depth - 1);
      if (i > 1) token(out, ",");
    }
    if (chance(97)) out += ")";
  }

  void matrix(std::string& out, int depth) {
    token(out, "[");
    for (int r = pick(4); r > 0; --r) {
      for (int k = pick(3); k > 0; --k) {
        expr(out, depth - 1);
        if (k > 1) token(out, chance(95) ? "," : " ");
      }
      if (r > 1) token(out, ";");
    }
    token(out, chance(97) ? "]" : "");
  }

  void unit_binding(std::string& out, int depth) {
    static std::vector<std::string> const units = {
        "m",  "m/s", " m/s ", "kg*m^2", "1/s", "s ", "",     "  ", "m/",
        "km", "N*m", "m2.^2", "rad/s",  "mm",  "s'", "kg/m", "%",  "1"};
    token(out, "{");
    expr(out, depth - 1);
    token(out, ",");
    token(out, "'" + one_of(units) + "'");
    token(out, chance(97) ? "}" : "");
  }

  // One change to the text: a byte or a token gone, put in, doubled or moved,
  // or the text cut.
  void damage(std::string& out) {
    static std::vector<std::string> const extra = {
        "(", ")",   "[", "]", "{", "}",    ",",        ";",    "'", "''", ".",  ":",  "+", "-",
        "^", "end", "1", "x", " ", "\xa0", "\xc3\xa9", "\x80", "e", "&&", ".*", "\"", "\t"};
    std::size_t const n = out.size();
    std::size_t const at = n == 0 ? 0 : static_cast<std::size_t>(pick(static_cast<int>(n)));
    switch (pick(6)) {
      case 0:
        if (n) out.erase(at, 1);
        return;
      case 1:
        out.insert(at, one_of(extra));
        return;
      case 2:
        if (n) out.insert(at, out.substr(at, 1 + pick(4)));
        return;
      case 3:
        if (n > 1) std::swap(out[at], out[static_cast<std::size_t>(pick(static_cast<int>(n)))]);
        return;
      case 4:
        out.resize(at);
        return;
      default:
        if (n) out.erase(at, 1 + pick(3));
        return;
    }
  }

  std::mt19937 rng_;
};

}  // namespace d2test
