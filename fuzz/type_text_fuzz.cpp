// Type texts: any bytes either fail with one of the reader's errors or read
// into a type whose written text reads back to an equal type and is written
// the same again.
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include <boost/lexical_cast.hpp>
#include <data2/core.hpp>

#include "common.hpp"

using namespace data2::core;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  TypeParser const parse;
  std::optional<Type> read;
  try {
    read = parse(text);
  } catch (TypeParser::InvalidTypeString const&) {
    return 0;
  } catch (boost::bad_lexical_cast const&) {
    return 0;
  } catch (dorn::MessageException const&) {  // unit text, unit rule
    return 0;
  } catch (std::length_error const&) {  // a size whose element count needs more than 64 bits
    return 0;
  } catch (std::overflow_error const&) {  // a unit exponent beyond 64 bits
    return 0;
  }
  Type const& t = *read;
  std::string const written = fuzz::print(t);
  Type const back = parse(written);
  fuzz::check(back == t);
  fuzz::check(fuzz::print(back) == written);
  return 0;
}
