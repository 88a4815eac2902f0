// Message texts: a small English catalog keyed by (component, key), with the
// arguments substituted for {0}, {1}, ...; and the UTF-8 / UTF-16 conversions
// that rendering needs.

#include <dorn/message.hpp>

#include <cstring>
#include <string_view>

namespace resource_core {
// Arguments are positional: the first one added fills {0} in the catalog text, the next {1}, so
// the order of the calls matters.
void BaseMsgID::addArgument(MsgArgument a) { arguments_.push_back(std::move(a)); }
}  // namespace resource_core

namespace fl::i18n {
namespace {

// Length of the well-formed UTF-8 sequence at p (shortest form, no
// surrogates, at most U+10FFFF), or 0 when it is not one.
std::size_t utf8_sequence(unsigned char const* p, unsigned char const* end,
                          char32_t& code) noexcept {
  // The caller must pass p before end, since the first byte is read unchecked. The value in code
  // is meaningful only when the result is not 0; a failed call may leave it half built.
  unsigned char const b0 = p[0];
  std::size_t n;
  char32_t min;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. 0x80 to 0xBF
  // are continuation bytes, and anything above 0xF4 would exceed U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, min = 0x80, code = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, min = 0x800, code = b0 & 0x0Fu;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, min = 0x10000, code = b0 & 0x07u;
  } else {
    return 0;
  }
  // This must come before the loop, which reads p[1] to p[n - 1] without looking at end.
  if (static_cast<std::size_t>(end - p) < n) return 0;
  // Each continuation byte adds six bits. For E2 82 AC, code goes from 0x2 to 0x82 to 0x20AC.
  for (std::size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (p[i] & 0x3Fu);
  }
  // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below its minimum 0x800, F4
  // 90 80 80 gives 0x110000, and ED A0 80 gives the surrogate 0xD800.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

void append_utf16(std::u16string& out, char const* text, std::size_t size) {
  auto const* p = reinterpret_cast<unsigned char const*>(text);
  auto const* const end = p + size;
  // The byte count is an upper bound: sequences of one to three bytes give one UTF-16 unit, and
  // four bytes give two.
  out.reserve(out.size() + size);
  while (p != end) {
    if (*p < 0x80) {
      out.push_back(static_cast<char16_t>(*p++));
      continue;
    }
    char32_t code;
    if (std::size_t n = utf8_sequence(p, end, code)) {
      // Code points beyond 16 bits need a surrogate pair. U+1F600 less 0x10000 is 0xF600, whose
      // upper ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
      if (code >= 0x10000) {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
      } else {
        out.push_back(static_cast<char16_t>(code));
      }
      p += n;
    } else {
      // Only one byte is consumed, so decoding resumes right after it and a valid character behind
      // a broken one survives: E9 61 becomes U+00E9 and 'a'.
      out.push_back(static_cast<char16_t>(*p++));  // not UTF-8: keep the byte's value
    }
  }
}

}  // namespace

std::u16string to_ustring(char const* text) {
  std::u16string out;
  // A null pointer gives the empty string.
  if (text != nullptr) append_utf16(out, text, std::strlen(text));
  return out;
}

std::u16string to_ustring(std::string const& text) {
  std::u16string out;
  // The size is passed on, so zero bytes inside the text are kept, whereas the pointer form stops
  // at the first one.
  append_utf16(out, text.data(), text.size());
  return out;
}

}  // namespace fl::i18n

