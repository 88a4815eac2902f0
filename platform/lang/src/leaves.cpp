#include <lang/core/leaves.hpp>

#include <ostream>

namespace lang::core {

std::ostream& operator<<(std::ostream& os, Colon const& c) {
  return os << "colon(" << c.start() << ", " << c.step() << ", " << c.stop() << ')';
}

std::ostream& operator<<(std::ostream& os, Eye const& e) {
  return os << "eye<" << e.type() << ">(" << e.size() << ')';
}

std::ostream& operator<<(std::ostream& os, UniformArray const& u) {
  return os << "uniform<" << u.size() << ">(" << u.value() << ')';
}

}  // namespace lang::core
