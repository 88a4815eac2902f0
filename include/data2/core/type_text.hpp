/// The text form of a Type: the element type name, the extents and the quoted
/// unit between double angle brackets. operator<< of Type writes it (value.hpp);
/// TypeParser reads it back. The parser is also the unit context of the unit it
/// reads.
///
/// @code
///   data2::core::TypeParser parse;
///   data2::core::Type t = parse("<<double, <2, 3>, 'm/s'>>");
///   std::ostringstream os;
///   os << t;   // "<<double, <2, 3>, 'm/s'>>", which parse reads back to an equal Type
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/value.hpp>

#include <units2/core/unit.hpp>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace data2::core {

/// Reads a type text back into a Type; also the unit context of the unit it
/// reads. Derive from it and override lookup() to resolve other units.
class DATA2_CORE_API TypeParser : public units2::core::ContextGetter {
 public:
  /// Text that is not a type text: a missing or unexpected character, an early
  /// end, a name that names no element type, or an extent beyond 64 bits.
  /// what() is always "TypeParser:InvalidTypeString"; text() and position()
  /// tell which text was refused and where.
  class DATA2_CORE_API InvalidTypeString : public std::logic_error {
   public:
    /// No text, position 0.
    InvalidTypeString();
    /// The refused text and the offset where reading stopped.
    InvalidTypeString(std::string text, std::size_t position);
    /// The whole text handed to the parser (empty for a default-made one).
    std::string const& text() const noexcept;
    /// The byte offset in text() where reading stopped: the unexpected
    /// character, the start of the name or extent that was refused, or
    /// text().size() when the text ended early.
    std::size_t position() const noexcept { return position_; }

   private:
    std::shared_ptr<std::string const> text_;  // shared: copying never throws
    std::size_t position_ = 0;
  };

  /// Resolves units through the built-in table.
  TypeParser() = default;

  /// Reads the whole text. Blanks (isspace) are allowed around every token
  /// except inside "<<" and ">>"; the unit text between the quotes is taken
  /// unchanged. Besides InvalidTypeString: boost::bad_lexical_cast for a name
  /// the element-type reader cannot read (an empty one), the unit library's
  /// exceptions for unit text it cannot read, and the unit rule's
  /// Type::InvalidUnit / Type::InvalidTypeForUnit.
  Type operator()(std::string const& text) const;
};

}  // namespace data2::core
