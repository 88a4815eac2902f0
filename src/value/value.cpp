/*
 * Builds values, which are typed arrays with a unit, and their types, and gives both equality,
 * ordering, hashing, fingerprints, text and index conversion. ValueData holds the array alone, and
 * its functions visit the element type. The Value functions call the ValueData ones and then add
 * the unit, so data decides first and the unit second. The constructors of Value and Type lead to
 * a check_ that applies one shared unit rule before a record is made. Index conversion has two
 * paths, one for logical masks and one for numbers, and the number path tries a fast loop for
 * doubles before the exact one.
 */
#include <data2/core/messages.hpp>
#include <data2/core/value.hpp>

#include <dorn/numeric.hpp>

#include "core/teardown.hpp"
#include "index_values.hpp"
#include "value_fields.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <ostream>

namespace data2::core {

namespace lc = lang::core;
namespace msg = tarvon::common::data2::core;

namespace {

// Tells array alternatives of a Constant from the others when ValueData is built from one.
template <class T>
inline constexpr bool is_array_v = false;
template <class T>
inline constexpr bool is_array_v<lc::Array<T>> = true;

lc::ArraySize column(unsigned long n) {
  unsigned long const dims[] = {n, 1, 1, 1, 1};
  return lc::ArraySize(dims, 5);
}
lc::ArraySize row(unsigned long n) {
  unsigned long const dims[] = {1, n, 1, 1, 1};
  return lc::ArraySize(dims, 5);
}

bool has_factors(units2::core::Expr const& unit) { return !unit.info().factors().empty(); }

// The unit rule: a valid unit, and factors only on element types that take them.
void check_unit(lc::type::Id id, units2::core::Expr const& unit) {
  // Validity comes first, so factors are read only from a valid unit.
  if (!unit.isValid()) throw Type::InvalidUnit(unit);
  if (!Type::supportsUnit(id) && has_factors(unit)) throw Type::InvalidTypeForUnit(id, unit);
}

[[noreturn]] void invalid_index_value() { msg::raise(msg::kValueComponent, "InvalidIndexValue"); }

// Whether an element names a position, and that position (one-based).
// Doubles are tested for range before they are converted: converting a double
// at or above 2^64 (or infinity, or NaN) to an unsigned integer is undefined.
inline bool one_based(int v, unsigned long& p) {
  // A negative int sign-extends to a huge unsigned number here. The result is false for it, so the
  // caller discards what was stored.
  p = static_cast<unsigned long>(static_cast<long>(v));
  return v >= 1;
}
inline bool one_based(unsigned long v, unsigned long& p) {
  p = v;
  return v != 0;
}
inline bool one_based(double v, unsigned long& p) {
  constexpr double two64 = 18446744073709551616.0;
  // NaN fails both comparisons and so never reaches the cast. 3.0 gives p = 3 and is accepted; 2.5
  // truncates to 2, which no longer equals v, and 0.5 truncates to 0, so both are refused.
  bool const inRange = v > 0 && v < two64;
  p = inRange ? static_cast<unsigned long>(v) : 0;
  return inRange && static_cast<double>(p) == v;
}

// No early exit, so that the loop stays branch-free and vectorises; the
// offender matters only when there is one, and every offender throws alike.
template <unsigned long Shift, class T>
bool fill_positions(T const* in, unsigned long n, unsigned long* o) noexcept {
  unsigned long bad = 0;
  for (unsigned long i = 0; i < n; ++i) {
    unsigned long p;
    bad |= !one_based(in[i], p);
    // Shift 1 turns one-based 5 into position 4. A refused 0 wraps to the largest unsigned long,
    // which is well defined and is never seen, because the caller throws when this function
    // returns false.
    o[i] = p - Shift;
  }
  return bad == 0;
}

// Numeric index values as positions in an array of the same size: one-based as given, or less one.
// A single value that names no position makes the whole call throw.
template <class T>
lc::Array<unsigned long> index_positions(lc::Array<T> const& a, bool oneBased) {
  // Every element is written below before the array is seen.
  lc::Array<unsigned long> out(a.size(), lc::no_init);
  unsigned long const n = a.size().numElements();
  if (n == 0) return out;
  T const* in = a.begin();
  unsigned long* o = out.x();
  if constexpr (std::is_same_v<T, double>) {
    // A false here is no verdict on the values. The loop below starts again from the first
    // element, overwrites whatever was stored and alone decides whether to throw.
    if (detail::fast_positions(in, n, o, oneBased ? 0 : 1)) return out;
  }
  bool const ok = oneBased ? fill_positions<0>(in, n, o) : fill_positions<1>(in, n, o);
  if (!ok) invalid_index_value();
  return out;
}

// Logical elements are the bytes 0 and 1, so eight of them read as one word
// hold one set bit (bit 0 of the byte) per true element.
inline std::uint64_t load8(bool const* p) noexcept {
  std::uint64_t w;
  // A memcpy reads the eight bytes without asking for alignment or breaking the aliasing rules.
  std::memcpy(&w, p, sizeof w);
  return w;
}
inline unsigned byte_sum(std::uint64_t w) noexcept {
  // The multiplication adds all eight bytes into the top one, and the shift brings it down. With
  // bytes of 0 or 1 the sum is at most 8, so no byte carries into the next: three true elements
  // give 3.
  return static_cast<unsigned>((w * 0x0101010101010101ULL) >> 56);
}
// Index in memory, 0 to 7, of the first true byte; w must not be 0, for which the bit counts are
// undefined. With bytes 2 and 5 set on a little-endian machine, the lowest set bit is 16, and 16
// >> 3 is 2. On a big-endian one there are 23 leading zeros, and 23 >> 3 is again 2.
inline unsigned first_byte(std::uint64_t w) noexcept {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<unsigned>(__builtin_ctzll(w)) >> 3;
  else
    return static_cast<unsigned>(__builtin_clzll(w)) >> 3;
}
// Clears the bit that first_byte() found. A true element has just one bit, so this removes the
// element entirely and the next call finds the following one. Needs w != 0.
inline std::uint64_t drop_first(std::uint64_t w) noexcept {
  if constexpr (std::endian::native == std::endian::little)
    return w & (w - 1);
  else
    return w & ~(std::uint64_t(1) << (63 - __builtin_clzll(w)));
}

// Zero-based positions of the true elements, in two passes: the first counts, so that the result
// is allocated once at its exact size, and the second fills it. The row mask true, false, true,
// true gives the row 0, 2, 3.
lc::Array<unsigned long> mask_positions(lc::Array<bool> const& m) {
  lc::ArraySize const& s = m.size();
  unsigned long const n = s.numElements();
  bool const* in = m.begin();
  // The part that can be read in whole words: for n = 19 it is 16, and the last three elements are
  // handled singly, so no read goes past the end.
  unsigned long const whole = n & ~7UL;

  unsigned long count = 0;
  for (unsigned long i = 0; i < whole; i += 8) count += byte_sum(load8(in + i));
  for (unsigned long i = whole; i < n; ++i) count += in[i];

  // A two-dimensional mask with one row gives a row; other shapes, matrices included, give a
  // column.
  lc::Array<unsigned long> out(s.size() == 2 && s(0) == 1 ? row(count) : column(count));
  if (count == 0) return out;
  unsigned long* o = out.x();
  for (unsigned long i = 0; i < whole; i += 8) {
    // One turn per true element, in rising order; a word of eight false elements costs only the
    // test.
    for (std::uint64_t w = load8(in + i); w != 0; w = drop_first(w)) *o++ = i + first_byte(w);
  }
  for (unsigned long i = whole; i < n; ++i)
    if (in[i]) *o++ = i;
  return out;
}

// Element encodings of the fingerprint: big-endian in the element's width.
inline void encode(char* out, bool v) noexcept { *out = v ? 1 : 0; }
inline void encode(char* out, int v) noexcept { write_be(out, static_cast<std::uint32_t>(v)); }
inline void encode(char* out, unsigned long v) noexcept { write_be<std::uint64_t>(out, v); }
// One NaN, signed infinities of dorn's own, and -0.0 as +0.0, so that values
// equal to the array library fingerprint alike; subnormals keep their bits.
inline void encode(char* out, double v) noexcept {
  // One test on the magnitude's bits keeps ordinary values off the slow path.
  std::uint64_t const magnitude = std::bit_cast<std::uint64_t>(v) & 0x7fffffffffffffffULL;
  // The magnitude has the sign bit removed, so this catches infinities and NaNs (exponent bits all
  // set) and zeros of either sign.
  if (magnitude >= 0x7ff0000000000000ULL || magnitude == 0) [[unlikely]]
    v = fingerprint_double(v);
  auto const [hi, lo] = dorn::to_ints(v);
  // The high half goes first, which keeps the eight bytes big-endian as for the integers.
  write_be(out, static_cast<std::uint32_t>(hi));
  write_be(out + 4, static_cast<std::uint32_t>(lo));
}
template <class T>
inline constexpr std::size_t kEncodedWidth = std::is_same_v<T, bool> ? 1 : sizeof(T);

// The elements reach the sink in blocks: one sink call per element costs
// several times the encoding itself, and only the concatenation counts.
template <class T>
void put_elements(Sink& sink, T const* p, unsigned long n) {
  constexpr std::size_t width = kEncodedWidth<T>;
  // 4096 logicals, 1024 ints or 512 doubles fill a block, so 1000 doubles reach the sink as 512
  // and then 488. An empty array makes no call.
  constexpr unsigned long perBlock = 4096 / width;
  char buf[perBlock * width];
  while (n != 0) {
    unsigned long const k = n < perBlock ? n : perBlock;
    for (unsigned long i = 0; i < k; ++i) encode(buf + i * width, p[i]);
    sink(buf, k * width);
    p += k;
    n -= k;
  }
}

std::u16string widen(dorn::BasicTableString<char> const& s) {
  std::u16string out;
  out.reserve(s.size());
  // The step through unsigned char keeps bytes from 0x80 up as they are: 0xE9 becomes 0x00E9,
  // where a signed char would extend to 0xFFE9.
  for (char c : s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

// "{" + text + ", '" + unit text + "'}" for a double with factors, else text.
std::u16string with_unit(std::u16string text, lc::type::Id id, units2::core::Expr const& unit) {
  // Text 3 with unit text m gives {3, 'm'}.
  if (id != lc::type::DOUBLE || !has_factors(unit)) return text;
  std::u16string out;
  out += u'{';
  out += text;
  out += u", '";
  out += unit_text(unit);
  out += u"'}";
  return out;
}

}  // namespace

// ValueData ------------------------------------------------------------------

ValueData::InvalidConstant::InvalidConstant() : std::logic_error("ValueData:InvalidConstant") {}
ValueData::NotAScalar::NotAScalar() : std::logic_error("ValueData:NotAScalar") {}

// The default is an empty logical array with no rows and one column.
ValueData::ValueData() : ValueData(lc::Array<bool>(column(0))) {}

ValueData::ValueData(lc::Constant const& constant)
    : ValueData(std::visit(
          [](auto const& x) -> ValueData {
            // Other alternatives of the constant are refused while the initializer still runs, so
            // no half-built object results.
            if constexpr (is_array_v<std::decay_t<decltype(x)>>)
              return ValueData(x);
            else
              throw InvalidConstant();
          },
          constant.value())) {}

namespace {
ValueData zeros(lc::type::Id id, lc::ArraySize const& size) {
  // The id is a run-time value and is checked before dispatch turns it into an element type.
  if (!lc::type::is_valid(id)) throw std::logic_error("bad visit");
  return lc::type::dispatch(id, [&](auto t) -> ValueData {
    using T = typename decltype(t)::type;
    // This constructor is used without no_init because nothing writes the elements afterwards.
    return lc::Array<T>(size);
  });
}
}  // namespace

ValueData::ValueData(lc::type::Id id, lc::ArraySize const& size) : ValueData(zeros(id, size)) {}

bool is_scalar(ValueData const& d) { return d.size().numElements() == 1; }

lc::ArrayType array_type(ValueData const& d) { return lc::ArrayType(d.id(), d.size()); }

lc::Constant to_constant(ValueData const& d) {
  return visit([](auto const& a) { return lc::Constant(a); }, d);
}

lc::ScalarConstant to_scalar_constant(ValueData const& d) {
  return visit(
      [](auto const& a) {
        // Must precede the read of the first element, which an empty array does not have.
        if (a.size().numElements() != 1) throw ValueData::NotAScalar();
        return lc::ScalarConstant(*a.begin());
      },
      d);
}

lc::Array<unsigned long> subsindex(ValueData const& d, bool oneBased) {
  return visit(
      [&](auto const& a) {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, lc::Array<bool>>)
          return mask_positions(a);
        else
          return index_positions(a, oneBased);
      },
      d);
}

std::u16string to_user_string(ValueData const& d) {
  return visit([](auto const& a) { return a.toUserString(); }, d);
}

std::ostream& operator<<(std::ostream& os, ValueData const& d) {
  return visit([&](auto const& a) -> std::ostream& { return a.out(os); }, d);
}

// Returns 0 for equal, 1 when a comes first and 2 when b does. Element types are ordered by id
// before any element is looked at.
std::uint8_t compare(ValueData const& a, ValueData const& b) {
  detail::FamilyAccess::check(a, b, detail::kInvalidVisit);
  if (a.id() != b.id()) return a.id() < b.id() ? 1 : 2;
  return visit(
      [&](auto const& x) {
        using A = std::decay_t<decltype(x)>;
        // The ids are equal at this point, so get_if finds the same array type in b.
        return x.compare_(*get_if<A>(&b));
      },
      a);
}

bool operator==(ValueData const& a, ValueData const& b) {
  detail::FamilyAccess::check(a, b, detail::kInvalidVisit);
  // Element types are not converted for the comparison: int 1 and double 1.0 are unequal.
  if (a.id() != b.id()) return false;
  return visit(
      [&](auto const& x) {
        using A = std::decay_t<decltype(x)>;
        return x.equal_(*get_if<A>(&b));
      },
      a);
}

std::uint64_t hash_value(ValueData const& d) {
  // The type id enters the hash as it enters equality, so equal elements of different types need
  // not collide.
  std::uint64_t const index = d.id();
  return visit([&](auto const& a) { return combine(combine(0, index), a.hash()); }, d);
}

// The order and widths written here define the fingerprint, and changing either changes it for
// existing data. The number of dimensions precedes the extents, and these precede the elements, so
// a 2-by-3 and a 3-by-2 array with the same elements feed different bytes.
void incorporate_data(Sink& sink, ValueData const& d) {
  visit(
      [&](auto const& a) {
        put_u64(sink, static_cast<std::uint64_t>(d.id()));
        put_i32(sink, static_cast<std::int32_t>(d.id()));
        lc::ArraySize const& s = a.size();
        put_u64(sink, s.size());
        for (unsigned long e : s) put_u64(sink, e);
        put_elements(sink, a.begin(), s.numElements());
      },
      d);
}

std::u16string unit_text(units2::core::Expr const& unit) {
  // An invalid unit yields its message instead of factors. Type::InvalidUnit depends on this,
  // since it asks for the text of just such a unit.
  if (unit.isValid()) return static_cast<std::u16string>(unit.info().factors());
  std::u16string s;
  unit.invalidMessage().formattedMessage_(s);
  return s;
}

std::string unit_text_bytes(units2::core::Expr const& unit) {
  if (unit.isValid()) return static_cast<std::string>(unit.info().factors());
  std::string s;
  unit.invalidMessage().formattedMessage_(s);
  return s;
}

// Value ----------------------------------------------------------------------

template struct detail::RecordOps<Value::Rec>;
template struct detail::RecordOps<Type::Rec>;

// An empty factor map makes a unit that the rule accepts with the default logical data, which may
// not carry factors.
Value::Value()
    : Value(check_(ValueData(),
                   units2::core::Expr(units2::core::ContextGetter(),
                                      units2::core::Factors(units2::core::Factors::Map{})))) {}

Value::Value(lc::Constant const& constant, units2::core::Expr const& unit)
    : Value(ValueData(constant), unit) {}

Value Value::check_(ValueData const& data, units2::core::Expr const& unit) {
  // Throws before the record is allocated.
  check_unit(data.id(), unit);
  return Value(new Rec(unit, data));
}

// Records can be shared between values, so the data is moved from the record that unshare()
// returns.
ValueData Value::data() && { return std::move(rec_.unshare().data); }

Type type(Value const& v) { return Type(array_type(v.data()), v.unit()); }

lc::Constant to_constant(Value const& v) { return to_constant(v.data()); }

lc::Array<unsigned long> subsindex(Value const& v, bool oneBased) {
  // Tested before the data, so a unit with factors is reported even when the elements are also
  // unusable as indices.
  if (has_factors(v.unit())) msg::raise(msg::value::InvalidUnitedIndex());
  return subsindex(v.data(), oneBased);
}

std::u16string to_user_string(Value const& v) {
  return with_unit(to_user_string(v.data()), v.data().id(), v.unit());
}

std::ostream& operator<<(std::ostream& os, Value const& v) {
  return os << '{' << v.data() << ", \"" << v.unit() << "\"}";
}

std::uint8_t compare(Value const& a, Value const& b) {
  if (a.same_record(b)) return 0;
  // A nonzero result settles the order; units only break ties between equal data.
  if (std::uint8_t const c = compare(a.data(), b.data())) return c;
  return units2::core::compare(a.unit(), b.unit());
}

bool operator==(Value const& a, Value const& b) {
  return a.same_record(b) || equal_ignore_annotation(a, b);
}

bool equal_ignore_annotation(Value const& a, Value const& b) {
  return a.data() == b.data() && a.unit() == b.unit();
}

// Combines the same two parts that equality compares, so a part added to one belongs in the other.
std::uint64_t hash_value(Value const& v) {
  return combine(combine(0, hash_value(v.data())), units2::core::hash_value(v.unit()));
}

void incorporate_data(Sink& sink, Value const& v) {
  incorporate_data(sink, v.data());
  units2::core::incorporate_data(sink, v.unit());
}

// Type -----------------------------------------------------------------------

Type::InvalidUnit::InvalidUnit(units2::core::Expr const& unit)
    : dorn::MessageException(dorn::Message(msg::types::InvalidUnit(unit_text(unit)))) {}

Type::InvalidTypeForUnit::InvalidTypeForUnit(lc::type::Id id, units2::core::Expr const& unit)
    : dorn::MessageException(dorn::Message(
          msg::types::InvalidTypeForUnit(widen(lc::type::to_user_name(id)), unit_text(unit)))) {}

Type::Type(lc::type::Id id, lc::ArraySize const& size, units2::core::Expr const& unit)
    : Type(lc::ArrayType(id, size), unit) {}

// Without a size the type describes a single element, 1 by 1.
Type::Type(lc::type::Id id, units2::core::Expr const& unit) : Type(id, column(1), unit) {}

Type Type::check_(lc::ArrayType const& arrayType, units2::core::Expr const& unit) {
  // Only the element type and the unit matter to the rule; the extents play no part.
  check_unit(arrayType.base(), unit);
  return Type(new Rec(unit, arrayType));
}

bool operator==(Type const& a, Type const& b) {
  return a.arrayType() == b.arrayType() && a.unit() == b.unit();
}

std::u16string to_user_string(Type const& t) {
  return with_unit(lc::to_user_string(t.arrayType()), t.arrayType().base(), t.unit());
}

std::ostream& operator<<(std::ostream& os, Type const& t) {
  // TypeParser expects this same punctuation, so a change here needs one there.
  return os << "<<" << t.arrayType().base() << ", <" << t.arrayType().size() << ">, '" << t.unit()
            << "'>>";
}

namespace detail {

// These hand the wrapped Value to the operations above, so it compares, hashes and fingerprints
// inside a record as it does alone.
std::uint8_t leaf_cmp(Ref<Value const> a, Ref<Value const> b) { return compare(*a.v, *b.v); }
bool leaf_eq(Ref<Value const> a, Ref<Value const> b) { return *a.v == *b.v; }
bool leaf_eia(Ref<Value const> a, Ref<Value const> b) {
  return equal_ignore_annotation(*a.v, *b.v);
}
std::uint64_t leaf_hash(Ref<Value const> a) { return hash_value(*a.v); }
void leaf_fp(Sink& sink, Ref<Value const> a) { incorporate_data(sink, *a.v); }
void leaf_strip(Ref<Value> a) { a.v->unshare(); }

}  // namespace detail
}  // namespace data2::core
