// Indexed reference and assignment on small values decoded from the bytes:
// no crash, no leak, no wrapped size; on failure one of the operations' own
// errors, and in every case the target, the subscripts and the assigned value
// keep their content. An assignment never shrinks its target, and reading
// back through the same subscripts after assigning a value of the target's
// own type and unit, when the positions do not repeat, gives that value's
// elements.
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/numeric/conversion/converter_policies.hpp>
#include <data2/core.hpp>

#include "common.hpp"

using namespace data2::core;
namespace lc = lang::core;

namespace {

class Bytes {
 public:
  Bytes(std::uint8_t const* p, std::size_t n) : p_(p), n_(n) {}
  std::uint8_t next() { return i_ < n_ ? p_[i_++] : 0; }
  bool empty() const { return i_ >= n_; }

 private:
  std::uint8_t const* p_;
  std::size_t n_;
  std::size_t i_ = 0;
};

// Mostly small whole numbers, sometimes the values that break careless code.
double number(Bytes& b) {
  std::uint8_t const k = b.next();
  switch (k % 16) {
    case 0:
      return std::nan("");
    case 1:
      return std::numeric_limits<double>::infinity();
    case 2:
      return 1e18;
    case 3:
      return 0.5;
    case 4:
      return -1;
    case 5:
      return 18446744073709551616.0;  // 2^64
    default:
      return k % 7;
  }
}

lc::ArraySize size_of(Bytes& b) {
  std::size_t const dims = 1 + b.next() % 3;
  std::vector<std::size_t> extents(5, 1);
  for (std::size_t i = 0; i < dims; ++i) extents[i] = b.next() % 5;
  return lc::ArraySize(extents.data(), extents.size());
}

units2::core::Expr unit_of(Bytes& b, lc::type::Id id) {
  static char const* const names[] = {"1", "m", "mm", "s", "degC", "degF"};
  std::uint8_t const k = b.next();
  std::string const text = id == lc::type::Id(3) ? names[k % 6] : "1";
  return units2::core::Expr(units2::core::ContextGetter{}, units2::core::Factors(text));
}

Value value_of(Bytes& b) {
  auto const id = static_cast<lc::type::Id>(b.next() % 4);
  ValueData const zeros(id, size_of(b));
  ValueData data = visit(
      [&](auto const& z) -> ValueData {
        auto a = z;
        using T = std::decay_t<decltype(*a.begin())>;
        for (auto& x : a) {
          double const d = number(b);
          if constexpr (std::is_same_v<T, double>)
            x = d;
          else if (std::isfinite(d) && d >= 0 && d < 1e9)
            x = static_cast<T>(d);
        }
        return a;
      },
      zeros);
  return Value(data, unit_of(b, id));
}

RefArg subscript(Bytes& b) {
  if (b.next() % 4 == 0) return RefArg(RefColon());
  return RefArg(value_of(b));
}

std::string bytes_of(Value const& v) { return fuzz::fingerprint(v); }
std::string bytes_of(RefArgs const& s) {
  std::string r;
  for (auto const& a : s) r += fuzz::fingerprint(a);
  return r;
}

template <class F>
std::optional<Value> attempt(F&& f) {
  try {
    return f();
  } catch (dorn::MessageException const&) {  // index, size and unit errors
  } catch (std::length_error const&) {       // a grown size that cannot be held
  } catch (std::bad_alloc const&) {
  } catch (boost::numeric::bad_numeric_cast const&) {
  }
  return std::nullopt;
}

std::size_t count(Value const& v) { return v.data().size().numElements(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Bytes b(data, size);
  std::optional<Value> target, assigned;
  RefArgs subs;
  try {
    target = value_of(b);
    std::size_t const n = b.next() % 4;
    for (std::size_t i = 0; i < n; ++i) subs.push_back(subscript(b));
    assigned = value_of(b);
  } catch (std::exception const&) {
    return 0;  // the decoder asked for a value the rules refuse
  }
  std::string const t0 = bytes_of(*target), s0 = bytes_of(subs), a0 = bytes_of(*assigned);

  std::optional<Value> const ref = attempt([&] { return subsref(*target, subs); });
  std::optional<Value> const out = attempt([&] { return subsasgn(*target, subs, *assigned); });
  fuzz::check(bytes_of(*target) == t0 && bytes_of(subs) == s0 && bytes_of(*assigned) == a0);
  if (ref) fuzz::check(ref->data().id() == target->data().id() && ref->unit() == target->unit());
  if (!out) return 0;
  fuzz::check(out->data().id() == target->data().id() && out->unit() == target->unit());
  fuzz::check(count(*out) >= count(*target));

  // Read back what was written: same element type and unit, every subscript
  // a list of distinct positions, as many elements as the selection.
  if (assigned->data().id() != target->data().id() || !(assigned->unit() == target->unit()))
    return 0;
  for (auto const& s : subs) {
    if (s.id() != 1) return 0;
    auto const positions = subsindex(s.value().data(), false);
    std::set<unsigned long> const distinct(positions.begin(), positions.end());
    if (distinct.size() != count(s.value())) return 0;
  }
  std::optional<Value> const back = attempt([&] { return subsref(*out, subs); });
  fuzz::check(back.has_value());
  if (count(*back) == count(*assigned))
    fuzz::check(visit(
        [&](auto const& x) {
          return visit(
              [&](auto const& y) {
                if constexpr (std::is_same_v<decltype(x), decltype(y)>)
                  return std::equal(x.begin(), x.end(), y.begin(),
                                    [](auto p, auto q) { return p == q || (p != p && q != q); });
                else
                  return false;
              },
              assigned->data());
        },
        back->data()));
  return 0;
}
