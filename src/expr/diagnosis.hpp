// What the expression reader notes while it reads text again to locate a
// syntax error: the furthest place where a token it tried was not there, the
// kinds of token it tried there, and the traps it fell into on the way. The
// reader holds a null pointer to one of these in ordinary parsing.
#pragma once

#include <data2/core/diagnose.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace data2::core::detail {

// The tokens a rule may miss, each a bit; described to users in this order.
enum Expected : std::uint32_t {
  kOperand = 1u << 0,
  kName = 1u << 1,           // after a "." of a variable reference
  kElementComma = 1u << 2,   // between the elements of a matrix row
  kArgumentComma = 1u << 3,  // between the arguments of a call
  kUnitComma = 1u << 4,      // between the expression and the unit text of a binding
  kUnitQuote = 1u << 5,      // the quote that opens a unit text
  kUnitText = 1u << 6,       // the first byte of a unit text
  kClosingQuote = 1u << 7,   // of a string or a unit text
  kCloseParen = 1u << 8,
  kCloseBracket = 1u << 9,
  kCloseBrace = 1u << 10,
  // Always possible after a complete operand, so shown only when nothing
  // else was expected at the place.
  kOperator = 1u << 11,
  kEnd = 1u << 12,  // of the text
};
inline constexpr std::uint32_t kWeakExpectations = kOperator | kEnd;

// Traps noted at a place, each a bit.
enum Trap : std::uint32_t {
  kBlankBetweenElements = 1u << 0,  // "[1 2]": an operand where ',' was due
  kPrefixAfterPower = 1u << 1,      // "2^-x": a prefix operator as the right operand of "^"
  kCutName = 1u << 2,               // "endx": a keyword or number took a name's first letters
};

struct Diagnosis {
  static constexpr std::size_t kNowhere = ~std::size_t{0};

  std::size_t furthest = kNowhere;
  std::uint32_t expected = 0;  // bits of Expected at furthest
  std::uint32_t traps = 0;     // bits of Trap at furthest
  // The keyword or number that ended right before a letter, digit or '_',
  // the furthest one read: [cut_begin, cut_at).
  std::size_t cut_begin = kNowhere;
  std::size_t cut_at = kNowhere;
  bool cut_keyword = false;  // the keyword "end"; otherwise a number nan or inf
  bool too_deep = false;     // then furthest is the bracket past the limit

  // A token of the kinds in what was tried at offset at and not found.
  void expect(std::size_t at, std::uint32_t what) noexcept {
    if (furthest == kNowhere || at > furthest) {
      furthest = at;
      expected = what;
      traps = 0;
    } else if (at == furthest) {
      expected |= what;
    }
  }
  void trap(std::size_t at, std::uint32_t which) noexcept {
    if (at == furthest) traps |= which;
  }
  void cut(std::size_t begin, std::size_t at, bool keyword) noexcept {
    if (cut_at == kNowhere || at >= cut_at) {
      cut_begin = begin;
      cut_at = at;
      cut_keyword = keyword;
    }
  }
  void nested_too_deep(std::size_t at) noexcept {
    too_deep = true;
    furthest = at;
    expected = 0;
    traps = 0;
  }
};

// The problem a finished diagnosis describes, in the words of SyntaxProblem.
SyntaxProblem describe(std::string_view text, Diagnosis const& d);

}  // namespace data2::core::detail
