// Writes, as JSON on standard output, what the C++ library says about a table
// of inputs, for the Python tests to compare with what the module says: for
// each expression text its canonical text, hash and fingerprint, or the
// syntax error's message; for each value its fingerprint and rendered tokens;
// and the texts of the messages that carry no arguments.
#include <data2/core/messages.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>
#include <data2/core/tokens.hpp>
#include <data2/core/value.hpp>

#include <dorn/message.hpp>
#include <lang/core/array.hpp>
#include <units2/core/unit.hpp>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace data2::core;
namespace lc = lang::core;

// Accepted texts: those of the parser's and printer's tests.
std::vector<std::string> const kAccepted = {
    // literals and keywords
    "5", "5.", "5.25", ".5", "1e5", "1.5E-3", "2e+7", "Inf", "nan", "INFINITY", "nan(ind)",
    "NaN(1+2)", "'it''s'", "''", "''''", "'a\tb\\n c'", "end", "End", "e", "E1", "x_1", "x.end",
    "x.endpoint", "x.inf", "'caf\xc3\xa9'",
    // containers
    "[1, 2; 3, 4]", "[]", "[ ]", "[1;]", "[;]", "[1;;2]", "[[1]]", "x()", "x", "x(:, end)",
    "x(1:end)", "a.b(2).c", "a . b", "f (1)", "f(g(h))", "{1, 'm'}", "{x + 1, 'm/s'}",
    "{1, ' m/s '}", "{1,'\tm'}", "((a))", "a.b(1, :) + 2",
    // operators
    "2.^x", "2.5.*x", "1./t", "1.\\t", "1.'", "a.*b", "a.'", "'a1.*b'", "'x1.'", "'1.''a'",
    "nan(1.*)", "x2.'", "-2^2", "2^-2", "2^+1", "2^-inf", "a^b^c", "-a*b", "a*-b", "a - -b", "-1",
    "+1", "-~a", "~-+a", "a'.'", "a''", "a ' ", "-a'", "a^b'", "a'^b", "a - b - c", "a + b * c",
    "a \\ b ./ c .\\ d / e", "1:2:10", "a:b", "a:b:c:d", "a:b:c:d:e", "(1:2):10", "(a:b:c):d:e",
    "a+1:b", "a < b", "a <= b", "a >= b", "a > b", "a == b", "a ~= b", "~a == b", "a & b", "a | b",
    "a && b", "a || b", "a&&b||c&d|e", "a < b == c", "a:b < c",
    // blanks
    " \t\n\v\f\ra\t+\n1\r\n\t ", "a \n", "x\v(\f1\r)",
    // printed forms
    "(a + b) * c", "a * (b + c)", "a - (b - c)", "a^(b^c)", "-a^b", "(-a)^b", "a^(-b)", "a + -b",
    "(a + b)'", "~(a == b)", "(a:b):c", "(a:b):c:d", "a && b || c", "a && (b || c)", "a.b(1, :).c",
    "[1, 2; 3]", "f(a + b)", "f()", "quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm')"};

// Each of these must make parse_expr throw; main stops with status 1 at the first that does not.
// The entry with \xa0 is split into two literals because a hex escape takes every hex digit that
// follows, and \xa01 would be read as one escape too large for a char.
std::vector<std::string> const kRejected = {"",
                                            "   ",
                                            "1 2",
                                            "[1 2]",
                                            "x(,1)",
                                            "'abc",
                                            "{1, ''}",
                                            "{1, '  '}",
                                            "{1 'm'}",
                                            "{1, 'm'",
                                            "info",
                                            "Nancy",
                                            "endpoint",
                                            "end.x",
                                            "nan(",
                                            "2^-x",
                                            "a < = b",
                                            "a = b",
                                            "a ~ = b",
                                            "a & & b",
                                            "1e",
                                            "(",
                                            ")",
                                            "(a",
                                            "a)",
                                            "[1,]",
                                            "[1",
                                            "x(1",
                                            "x(:+1)",
                                            "a..b",
                                            "a.",
                                            ".",
                                            "a +",
                                            "+",
                                            "a ^ ~b",
                                            "a.1",
                                            "1.b",
                                            "a'b'",
                                            "[1, 2;; 3",
                                            "{, 'm'}",
                                            "a b",
                                            "x.(1)",
                                            "2.^ ",
                                            "(1.*",
                                            "\xa0"
                                            "1",
                                            "a\xc3\xa9"};

