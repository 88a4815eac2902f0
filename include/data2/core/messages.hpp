// Message identifiers of data2::core: the components and keys of the errors
// meant for users. Each is thrown as a dorn::MessageException; callers match
// on component(), key() and arguments().
//
//   try {
//     data2::core::parse_expr("1 +");
//   } catch (dorn::MessageException const& e) {
//     bool syntax = e.key() == "SyntaxError";   // true
//   }
#pragma once

#include <dorn/message.hpp>

#include <cstdint>
#include <string>

namespace tarvon::common::data2::core {

inline constexpr char const* kExprComponent = "tarvon:common:data2:core:expr";
inline constexpr char const* kRefComponent = "tarvon:common:data2:core:ref";
inline constexpr char const* kTypesComponent = "tarvon:common:data2:core:types";
inline constexpr char const* kValueComponent = "tarvon:common:data2:core:value";

// A message identifier of one of the components above, with no arguments.
struct MsgID : resource_core::BaseMsgID {
  MsgID(char const* component, char const* key) : BaseMsgID(component, key) {}
};

namespace expr {
struct InvalidNumberOfOperands : MsgID {
  InvalidNumberOfOperands(std::string op, std::int64_t arity, std::int64_t count)
      : MsgID(kExprComponent, "InvalidNumberOfOperands") {
    addArgument(std::move(op));
    addArgument(arity);
    addArgument(count);
  }
};
struct SyntaxError : MsgID {
  explicit SyntaxError(std::string text) : MsgID(kExprComponent, "SyntaxError") {
    addArgument(std::move(text));
  }
};
}  // namespace expr

namespace types {
struct InvalidUnit : MsgID {
  explicit InvalidUnit(std::u16string unit) : MsgID(kTypesComponent, "InvalidUnit") {
    addArgument(std::move(unit));
  }
};
struct InvalidTypeForUnit : MsgID {
  InvalidTypeForUnit(std::u16string type, std::u16string unit)
      : MsgID(kTypesComponent, "InvalidTypeForUnit") {
    addArgument(std::move(type));
    addArgument(std::move(unit));
  }
};
}  // namespace types

namespace value {
struct InvalidUnitedIndex : MsgID {
  InvalidUnitedIndex() : MsgID(kValueComponent, "InvalidUnitedIndex") {}
};
struct InvalidLinearAffineSpecification : MsgID {
  explicit InvalidLinearAffineSpecification(std::string text)
      : MsgID(kValueComponent, "InvalidLinearAffineSpecification") {
    addArgument(std::move(text));
  }
};
struct NotALiteral : MsgID {
  explicit NotALiteral(std::string part) : MsgID(kValueComponent, "NotALiteral") {
    addArgument(std::move(part));
  }
};
struct RaggedMatrixLiteral : MsgID {
  RaggedMatrixLiteral(std::string matrix, std::int64_t row, std::int64_t length,
                      std::int64_t firstLength)
      : MsgID(kValueComponent, "RaggedMatrixLiteral") {
    addArgument(std::move(matrix));
    addArgument(row);
    addArgument(length);
    addArgument(firstLength);
  }
};
}  // namespace value

namespace ref {
struct InvalidEmptyIndexing : MsgID {
  InvalidEmptyIndexing() : MsgID(kRefComponent, "InvalidEmptyIndexing") {}
};
struct IndexedArrayCannotBeResized : MsgID {
  IndexedArrayCannotBeResized() : MsgID(kRefComponent, "IndexedArrayCannotBeResized") {}
};
struct IndexedMatrixCannotBeResized : MsgID {
  IndexedMatrixCannotBeResized() : MsgID(kRefComponent, "IndexedMatrixCannotBeResized") {}
};
struct SubsassignDimMismatch : MsgID {
  SubsassignDimMismatch() : MsgID(kRefComponent, "SubsassignDimMismatch") {}
};
}  // namespace ref

// Throws the message identifier as a dorn::MessageException.
[[noreturn]] inline void raise(resource_core::BaseMsgID id) {
  throw dorn::MessageException(dorn::Message(std::move(id)));
}
// Throws a message built directly from a component and a key, without arguments.
[[noreturn]] inline void raise(char const* component, char const* key) {
  raise(MsgID(component, key));
}

}  // namespace tarvon::common::data2::core
