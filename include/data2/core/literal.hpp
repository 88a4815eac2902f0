/// Constant literal expressions read as values: a number, a number under signs
/// (-2, +-2), a matrix of those, and around either one unit binding
/// {literal, 'unit'}. Elements are doubles; a literal without a binding is
/// dimensionless. The reader is also the unit context of the unit it reads.
///
/// @code
///   data2::core::LiteralReader read;
///   data2::core::Value v = read(data2::core::parse_expr("{[0, 37, 100], 'degC'}"));   // 1x3, degC
///   read(data2::core::parse_expr("x + 1"));   // throws LiteralReader::NotALiteral
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/expr.hpp>
#include <data2/core/value.hpp>

#include <dorn/message.hpp>
#include <units2/core/unit.hpp>

namespace data2::core {

/// Reads a constant literal expression into a double Value; also the unit
/// context of the unit it reads. Derive from it and override lookup() to
/// resolve other units.
class DATA2_CORE_API LiteralReader : public units2::core::ContextGetter {
 public:
  /// A part that no literal holds: a name, a string, `end`, a concrete value,
  /// an operator other than a sign, a sign over anything but a number, a
  /// matrix inside a matrix, or a unit binding that is not the outermost node.
  /// Component "tarvon:common:data2:core:value", key "NotALiteral", argument:
  /// the text of that part.
  class DATA2_CORE_API NotALiteral : public dorn::MessageException {
   public:
    /// The message for that part of the expression.
    explicit NotALiteral(Expr const& part);
  };
  /// A matrix whose rows differ in length. Key "RaggedMatrixLiteral",
  /// arguments: the matrix text, the first row (one-based) whose length differs
  /// from the first row's, that row's length and the first row's length.
  class DATA2_CORE_API RaggedMatrixLiteral : public dorn::MessageException {
   public:
    /// @param matrix the matrix literal
    /// @param row the first row (one-based) whose length differs from the first row's
    /// @param length that row's length
    /// @param firstLength the first row's length
    RaggedMatrixLiteral(Expr const& matrix, unsigned long row, unsigned long length,
                        unsigned long firstLength);
  };

  /// Resolves units through the built-in table.
  LiteralReader() = default;

  /// A number is a 1x1 value, a matrix of r rows of c numbers an r x c value
  /// (`[]` is 0x0). A unit text is resolved against this object: the unit
  /// library's exceptions pass through (units2::core::UndefinedUnit for an
  /// unknown name), and so does the unit rule's Type::InvalidUnit (an affine
  /// unit inside a compound, say).
  Value operator()(Expr const& e) const;
};

}  // namespace data2::core
