// The definitions behind detail::RecordOps: a source that defines a record
// type R instantiates them with `template struct detail::RecordOps<R>;`.
#pragma once

#include <data2/core/record.hpp>

namespace data2::core::detail {

template <class R>
void RecordOps<R>::destroy(Record* r) noexcept {
  delete static_cast<R*>(r);
}

template <class R>
Record* RecordOps<R>::copy(Record const* r) {
  return new R(*static_cast<R const*>(r));
}

}  // namespace data2::core::detail