// Keys whose messages carry no arguments.
std::vector<std::pair<char const*, char const*>> const kMessages = {
    {tarvon::common::data2::core::kRefComponent, "InvalidEmptyIndexing"},
    {tarvon::common::data2::core::kRefComponent, "IndexExceedsMatrixDimensions"},
    {tarvon::common::data2::core::kRefComponent, "IndexedArrayCannotBeResized"},
    {tarvon::common::data2::core::kRefComponent, "IndexedMatrixCannotBeResized"},
    {tarvon::common::data2::core::kRefComponent, "ColonIndexAssignElementCountMismatch"},
    {tarvon::common::data2::core::kRefComponent, "IndexAssignElementCountMismatch"},
    {tarvon::common::data2::core::kRefComponent, "SubsassignDimMismatch"},
    {tarvon::common::data2::core::kValueComponent, "InvalidIndexValue"},
    {tarvon::common::data2::core::kValueComponent, "InvalidUnitedIndex"},
};

// Length of the well-formed UTF-8 sequence at i, or 0.
std::size_t utf8_length(std::string const& s, std::size_t i) {
  // Unsigned, since bytes from 0x80 up are negative where char is signed and would fail the range
  // tests.
  auto const b = static_cast<unsigned char>(s[i]);
  // The lead byte sets the length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. Continuation bytes
  // and 0xC0 and 0xC1 give 0. Bytes from 0xF5 up fall into the branch for 3 and are thrown out on
  // the next line.
  std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
  // The size test catches a sequence cut off by the end of the string, so the loop below never
  // reads past it.
  if (b >= 0xF5 || n == 0 || i + n > s.size()) return 0;
  // Each following byte must have the bit form 10xxxxxx. For C3 A9 the second byte masks to 0x80,
  // and the length is 2.
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

// A JSON string of the bytes: UTF-8 as it is, every other byte as the lone
// surrogate that Python's surrogateescape decodes it to.
std::string json(std::string const& s) {
  std::string out = "\"";
  // Room for a backslash, the letter u, four hex digits and the closing zero, seven chars in all.
  char buf[8];
  // The loop header has no increment: each branch moves i by the number of bytes it used, which is
  // more than one only for UTF-8 sequences.
  for (std::size_t i = 0; i < s.size();) {
    auto const c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (std::size_t n = utf8_length(s, i)) {
      out.append(s, i, n);
      i += n;
    } else {
      std::snprintf(buf, sizeof buf, "\\u%04x", 0xDC00 + c);
      out += buf;
      ++i;
    }
  }
  return out + "\"";
}

// Two lowercase digits for each byte, high half first: 0xAF gives af. The loop variable is
// unsigned so that the shift cannot yield a negative index.
std::string hex(std::string const& bytes) {
  static char const digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Collects the sink's pieces just as the module's fingerprint functions do, so the two results can
// be compared byte for byte. The argument's type selects the incorporate_data overload, which lets
// one template serve expressions and values.
template <class T>
std::string fingerprint(T const& x) {
  std::string out;
  Sink sink = [&out](char const* p, unsigned long n) { out.append(p, n); };
  incorporate_data(sink, x);
  return out;
}

// Has no special case for the empty text, unlike the module's unit_of. Dimensionless cases leave
// the unit out and take the default of make.
units2::core::Expr unit(char const* text) {
  return units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors(text));
}

// One row of the value table; the name labels it in the output.
struct ValueCase {
  char const* name;
  Value value;
  // Repeats the numbers given to make, so that main can print them as doubles without knowing the
  // element type. The two lists must stay equal, since nothing compares them.
  std::vector<double> elements;  // in the library's linear order
};

// Builds a value of element type T from doubles in storage order. The caller must pass exactly as
// many elements as dims ask for: the loop is bounded by the list and not by the array, so a longer
// list would write past the end. An empty list writes nothing, which suits the 0x3 case.
template <class T>
Value make(std::initializer_list<unsigned long> dims, std::vector<double> const& elements,
           units2::core::Expr const& u = units2::core::Expr()) {
  lc::Array<T> a{lc::ArraySize(dims)};
  for (std::size_t i = 0; i < elements.size(); ++i) a.x()[i] = static_cast<T>(elements[i]);
  return Value(ValueData(a), u);
}

}  // namespace

