/// data2::core: every public header of the library, for callers that use
/// several families at once.
///
/// @code
///   #include <data2/core.hpp>
///   data2::core::Expr e = data2::core::parse_expr("a * 2");
///   std::string text = data2::core::to_string(e);   // "a * 2"
/// @endcode
/// @file
#pragma once

#include <data2/core/family.hpp>
#include <data2/core/record.hpp>
#include <data2/core/arg_spec.hpp>
#include <data2/core/colon.hpp>
#include <data2/core/constant_expr.hpp>
#include <data2/core/diagnose.hpp>
#include <data2/core/convert.hpp>
#include <data2/core/export.hpp>
#include <data2/core/expr.hpp>
#include <data2/core/hash.hpp>
#include <data2/core/indexing.hpp>
#include <data2/core/literal.hpp>
#include <data2/core/messages.hpp>
#include <data2/core/names.hpp>
#include <data2/core/op.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>
#include <data2/core/queries.hpp>
#include <data2/core/relatable.hpp>
#include <data2/core/resolve.hpp>
#include <data2/core/shared_vector.hpp>
#include <data2/core/tokens.hpp>
#include <data2/core/type_expr.hpp>
#include <data2/core/type_text.hpp>
#include <data2/core/unit_expr.hpp>
#include <data2/core/value.hpp>
#include <data2/core/version.hpp>
