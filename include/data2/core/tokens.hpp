/// Value tokens: the flat text form in which a Value travels through expression
/// text. A token is a string token (an element type name, a unit text) or a
/// numeric token (the written form of one number); a value becomes the list of
/// its type name, its number of dimensions d, the d extents, its N elements in
/// storage order and its unit text, and ValueTokensToValue reads such a list
/// back. as_zel (and operator<<) render one token as expression text: numbers
/// as written, strings quoted.
///
/// @code
///   using namespace data2::core;
///   units2::core::Expr metre(units2::core::ContextGetter(), units2::core::Factors("m"));
///   Value v(ValueData(lang::core::Array<double>(lang::core::ArraySize{1, 1}, {2.5})), metre);
///   std::vector<ValueToken> t = value_to_value_tokens(v);   // 'double', 2, 1, 1, 2.5, 'm'
///   std::string arg = as_zel(t.front());                    // "'double'"
///   boost::optional<Value> back = ValueTokensToValue()(t);  // equal to v
/// @endcode
///
/// Tokens follow the node protocol. The hash of the text is cached in the token
/// (0 = not computed); it never takes part in compare or fingerprint, and
/// equality uses it only to reject unequal texts early.
/// @file
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/family.hpp>
#include <data2/core/hash.hpp>
#include <data2/core/value.hpp>

#include <units2/core/unit.hpp>

#include <boost/optional.hpp>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace data2::core {

namespace detail {
template <class T>
struct Fields;

// The text of a token and the cached hash of that text (0 = not computed).
class DATA2_CORE_API TokenText {
 public:
  TokenText() = default;
  explicit TokenText(std::string text) noexcept : text_(std::move(text)) {}
  TokenText(TokenText const&) = default;
  // The source's text is gone, and its cache must not outlive it.
  TokenText(TokenText&& o) noexcept : text_(std::move(o.text_)), hash_(o.hash_) { o.hash_.reset(); }
  TokenText& operator=(TokenText const&) = default;
  TokenText& operator=(TokenText&& o) noexcept {
    text_ = std::move(o.text_);
    hash_ = o.hash_;
    o.hash_.reset();
    return *this;
  }

  std::string const& text() const noexcept { return text_; }

 private:
  template <class>
  friend struct Fields;
  std::string text_;
  HashCache hash_;
};
}  // namespace detail

/// A plain string: an element type name or a unit text.
class DATA2_CORE_API StringValueToken : public detail::TokenText {
 public:
  using TokenText::TokenText;
};

/// The written form of one number.
class DATA2_CORE_API NumericValueToken : public detail::TokenText {
 public:
  using TokenText::TokenText;
};

/// One token: alternative 0 a string token, 1 a numeric token. Both hold a text
/// and the cached hash of that text.
class DATA2_CORE_API ValueToken
    : public Family<ValueToken, Alternatives<StringValueToken, NumericValueToken>> {
 public:
  /// The index of a string token.
  static constexpr std::uint64_t kString = 0;
  /// The index of a numeric token.
  static constexpr std::uint64_t kNumeric = 1;

  using Family::Family;
  /// An empty string token.
  ValueToken() noexcept : Family(StringValueToken()) {}

  /// Whether id() is kString.
  bool is_string() const noexcept { return id() == kString; }
  /// Whether id() is kNumeric.
  bool is_numeric() const noexcept { return id() == kNumeric; }
  /// The text; "invalid visit" for an index outside the two.
  std::string const& text() const;
};

/// By kind first (string tokens first), then the texts as unsigned bytes, a
/// proper prefix first. 0 equal, 1 less, 2 greater.
DATA2_CORE_API std::uint8_t compare(ValueToken const& a, ValueToken const& b);
/// Same kind, same cached hash, same bytes.
DATA2_CORE_API bool operator==(ValueToken const& a, ValueToken const& b);
/// `!(a == b)`.
inline bool operator!=(ValueToken const& a, ValueToken const& b) { return !(a == b); }
/// combine(content, id), where the content hash is combine(0, range hash of
/// the text's bytes taken as signed 8-bit values); the content hash is cached
/// in the token.
DATA2_CORE_API std::uint64_t hash_value(ValueToken const& t);
/// The id as 8 bytes big-endian, then the text's bytes.
DATA2_CORE_API void incorporate_data(Sink& sink, ValueToken const& t);
/// Forgets the cached hash; nothing else changes.
DATA2_CORE_API void strip_annotation_inplace(ValueToken& t);
/// Same kind and same bytes; no cached hash is consulted.
DATA2_CORE_API bool equal_ignore_annotation(ValueToken const& a, ValueToken const& b);

/// The token as expression text: a numeric token's text unchanged; a string
/// token's text between single quotes, with quotes inside it not doubled.
DATA2_CORE_API std::string as_zel(ValueToken const& t);
/// Writes as_zel(t).
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ValueToken const& t);

/// The token list of a value: element type name, number of dimensions, the
/// extents, the elements in storage order, then the unit text (the factor text
/// of a valid unit, the formatted invalid-unit message otherwise). Doubles are
/// written as "%.17g" writes them in the classic locale ("nan", "inf" with
/// their sign); integers (counts, extents, integer and index elements) as plain
/// decimal digits with a leading "-" when negative; logicals as "1" and "0".
/// None of them depends on the process locale, so the printed text of a
/// concrete value parses and resolves back to an equal value under any locale.
DATA2_CORE_API std::vector<ValueToken> value_to_value_tokens(Value const& v);

/// Reads a token list in the layout value_to_value_tokens writes back into a
/// value. The object is also the unit context against which the unit text is
/// resolved: derive from it and override lookup() to resolve other units.
class DATA2_CORE_API ValueTokensToValue : public units2::core::ContextGetter {
 public:
  /// Resolves units through the built-in table.
  ValueTokensToValue() = default;

  /// The value, or nothing when the tokens do not describe one: the list ends
  /// early, a token has the wrong kind, the type name names no element type, or
  /// the unit names a unit the context does not know. Malformed texts throw:
  /// boost::bad_lexical_cast for a type text or integer text that does not read
  /// completely or is out of range; std::length_error when the extents give
  /// more elements than 64 bits count; errors of the number reader, the unit
  /// library and the value's unit rule pass through. Tokens after the unit
  /// token are ignored. Integer texts are a sign and decimal digits; under a
  /// global locale that groups digits, its grouped form ("1.234.567" under
  /// de_DE) reads as well, so that texts written that way still read.
  boost::optional<Value> operator()(std::vector<ValueToken> const& tokens) const;
};

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::ValueToken);
