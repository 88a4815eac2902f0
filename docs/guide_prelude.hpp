// What every C++ block of the guide sees: the library's umbrella header and
// the standard headers the blocks use. The guide says so where it starts.
#include <data2/core.hpp>

#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <vector>
