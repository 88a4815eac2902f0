// Token lists back into values.
#include <data2/core/tokens.hpp>

#include <dorn/numeric.hpp>
#include <lang/core/array.hpp>
#include <lang/core/type.hpp>

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace data2::core {

namespace {

namespace lt = lang::core::type;

// The tokens do not describe a value. Raised where the reading stops and
// caught by the call operator, which turns it into the empty result.
class FailedToConvert : public std::logic_error {
 public:
  FailedToConvert() : std::logic_error("ValueTokensToValue::failed.") {}
};

// Reads the list front to back and never past its end.
class Cursor {
 public:
  explicit Cursor(std::vector<ValueToken> const& tokens)
      : p_(tokens.data()), end_(tokens.data() + tokens.size()) {}

  std::size_t left() const noexcept { return static_cast<std::size_t>(end_ - p_); }

  // The text of the next token, which must exist and be of the given kind.
  std::string const& take(std::uint64_t kind) {
    if (p_ == end_ || p_->id() != kind) throw FailedToConvert();
    return (p_++)->text();
  }
  std::string const& number() { return take(ValueToken::kNumeric); }
  std::string const& string() { return take(ValueToken::kString); }

 private:
  ValueToken const* p_;
  ValueToken const* end_;
};

// Sign and digits only, the whole text, within the type's range, as Boost's
// lexical conversion reads them. Under a global locale that groups digits its
// separators are also taken where its grouping puts them ("1.234.567" under
// de_DE): integer tokens were once written that way, and those texts must
// still read. The classic digits the writer gives read under every locale.
template <class I>
I integer(std::string const& text) {
  return boost::lexical_cast<I>(text.data(), text.size());
}

template <class T>
T element(std::string const& text) {
  if constexpr (std::is_same_v<T, bool>) {
    return integer<int>(text) != 0;
  } else if constexpr (std::is_same_v<T, double>) {
    return dorn_string_to_double(std::string_view(text));
  } else {
    return integer<T>(text);
  }
}

// A list that promises more tokens than it holds is still read in order up
// to its end, so that a malformed text there raises as it would in a complete
// list; then the reading fails without having allocated for the promise.
template <class T>
[[noreturn]] void read_rest_and_fail(Cursor& c) {
  while (c.left() != 0) (void)element<T>(c.number());
  throw FailedToConvert();
}

// Refuses extents whose product does not fit in 64 bits: the array must never
// be built with a wrapped, small element count. The message names the
// extents, the first few of a long list.
void check_element_count(std::vector<unsigned long> const& dims) {
  if (std::find(dims.begin(), dims.end(), 0UL) != dims.end()) return;
  unsigned long n = 1;
  for (unsigned long d : dims) {
    if (!__builtin_mul_overflow(n, d, &n)) continue;
    constexpr std::size_t kShown = 8;
    std::string text = "ValueTokensToValue: the extents ";
    for (std::size_t i = 0; i < dims.size() && i < kShown; ++i) {
      if (i) text += ", ";
      text += std::to_string(dims[i]);
    }
    if (dims.size() > kShown) text += ", ...";
    text += " give more elements than 64 bits can count";
    throw std::length_error(text);
  }
}

template <class T>
ValueData read_elements(Cursor& c, lang::core::ArraySize const& size) {
  unsigned long const n = size.numElements();
  if (n > c.left()) read_rest_and_fail<T>(c);
  lang::core::Array<T> array(size);
  T* out = n ? array.x() : nullptr;
  for (unsigned long i = 0; i < n; ++i) out[i] = element<T>(c.number());
  return ValueData(std::move(array));
}

}  // namespace

boost::optional<Value> ValueTokensToValue::operator()(std::vector<ValueToken> const& tokens) const {
  try {
    Cursor c(tokens);

    auto const id = boost::lexical_cast<lt::Id>(c.string());
    if (id == lt::NONE) throw FailedToConvert();

    auto const count = integer<unsigned long>(c.number());
    if (count > c.left()) read_rest_and_fail<unsigned long>(c);
    std::vector<unsigned long> dims(count);
    for (unsigned long& d : dims) d = integer<unsigned long>(c.number());
    check_element_count(dims);
    lang::core::ArraySize const size(dims.data(), dims.size());

    ValueData data = [&] {
      switch (id) {
        case lt::LOGICAL:
          return read_elements<bool>(c, size);
        case lt::INTEGER:
          return read_elements<int>(c, size);
        case lt::INDEX:
          return read_elements<unsigned long>(c, size);
        case lt::DOUBLE:
          return read_elements<double>(c, size);
        default:
          throw std::logic_error("bad visit");
      }
    }();

    std::string const& text = c.string();
    boost::optional<units2::core::Expr> unit;
    try {
      unit.emplace(*this, units2::core::Factors(text));
    } catch (units2::core::UndefinedUnit const&) {
      throw FailedToConvert();
    }
    return Value(data, *unit);
  } catch (FailedToConvert const&) {
    return boost::none;
  }
}

}  // namespace data2::core
