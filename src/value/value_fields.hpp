// Values as leaves of the node families (the value of a concrete value, an
// index subscript): the same record is equal at once, then the data decide,
// then the units; stripping only makes the record private.
#pragma once

#include <data2/core/value.hpp>

#include "core/fields.hpp"

namespace data2::core::detail {

std::uint8_t leaf_cmp(Ref<Value const> a, Ref<Value const> b);
bool leaf_eq(Ref<Value const> a, Ref<Value const> b);
bool leaf_eia(Ref<Value const> a, Ref<Value const> b);
std::uint64_t leaf_hash(Ref<Value const> a);
void leaf_fp(Sink& sink, Ref<Value const> a);
void leaf_strip(Ref<Value> a);

}  // namespace data2::core::detail
