// Builds against the installed package only: the umbrella header and data2::core.
#include <data2/core.hpp>

#include <cstdio>

int main() {
  std::printf("consumer: combine(0, 1) = %#llx\n",
              static_cast<unsigned long long>(data2::core::combine(0, 1)));
  return data2::core::combine(0, 1) == 0xbbddcb5b9bc10e60ULL ? 0 : 1;
}
