// Colon ranges start:step:stop resolved into a validated first element,
// increment and element count, and `end`, the number of positions that one
// subscript of an indexing expression spans.
//
//   using S = lang::core::ScalarConstant;
//   auto r = data2::core::make_colon_rec(S(3UL), S(2UL), S(10UL));   // 3, 5, 7, 9: r.count() == 4
//   unsigned long e = data2::core::end(lang::core::ArraySize{2, 3, 4}, 1, 2);   // 12
#pragma once

#include <data2/core/export.hpp>

#include <boost/optional.hpp>
#include <lang/core/array_size.hpp>
#include <lang/core/constant.hpp>

#include <iosfwd>
#include <stdexcept>

namespace data2::core {

class DATA2_CORE_API ColonRec {
 public:
  // start and step of different element types.
  class DATA2_CORE_API InconsistentTypes : public std::logic_error {
   public:
    InconsistentTypes();
  };
  // A logical range.
  class DATA2_CORE_API LogicalValue : public std::logic_error {
   public:
    LogicalValue();
  };
  // A double range with an infinite or NaN bound or step.
  class DATA2_CORE_API NonFiniteValue : public std::logic_error {
   public:
    NonFiniteValue();
  };

  // Note the order: count, step, start. Checks, in this order: equal element
  // types (InconsistentTypes), not logical (LogicalValue), for doubles a finite
  // step and then a finite start (NonFiniteValue).
  ColonRec(unsigned long count, lang::core::ScalarConstant step, lang::core::ScalarConstant start);

  lang::core::ScalarConstant const& start() const noexcept { return start_; }
  lang::core::ScalarConstant const& step() const noexcept { return step_; }
  unsigned long count() const noexcept { return count_; }

 private:
  lang::core::ScalarConstant start_;
  lang::core::ScalarConstant step_;
  unsigned long count_;
};

// start:step:stop (start:stop with the step 1 of start's type when step is
// absent). Integer and double ranges are counted by the host's colon-size
// function; index ranges here, an empty one becoming count 0, step 1, start 0.
// Besides the ColonRec exceptions (the step's type is examined before the
// stop's): boost::numeric::negative_overflow / positive_overflow when the count
// is at or below -1 or does not fit in 64 bits.
DATA2_CORE_API ColonRec make_colon_rec(lang::core::ScalarConstant const& start,
                                       boost::optional<lang::core::ScalarConstant> const& step,
                                       lang::core::ScalarConstant const& stop);

// "{count, step, start}"
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ColonRec const& r);

// The positions spanned by subscript k (zero-based) of n over an array of this
// size: extent k, and for the last subscript the product of extent k and all
// later extents. dorn::Positive<unsigned long>::NonPositiveValueFound for n = 0.
DATA2_CORE_API unsigned long end(lang::core::ArraySize const& size, unsigned long k,
                                 unsigned long n);

}  // namespace data2::core
