/// Colon ranges start:step:stop resolved into a validated first element,
/// increment and element count, and `end`, the number of positions that one
/// subscript of an indexing expression spans.
///
/// @code
///   using S = lang::core::ScalarConstant;
///   auto r = data2::core::make_colon_rec(S(3UL), S(2UL), S(10UL));   // 3, 5, 7, 9: r.count() == 4
///   unsigned long e = data2::core::end(lang::core::ArraySize{2, 3, 4}, 1, 2);   // 12
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>

#include <boost/optional.hpp>
#include <lang/core/array_size.hpp>
#include <lang/core/constant.hpp>

#include <iosfwd>
#include <stdexcept>

namespace data2::core {

/// A resolved colon range: first element, increment (both of one element type,
/// not logical, finite for doubles) and number of elements.
class DATA2_CORE_API ColonRec {
 public:
  /// start and step (or stop) of different element types; what() is
  /// "InconsistentTypes".
  class DATA2_CORE_API InconsistentTypes : public std::logic_error {
   public:
    /// The fixed text.
    InconsistentTypes();
  };
  /// A logical range; what() is "LogicalValue".
  class DATA2_CORE_API LogicalValue : public std::logic_error {
   public:
    /// The fixed text.
    LogicalValue();
  };
  /// A double range with an infinite or NaN bound or step; what() is
  /// "NonFiniteValue".
  class DATA2_CORE_API NonFiniteValue : public std::logic_error {
   public:
    /// The fixed text.
    NonFiniteValue();
  };

  /// Note the order: count, step, start. Checks, in this order: equal element
  /// types (InconsistentTypes), not logical (LogicalValue), for doubles a finite
  /// step and then a finite start (NonFiniteValue).
  /// @param count the number of elements
  /// @param step the increment
  /// @param start the first element
  ColonRec(unsigned long count, lang::core::ScalarConstant step, lang::core::ScalarConstant start);

  /// The first element.
  lang::core::ScalarConstant const& start() const noexcept { return start_; }
  /// The increment, of start's element type.
  lang::core::ScalarConstant const& step() const noexcept { return step_; }
  /// The number of elements.
  unsigned long count() const noexcept { return count_; }

 private:
  lang::core::ScalarConstant start_;
  lang::core::ScalarConstant step_;
  unsigned long count_;
};

/// start:step:stop (start:stop with the step 1 of start's type when step is
/// absent). Integer and double ranges are counted by the host's colon-size
/// function; index ranges here, an empty one becoming count 0, step 1, start 0.
/// Besides the ColonRec exceptions (the step's type is examined before the
/// stop's): boost::numeric::negative_overflow / positive_overflow when the count
/// is at or below -1 or does not fit in 64 bits.
/// @param start the first element; its element type is the range's
/// @param step the increment, or none for 1
/// @param stop the bound the range does not pass
DATA2_CORE_API ColonRec make_colon_rec(lang::core::ScalarConstant const& start,
                                       boost::optional<lang::core::ScalarConstant> const& step,
                                       lang::core::ScalarConstant const& stop);

/// `{count, step, start}`, in that order.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ColonRec const& r);

/// The positions spanned by subscript k (zero-based) of n over an array of this
/// size: extent k, and for the last subscript the product of extent k and all
/// later extents. dorn::Positive<unsigned long>::NonPositiveValueFound for n = 0.
/// @param size the indexed array's size
/// @param k the subscript, zero-based
/// @param n the number of subscripts
DATA2_CORE_API unsigned long end(lang::core::ArraySize const& size, unsigned long k,
                                 unsigned long n);

}  // namespace data2::core