namespace dorn {
namespace {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
void append_utf8(std::string& out, std::u16string const& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // The bound is tested before text[i + 1] is read, so a high surrogate at the very end falls
    // through to the replacement below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The increment consumes the low half as well. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    // The value decides the length, one to four bytes, with six bits in each byte after the first:
    // U+20AC becomes E2 82 AC.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

void append_ascii(std::string& out, std::string_view s) { out.append(s); }
// Each char is converted on its own, without decoding, so this suits ASCII only; argument text
// goes through to_ustring instead.
void append_ascii(std::u16string& out, std::string_view s) { out.append(s.begin(), s.end()); }

// Byte strings are copied unchanged, and only UTF-16 arguments are converted. The last branch
// assumes the third alternative, so a type added to MsgArgument needs its own branch here and in
// the overload below.
void append_argument(std::string& out, resource_core::MsgArgument const& a) {
  if (auto const* i = std::get_if<std::int64_t>(&a))
    out += std::to_string(*i);
  else if (auto const* s = std::get_if<std::string>(&a))
    out += *s;
  else
    append_utf8(out, std::get<std::u16string>(a));
}

void append_argument(std::u16string& out, resource_core::MsgArgument const& a) {
  if (auto const* i = std::get_if<std::int64_t>(&a))
    append_ascii(out, std::to_string(*i));
  else if (auto const* s = std::get_if<std::string>(&a))
    out += fl::i18n::to_ustring(*s);
  else
    out += std::get<std::u16string>(a);
}

// The views point at string literals, which live as long as the program.
struct Entry {
  std::string_view component;
  std::string_view key;
  std::string_view text;
};

constexpr std::string_view kExpr = "tarvon:common:data2:core:expr";
constexpr std::string_view kTypes = "tarvon:common:data2:core:types";
constexpr std::string_view kValue = "tarvon:common:data2:core:value";
constexpr std::string_view kRef = "tarvon:common:data2:core:ref";

// The key alone does not identify an entry: "InvalidUnit" appears under two components with
// different texts. The first match wins, so a repeated pair further down would never be used.
constexpr Entry kCatalog[] = {
    {kExpr, "SyntaxError", "Syntax error in the expression '{0}'."},
    {kExpr, "InvalidNumberOfOperands",
     "The operator '{0}' takes {1} operand(s), but {2} were given."},
    // The argument is the unit library's own message for the unit, which names
    // the unit and the reason; wrapping it in a second sentence would repeat it.
    {kTypes, "InvalidUnit", "{0}"},
    {kTypes, "InvalidTypeForUnit", "A value of type '{0}' cannot have the unit '{1}'."},
    {kValue, "InvalidUnitedIndex", "An index value must not have a unit."},
    {kValue, "InvalidIndexValue", "Index values must be positive whole numbers."},
    {kValue, "InvalidLinearAffineSpecification",
     "The conversion mode '{0}' is not valid; use 'linear' or 'affine'."},
    {kValue, "NotALiteral",
     "'{0}' is not a literal value: only numbers, signed numbers, matrices of them and one "
     "unit binding around them are."},
    {kValue, "RaggedMatrixLiteral",
     "The rows of the matrix '{0}' differ in length: row {1} has {2} element(s), row 1 has {3}."},
    {kRef, "InvalidEmptyIndexing", "Indexing needs at least one subscript."},
    {kRef, "IndexExceedsMatrixDimensions", "The index exceeds the dimensions of the array."},
    {kRef, "IndexedArrayCannotBeResized",
     "The array cannot be resized by an index beyond its folded trailing dimensions."},
    {kRef, "IndexedMatrixCannotBeResized",
     "A linear index can grow only a vector, not a matrix or a higher-dimensional array."},
    {kRef, "ColonIndexAssignElementCountMismatch",
     "The assigned value must have as many elements as the array, or exactly one."},
    {kRef, "IndexAssignElementCountMismatch",
     "The assigned value must have as many elements as the index, or exactly one."},
    {kRef, "SubsassignDimMismatch",
     "The size of the assigned value does not match the size of the indexed selection."},
    {"dorn:strings", "InvalidIdentifier", "'{0}' is not a valid identifier."},
    {"dorn:strings", "InvalidNumberString", "'{0}' is not a valid number literal."},
    {"dorn:strings", "IdPathTooShort",
     "The identifier path needs at least {0} identifier(s), but has {1}."},
    {"dorn:numeric", "InvalidNumberText", "'{0}' is not a number."},
    {"units2:core", "UndefinedUnit", "The unit '{0}' is not defined."},
    {"units2:core", "UnitSyntaxError", "Syntax error in the unit '{0}': {1}."},
    {"units2:core", "IncompatibleUnits", "The unit '{0}' cannot be converted to '{1}'."},
    {"units2:core", "InvalidUnit", "The unit '{0}' is not valid: {1}."},
    {"lang:core", "InvalidExpressions1", "At least one operand is needed."},
    {"lang:core", "InvalidExpressionsN", "Exactly {0} operand(s) are needed, but {1} were given."},
    {"lang:core", "InvalidOpArity", "The operator '{0}' cannot take {1} operand(s)."},
};

std::string_view const* find_text(resource_core::BaseMsgID const& id) noexcept {
  for (auto const& e : kCatalog)
    if (e.key == id.key() && e.component == id.component()) return &e.text;
  return nullptr;
}

// One template serves both encodings; the overloads of append_ascii and append_argument do the
// conversion that Out needs.
template <class Out>
void format(resource_core::BaseMsgID const& id, Out& out) {
  // Earlier contents of the caller's string are dropped, not appended to.
  out.clear();
  auto const& args = id.arguments();
  std::string_view const* text = find_text(id);
  if (text == nullptr) {
    // Unknown message: still say everything it carries.
    append_ascii(out, id.component());
    append_ascii(out, ":");
    append_ascii(out, id.key());
    append_ascii(out, "(");
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i != 0) append_ascii(out, ", ");
      append_argument(out, args[i]);
    }
    append_ascii(out, ")");
    return;
  }
  std::string_view t = *text;
  // The step is taken in the body, because a placeholder skips to just past its closing brace
  // while other characters advance by one.
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] == '{') {
      std::size_t const close = t.find('}', i);
      std::size_t n = 0;
      // At least one character must stand between the braces, so "{}" is not a placeholder.
      bool number = close != std::string_view::npos && close > i + 1;
      for (std::size_t j = i + 1; number && j < close; ++j) {
        if (t[j] < '0' || t[j] > '9') number = false;
        n = n * 10 + static_cast<std::size_t>(t[j] - '0');
      }
      // An index without an argument is copied literally: "{2}" stays "{2}" when two arguments
      // were given. Substituted text is not scanned again, so braces inside an argument stay as
      // they are.
      if (number && n < args.size()) {
        append_argument(out, args[n]);
        i = close + 1;
        continue;
      }
    }
    out.push_back(static_cast<typename Out::value_type>(t[i]));
    ++i;
  }
}

}  // namespace

void Message::formattedMessage_(std::string& out) const { format(id_, out); }
void Message::formattedMessage_(std::u16string& out) const { format(id_, out); }

// The text is rendered once, here, so that what() only returns a pointer and can be noexcept.
MessageException::MessageException(Message message) {
  // what() is a C string: a zero byte from an argument would cut off the key.
  std::string what;
  for (char c : message.formatted()) {
    if (c == '\0')
      what += "\\0";
    else
      what += c;
  }
  what += " [";
  what += message.id().component();
  what += ':';
  what += message.id().key();
  what += ']';
  // The message is moved last, since the suffix above still reads its component and key. Copies of
  // the exception share this state, so the pointer from what() stays valid while one of them holds
  // it.
  state_ = std::make_shared<State const>(State{std::move(message), std::move(what)});
}

char const* MessageException::what() const noexcept { return state_->what.c_str(); }

}  // namespace dorn