// Gathers the whole document in memory and prints it only at the end, so a run that fails writes
// nothing to standard output and leaves no half-written JSON. Status 1 means that a text meant to
// be rejected was accepted.
int main() {
  std::ostringstream os;
  os << "{\n\"accepted\": [";
  // The separator starts as a bare newline and gains its comma after the first entry, because JSON
  // permits no trailing comma.
  char const* sep = "\n";
  for (auto const& text : kAccepted) {
    // Not guarded: if one of these texts fails to parse, the exception leaves main and the program
    // ends without output.
    Expr const e = parse_expr(text);
    // The hash is written as a bare number, which Python's json module reads as an exact int
    // whatever its size.
    os << sep << "{\"text\": " << json(text) << ", \"canonical\": " << json(to_string(e))
       << ", \"hash\": " << hash_value(e) << ", \"fingerprint\": \"" << hex(fingerprint(e))
       << "\"}";
    sep = ",\n";
  }
  os << "],\n\"rejected\": [";
  sep = "\n";
  for (auto const& text : kRejected) {
    try {
      parse_expr(text);
      // Goes to standard error, apart from the JSON that the tests read.
      std::cerr << "accepted: " << text << "\n";
      return 1;
    } catch (dorn::MessageException const& e) {
      // The key is stored beside the formatted text, so a test can compare the kind of error as
      // well as its wording.
      os << sep << "{\"text\": " << json(text) << ", \"key\": " << json(e.key())
         << ", \"message\": " << json(e.message().formatted()) << "}";
    }
    sep = ",\n";
  }
  os << "],\n\"values\": [";
  // Covers each element type once or more, along with a negative zero, three dimensions, an array
  // without elements, and an affine unit.
  std::vector<ValueCase> const values = {
      {"double row in m", make<double>({1, 3}, {1, 2.5, -0.0}, unit("m")), {1, 2.5, -0.0}},
      {"double 2x3", make<double>({2, 3}, {1, 2, 3, 4, 5, 6}), {1, 2, 3, 4, 5, 6}},
      {"integer 3x2", make<int>({3, 2}, {1, -2, 3, -4, 5, -6}), {1, -2, 3, -4, 5, -6}},
      {"index column", make<unsigned long>({3, 1}, {7, 8, 9}), {7, 8, 9}},
      {"logical 2x2x2", make<bool>({2, 2, 2}, {1, 0, 0, 1, 1, 1, 0, 0}), {1, 0, 0, 1, 1, 1, 0, 0}},
      {"empty double 0x3", make<double>({0, 3}, {}), {}},
      {"degC scalar", make<double>({1, 1}, {21.5}, unit("degC")), {21.5}},
  };
  sep = "\n";
  for (auto const& c : values) {
    std::ostringstream type, dims, elements, tokens;
    type << c.value.data().id();
    char const* comma = "";
    for (unsigned long extent : c.value.data().size()) {
      dims << comma << extent;
      comma = ", ";
    }
    comma = "";
    // std::to_string writes six decimals, 2.5 as 2.500000, so a table value with more decimals
    // than that would be rounded here.
    for (double x : c.elements) {
      elements << comma << std::to_string(x);  // keeps the sign of -0.0
      comma = ", ";
    }
    comma = "";
    // Rendered by as_zel, the function behind str() of a Token in the module, so the strings can
    // be compared directly.
    for (auto const& t : value_to_value_tokens(c.value)) {
      tokens << comma << json(as_zel(t));
      comma = ", ";
    }
    os << sep << "{\"name\": " << json(c.name) << ", \"type\": " << json(type.str())
       << ", \"size\": [" << dims.str() << "], \"elements\": [" << elements.str()
       << "], \"unit\": " << json(unit_text_bytes(c.value.unit()))
       << ", \"hash\": " << hash_value(c.value) << ", \"fingerprint\": \""
       << hex(fingerprint(c.value)) << "\", \"tokens\": [" << tokens.str() << "]}";
    sep = ",\n";
  }
  os << "],\n\"messages\": {";
  sep = "\n";
  // The key alone names the JSON entry, without its component, so a key must not appear twice in
  // the table, even under different components.
  for (auto const& [component, key] : kMessages) {
    dorn::Message const m(tarvon::common::data2::core::MsgID(component, key));
    os << sep << json(key) << ": " << json(m.formatted());
    sep = ",\n";
  }
  os << "}\n}\n";
  std::cout << os.str();
  return 0;
}
