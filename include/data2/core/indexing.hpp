/// Indexed reference and indexed assignment on concrete values. A subscript is
/// a colon or an index value (positive whole numbers, or a logical mask); one
/// subscript indexes the elements in linear order, several index by dimension,
/// the last one spanning all later dimensions.
///
/// @code
///   using namespace data2::core;
///   lang::core::Array<double> elements(lang::core::ArraySize{2, 3}, {1, 2, 3, 4, 5, 6});
///   Value a(ValueData(elements), dimensionless());                          // [1 3 5; 2 4 6]
///   Value two(ValueData(lang::core::Array<double>({1, 1}, {2})), dimensionless());
///   Value col = subsref(a, {RefArg(), RefArg(two)});                        // a(:, 2): [3; 4]
///   Value b = subsasgn(a, {RefArg(), RefArg(two)}, two);                    // a(:, 2) = 2
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/hash.hpp>
#include <data2/core/value.hpp>

#include <lang/core/tmpl/expressions.hpp>

#include <cstdint>
#include <iosfwd>

namespace data2::core {

/// The colon subscript: all colons are equal.
struct RefColon {
  /// Always true.
  friend bool operator==(RefColon, RefColon) noexcept { return true; }
};

/// One subscript: alternative 0 a colon, 1 an index value (sharing the value's
/// record). Nothing is cached.
class DATA2_CORE_API RefArg : public Family<RefArg, Alternatives<RefColon, Value>> {
 public:
  using Family::Family;
  /// A colon.
  RefArg() noexcept : Family(RefColon{}) {}

  /// Whether the subscript is a colon.
  bool is_colon() const noexcept { return id() == 0; }
  /// The index value; dorn::BadGet for a colon, "invalid visit" for an index
  /// outside the list.
  Value const& value() const;
};

/// A subscript list: a shared copy-on-write vector; null is the empty list.
using RefArgs = lang::core::tmpl::Expressions<RefArg>;

/// A colon orders before a value; values as Value orders them (data, then unit).
DATA2_CORE_API std::uint8_t compare(RefArg const& a, RefArg const& b);
/// Same alternative; two colons are equal; values as Value compares them.
DATA2_CORE_API bool operator==(RefArg const& a, RefArg const& b);
/// combine(content, index): content 0 for a colon, the value's hash otherwise.
DATA2_CORE_API std::uint64_t hash_value(RefArg const& a);
/// The index (8 bytes), then for a value its data's and its unit's fingerprint.
DATA2_CORE_API void incorporate_data(Sink& sink, RefArg const& a);
/// As `==` without the shortcut of a shared record.
DATA2_CORE_API bool equal_ignore_annotation(RefArg const& a, RefArg const& b);
/// A value gets a private record; nothing else changes.
DATA2_CORE_API void strip_annotation_inplace(RefArg& a);
/// ":" for a colon, the value as Value prints.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, RefArg const& a);

/// value(subscripts): the selected elements, with the source's element type and
/// unit. One subscript indexes the elements in linear (column-major) order and
/// gives the index's shape (the source's orientation when both are vectors and
/// the source has more than one element);
/// several index by dimension, the last one spanning all later dimensions.
/// Message exceptions (component "tarvon:common:data2:core:ref"):
/// InvalidEmptyIndexing without subscripts, IndexExceedsMatrixDimensions for a
/// position beyond its subscript's span; subsindex's InvalidUnitedIndex and
/// InvalidIndexValue come first, subscript by subscript.
/// @param value the indexed value; never changed
/// @param subscripts colons and index values (one-based)
DATA2_CORE_API Value subsref(Value const& value, RefArgs const& subscripts);

/// target(subscripts) = assigned: a new value with the target's element type and
/// unit, grown where the subscripts reach beyond a vector (one subscript) or
/// beyond any dimension (at least as many subscripts as dimensions). The
/// assigned value is converted affinely to the target's unit, then element by
/// element to the target's element type (doubles to integers truncate and
/// saturate, NaN gives 0). A repeated position keeps the last element written.
/// Errors, in this order: subscript conversion; IndexedMatrixCannotBeResized,
/// IndexedArrayCannotBeResized; ColonIndexAssignElementCountMismatch,
/// IndexAssignElementCountMismatch, SubsassignDimMismatch; unit conversion; a
/// grown size that cannot be held (std::length_error from the size, or
/// std::bad_alloc). Target and assigned value are never changed.
/// @param target the value assigned into
/// @param subscripts colons and index values (one-based)
/// @param assigned the elements written: as many as the selection holds, or one
DATA2_CORE_API Value subsasgn(Value const& target, RefArgs const& subscripts,
                              Value const& assigned);

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::RefArg);
