// Export macro of the data2::core shared library: the library builds with hidden
// visibility, and every public function and every exception class carries this.
#pragma once

#if defined(_WIN32)
#if defined(DATA2_CORE_BUILDING)
#define DATA2_CORE_API __declspec(dllexport)
#else
#define DATA2_CORE_API __declspec(dllimport)
#endif
#else
#define DATA2_CORE_API __attribute__((visibility("default")))
#endif
