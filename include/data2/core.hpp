// data2::core: every public header of the library.
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/hash.hpp>
#include <data2/core/messages.hpp>
#include <data2/core/relatable.hpp>
#include <data2/core/shared_vector.hpp>
#include <data2/core/value.hpp>
#include <data2/core/version.hpp>
#include <data2/core/colon.hpp>
#include <data2/core/convert.hpp>
#include <data2/core/indexing.hpp>
#include <data2/core/type_text.hpp>
