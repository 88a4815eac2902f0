// Subscripts turned into positions, shared by indexed reference and assignment.
#pragma once

#include <data2/core/colon.hpp>
#include <data2/core/indexing.hpp>
#include <data2/core/messages.hpp>

#include <lang/core/array.hpp>
#include <lang/core/indexer.hpp>

#include "index_values.hpp"

#include <memory>
#include <span>
#include <vector>

namespace data2::core::detail {

namespace lc = lang::core;

[[noreturn]] inline void raise_ref(char const* key) {
  tarvon::common::data2::core::raise(tarvon::common::data2::core::kRefComponent, key);
}

// A colon spanning `count` positions, or a list of zero-based positions, or
// (linear subscripts only) double index values already found to be whole
// numbers in [1, 2^52), read in place: no positions array is made for them.
struct Positions {
  bool colon = true;
  unsigned long count = 0;  // the colon's span, or the list's length
  std::shared_ptr<lc::Array<unsigned long> const> list;
  lc::Array<double> doubles;  // holds the values of the in-place form
  unsigned long reach = 0;    // the in-place form's largest value

  bool in_place() const noexcept { return !colon && !list; }

  unsigned long const* begin() const noexcept { return list->begin(); }
  unsigned long const* end() const noexcept { return list->end(); }
  std::span<unsigned long const> span() const noexcept { return {list->begin(), count}; }
  // The largest position plus one; an empty list reaches nothing.
  unsigned long required() const noexcept {
    if (colon) return count;
    if (!list) return reach;
    unsigned long m = 0;
    for (unsigned long p : *this) m = p + 1 > m ? p + 1 : m;
    return m;
  }
};

// Subscript k of n over an array of `size`; a colon spans end(size, k, n).
inline Positions positions(RefArg const& s, lc::ArraySize const& size, unsigned long k,
                           unsigned long n) {
  Positions p;
  if (s.is_colon()) {
    p.count = end(size, k, n);
    return p;
  }
  p.colon = false;
  p.list = std::make_shared<lc::Array<unsigned long> const>(subsindex(s.value(), false));
  p.count = p.list->size().numElements();
  return p;
}

// The double elements of an index value that subsindex would convert as they
// are (double data, a unit without factors), else null.
inline lc::Array<double> const* plain_doubles(RefArg const& s) {
  if (s.is_colon()) return nullptr;
  Value const& v = s.value();
  lc::Array<double> const* a = get_if<lc::Array<double>>(&v.data());
  return a && v.unit().info().factors().empty() ? a : nullptr;
}

// The single subscript of a linear assignment: the in-place form when its
// values allow it, else as positions() gives it.
inline Positions linear_positions(RefArg const& s, lc::ArraySize const& size) {
  if (lc::Array<double> const* a = plain_doubles(s)) {
    Positions p;
    p.count = a->size().numElements();
    if (p.count == 0 || fast_reach(a->begin(), p.count, p.reach)) {
      p.colon = false;
      p.doubles = *a;
      return p;
    }
  }
  return positions(s, size, 0, 1);
}

// Calls f(i, q) for the i-th value of an in-place list and its zero-based
// position q. Converted a block at a time, so that the loop over f is as bare
// as a hand-written one and keeps many of its misses in flight.
template <class F>
void for_each_in_place(Positions const& p, F&& f) {
  unsigned long buf[kIndexBlock];
  double const* in = p.doubles.begin();
  for (unsigned long i = 0, n = p.count; i < n; i += kIndexBlock) {
    unsigned long const k = n - i < kIndexBlock ? n - i : kIndexBlock;
    fast_positions(in + i, k, buf, 1);
    for (unsigned long j = 0; j < k; ++j) f(i + j, buf[j]);
  }
}

inline lc::Indexer make_indexer(lc::ArraySize const& size, std::vector<Positions> const& subs) {
  lc::IndexerBuilder b(size);
  for (Positions const& p : subs) {
    if (p.colon)
      b.append_(lc::CountingRange{p.count});
    else
      b.append_(p.list, p.span());
  }
  return b;
}

// A size is a vector when it has two dimensions and one of them is 1.
inline bool is_vector(lc::ArraySize const& s) noexcept {
  return s.size() == 2 && (s(0) == 1 || s(1) == 1);
}

inline lc::ArraySize column(unsigned long n) {
  unsigned long const dims[] = {n, 1, 1, 1, 1};
  return lc::ArraySize(dims, 5);
}
inline lc::ArraySize row(unsigned long n) {
  unsigned long const dims[] = {1, n, 1, 1, 1};
  return lc::ArraySize(dims, 5);
}

}  // namespace data2::core::detail
