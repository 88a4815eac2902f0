// The fingerprint of a node, value or token as the bytes its sink received,
// and the sink behind it for writers tested on their own.
#pragma once

#include <data2/core/hash.hpp>

#include <string>

namespace d2test {

// The bytes that put writes to a sink.
template <class Put>
std::string collect(Put&& put) {
  std::string out;
  data2::core::Sink sink = [&out](char const* p, unsigned long n) { out.append(p, n); };
  put(sink);
  return out;
}

template <class T>
std::string fingerprint(T const& x) {
  return collect([&x](data2::core::Sink& sink) { incorporate_data(sink, x); });
}

}  // namespace d2test
