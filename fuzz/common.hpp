// Helpers shared by the fuzz targets.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

#include <data2/core/hash.hpp>

namespace fuzz {

// A failed property: abort, so that libFuzzer keeps the input.
inline void check(bool ok) {
  if (!ok) std::abort();
}

template <class T>
std::string print(T const& t) {
  std::ostringstream os;
  os << t;
  return os.str();
}

template <class T>
std::string fingerprint(T const& t) {
  std::string bytes;
  data2::core::Sink sink = [&](char const* p, unsigned long n) { bytes.append(p, n); };
  incorporate_data(sink, t);
  return bytes;
}

}  // namespace fuzz
