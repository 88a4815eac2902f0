// Token lists: the bytes are split at newlines into tokens; a line that starts
// with "'" is a string token (the rest of the line), any other a numeric
// token. Reading either gives a value, gives the empty result, or raises one
// of the errors that pass through; a value that reads writes tokens that read
// back to an equal value, and writing those gives the same tokens again.
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>
#include <data2/core.hpp>

#include "common.hpp"

using namespace data2::core;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::vector<ValueToken> tokens;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != '\n') continue;
    std::string line(reinterpret_cast<char const*>(data) + start, i - start);
    if (!line.empty() && line[0] == '\'')
      tokens.emplace_back(StringValueToken(line.substr(1)));
    else
      tokens.emplace_back(NumericValueToken(std::move(line)));
    start = i + 1;
  }
  std::vector<ValueToken> const before = tokens;
  ValueTokensToValue const reader;
  boost::optional<Value> v;
  try {
    v = reader(tokens);
  } catch (boost::bad_lexical_cast const&) {
  } catch (dorn::MessageException const&) {
  } catch (std::logic_error const&) {  // "bad visit", sizes too large to count
  } catch (std::overflow_error const&) {
  } catch (std::bad_alloc const&) {
  }
  fuzz::check(tokens == before);
  if (!v) return 0;
  std::vector<ValueToken> const written = value_to_value_tokens(*v);
  boost::optional<Value> const back = reader(written);
  fuzz::check(back && *back == *v && hash_value(*back) == hash_value(*v));
  fuzz::check(fuzz::fingerprint(*back) == fuzz::fingerprint(*v));
  fuzz::check(value_to_value_tokens(*back) == written);
  return 0;
}
