/// Message identifiers of data2::core: the components and keys of the errors
/// meant for users. Each is thrown as a dorn::MessageException; callers match
/// on component(), key() and arguments().
///
/// @code
///   try {
///     data2::core::parse_expr("1 +");
///   } catch (dorn::MessageException const& e) {
///     bool syntax = e.key() == "SyntaxError";   // true
///   }
/// @endcode
/// @file
#pragma once

#include <dorn/message.hpp>

#include <cstdint>
#include <string>

namespace tarvon::common::data2::core {

/// Errors of expressions: syntax and operand counts.
inline constexpr char const* kExprComponent = "tarvon:common:data2:core:expr";
/// Errors of indexed reference and assignment.
inline constexpr char const* kRefComponent = "tarvon:common:data2:core:ref";
/// Errors of the unit rule of values and types.
inline constexpr char const* kTypesComponent = "tarvon:common:data2:core:types";
/// Errors of index values, conversion modes and literals.
inline constexpr char const* kValueComponent = "tarvon:common:data2:core:value";

/// A message identifier of one of the components above, with no arguments.
struct MsgID : resource_core::BaseMsgID {
  /// @param component one of the four components above
  /// @param key the error's name
  MsgID(char const* component, char const* key) : BaseMsgID(component, key) {}
};

namespace expr {
/// An operator application with another number of operands than its arity.
struct InvalidNumberOfOperands : MsgID {
  /// @param op the operator's printed name ("add")
  /// @param arity the operands it takes
  /// @param count the operands it was given
  InvalidNumberOfOperands(std::string op, std::int64_t arity, std::int64_t count)
      : MsgID(kExprComponent, "InvalidNumberOfOperands") {
    addArgument(std::move(op));
    addArgument(arity);
    addArgument(count);
  }
};
/// Text that parse_expr cannot read.
struct SyntaxError : MsgID {
  /// @param text the text as read, after the blank that a number gets before
  ///   a dotted operator ("2.^x" is read as "2 .^x")
  explicit SyntaxError(std::string text) : MsgID(kExprComponent, "SyntaxError") {
    addArgument(std::move(text));
  }
};
}  // namespace expr

namespace types {
/// A unit that is not valid, such as an affine unit inside a compound.
struct InvalidUnit : MsgID {
  /// @param unit the unit's text: the unit library's message saying why it is
  ///   not valid
  explicit InvalidUnit(std::u16string unit) : MsgID(kTypesComponent, "InvalidUnit") {
    addArgument(std::move(unit));
  }
};
/// A unit with factors on an element type that takes none (only double does).
struct InvalidTypeForUnit : MsgID {
  /// @param type the element type's user name ("int32")
  /// @param unit the unit text
  InvalidTypeForUnit(std::u16string type, std::u16string unit)
      : MsgID(kTypesComponent, "InvalidTypeForUnit") {
    addArgument(std::move(type));
    addArgument(std::move(unit));
  }
};
}  // namespace types

namespace value {
/// An index value whose unit has factors.
struct InvalidUnitedIndex : MsgID {
  /// No arguments.
  InvalidUnitedIndex() : MsgID(kValueComponent, "InvalidUnitedIndex") {}
};
/// A conversion mode text other than "linear" and "affine".
struct InvalidLinearAffineSpecification : MsgID {
  /// @param text the text as given
  explicit InvalidLinearAffineSpecification(std::string text)
      : MsgID(kValueComponent, "InvalidLinearAffineSpecification") {
    addArgument(std::move(text));
  }
};
/// A part of an expression that no literal value holds.
struct NotALiteral : MsgID {
  /// @param part the text of that part
  explicit NotALiteral(std::string part) : MsgID(kValueComponent, "NotALiteral") {
    addArgument(std::move(part));
  }
};
/// A matrix literal whose rows differ in length.
struct RaggedMatrixLiteral : MsgID {
  /// @param matrix the matrix's text
  /// @param row the first row (one-based) whose length differs from the first row's
  /// @param length that row's length
  /// @param firstLength the first row's length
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
/// Indexing without subscripts.
struct InvalidEmptyIndexing : MsgID {
  /// No arguments.
  InvalidEmptyIndexing() : MsgID(kRefComponent, "InvalidEmptyIndexing") {}
};
/// With fewer subscripts than dimensions, the last one reaches beyond the
/// product of the trailing extents it folds.
struct IndexedArrayCannotBeResized : MsgID {
  /// No arguments.
  IndexedArrayCannotBeResized() : MsgID(kRefComponent, "IndexedArrayCannotBeResized") {}
};
/// A linear subscript reaches beyond a target that is not a vector.
struct IndexedMatrixCannotBeResized : MsgID {
  /// No arguments.
  IndexedMatrixCannotBeResized() : MsgID(kRefComponent, "IndexedMatrixCannotBeResized") {}
};
/// Several subscripts, and an assigned value whose size is not the selection's.
struct SubsassignDimMismatch : MsgID {
  /// No arguments.
  SubsassignDimMismatch() : MsgID(kRefComponent, "SubsassignDimMismatch") {}
};
}  // namespace ref

/// Throws the message identifier as a dorn::MessageException.
[[noreturn]] inline void raise(resource_core::BaseMsgID id) {
  throw dorn::MessageException(dorn::Message(std::move(id)));
}
/// Throws a message built directly from a component and a key, without arguments.
[[noreturn]] inline void raise(char const* component, char const* key) {
  raise(MsgID(component, key));
}

}  // namespace tarvon::common::data2::core
