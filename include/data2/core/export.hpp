/// Export macro of the data2::core shared library: the library builds with hidden
/// visibility, and every public function and every exception class carries this.
///
/// @code
///   DATA2_CORE_API char const* version() noexcept;              // a public function
///   DATA2_CORE_API std::uint64_t hash_value(Expr const& e);     // one of an overload set
///   class DATA2_CORE_API Value { ... };                          // a public class
/// @endcode
/// @file
#pragma once

#if defined(_WIN32)
#if defined(DATA2_CORE_BUILDING)
#define DATA2_CORE_API __declspec(dllexport)
#else
#define DATA2_CORE_API __declspec(dllimport)
#endif
#else
/// Marks a name that the shared library exports.
#define DATA2_CORE_API __attribute__((visibility("default")))
#endif
