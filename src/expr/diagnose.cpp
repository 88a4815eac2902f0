// Syntax problems in words: the line and column of the place the reader
// noted, the token found there, what it tried there, and the hint for a
// trap of the grammar.
#include <data2/core/diagnose.hpp>
#include <data2/core/parser.hpp>

#include "expr/diagnosis.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace data2::core {
namespace detail {
namespace {

constexpr std::size_t kFoundBytes = 32;

bool is_word_byte(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The length of the UTF-8 sequence at the start of rest, or 1 for a byte
// that does not begin a well-formed one, so that a token never splits a
// character and never swallows a stray byte's neighbours.
std::size_t utf8_length(std::string_view rest) noexcept {
  auto const lead = static_cast<unsigned char>(rest[0]);
  std::size_t const n = lead >= 0xf0 && lead < 0xf5 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 1;
  if (n == 1 || lead >= 0xf5 || rest.size() < n) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(rest[i]) & 0xc0) != 0x80) return 1;
  return n;
}

// The token that starts at `at`: a run of letters, digits and '_' (with the
// dot of a number's fraction), a two-byte operator, one character, or
// nothing at the end; at most kFoundBytes of it.
std::string token_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return {};
  std::string_view const rest = text.substr(at);
  std::size_t n = 0;
  auto const dot_of_number = [&](std::size_t i) {
    return rest[i] == '.' && i + 1 < rest.size() && is_digit(rest[i + 1]) &&
           (i == 0 || is_digit(rest[i - 1]));
  };
  while (n < rest.size() && (is_word_byte(rest[n]) || dot_of_number(n))) ++n;
  if (n == 0) {
    static constexpr std::array<std::string_view, 13> pairs = {
        "==", "~=", "<=", ">=", "&&", "||", ".*", "./", ".\\", ".^", ".'", "!=", "**"};
    n = utf8_length(rest);
    for (std::string_view p : pairs)
      if (rest.substr(0, 2) == p) n = 2;
  }
  return std::string(rest.substr(0, std::min(n, kFoundBytes)));
}

// What was expected, in the order users read it; the weak expectations only
// when nothing else was expected.
std::string expectation_words(std::uint32_t bits) {
  static constexpr std::pair<std::uint32_t, char const*> words[] = {
      {kOperand, "an operand"},
      {kName, "a name after '.'"},
      {kElementComma, "',' between matrix elements"},
      {kArgumentComma, "','"},
      {kUnitComma, "',' and a unit text"},
      {kUnitQuote, "a unit text in single quotes"},
      {kUnitText, "a unit text"},
      {kClosingQuote, "a closing quote"},
      {kCloseParen, "')'"},
      {kCloseBracket, "']'"},
      {kCloseBrace, "'}'"},
      {kOperator, "an operator"},
      {kEnd, "the end of the text"},
  };
  if ((bits & ~kWeakExpectations) != 0) bits &= ~kWeakExpectations;
  std::vector<char const*> parts;
  for (auto const& [bit, text] : words)
    if ((bits & bit) != 0) parts.push_back(text);
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += i + 1 == parts.size() ? " or " : ", ";
    out += parts[i];
  }
  return out;
}

// The trap a diagnosis shows, if any: what the reader took for the text,
// then what the user most likely meant.
std::string hint_for(std::string_view text, Diagnosis const& d, std::string const& found) {
  if (d.cut_at == d.furthest && d.cut_begin < d.cut_at) {
    std::size_t end = d.cut_at;
    while (end < text.size() && is_word_byte(text[end])) ++end;
    std::string const word(text.substr(d.cut_begin, end - d.cut_begin));
    std::string const taken(text.substr(d.cut_begin, d.cut_at - d.cut_begin));
    std::string const rest(text.substr(d.cut_at, end - d.cut_at));
    if (d.cut_keyword)
      return "'" + word + "' reads as the keyword " + taken + " followed by " + rest +
             ": a name cannot start with 'end'";
    return "'" + word + "' reads as the number " + taken + " followed by " + rest +
           ": a name cannot start with 'inf' or 'nan', in any letter case";
  }
  if ((d.traps & kBlankBetweenElements) != 0)
    return "matrix elements are separated by ','; write [1, 2]";
  if ((d.traps & kPrefixAfterPower) != 0)
    return "the operand after '^' or '.^' cannot start with a prefix operator; write 2^(-x)";
  if (found == "!=") return "'not equal' is written '~='";
  if (found == "!") return "'not' is written '~'";
  if (found == "\"") return "strings are written in single quotes: 'text'";
  if ((d.expected & kEnd) != 0 && (found == ")" || found == "]" || found == "}"))
    return "no bracket is open for '" + found + "' to close";
  return {};
}

// A found token as a message shows it: quoted, with quotes and bytes that
// are not printable named instead.
std::string shown(std::string const& found) {
  if (found == "'") return "a single quote";
  if (found == "\"") return "a double quote";
  auto const byte = static_cast<unsigned char>(found[0]);
  if (byte < 0x20 || byte == 0x7f || (byte >= 0x80 && utf8_length(found) == 1)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "the byte 0x%02x", byte);
    return buf;
  }
  return "'" + found + "'";
}

}  // namespace

SyntaxProblem describe(std::string_view text, Diagnosis const& d) {
  SyntaxProblem p;
  // Every failure notes a place; should one ever not, the end is honest.
  p.offset = std::min(d.furthest, text.size());
  std::string_view const before = text.substr(0, p.offset);
  p.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t const line_start = before.rfind('\n') + 1;  // npos + 1 is 0
  p.column = p.offset - line_start + 1;
  p.found = token_at(text, p.offset);
  p.too_deep = d.too_deep;
  if (d.too_deep) {
    p.expected = "at most " + std::to_string(max_parse_depth) + " nested brackets";
    return p;
  }
  p.expected = expectation_words(d.expected);
  if (p.expected.empty()) p.expected = "an operand";
  p.hint = hint_for(text, d, p.found);
  return p;
}

}  // namespace detail

std::string SyntaxProblem::message() const {
  if (too_deep)
    return "brackets nest deeper than " + std::to_string(max_parse_depth) + " levels here";
  std::string text = "expected " + expected;
  text += found.empty() ? " at the end of the text" : ", found " + detail::shown(found);
  if (!hint.empty()) text += " (" + hint + ")";
  return text;
}

}  // namespace data2::core
