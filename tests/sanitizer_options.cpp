// Linked into the test binaries of an address-sanitized build. The tests of
// requests no allocator can meet expect std::bad_alloc, which the sanitizer's
// allocator gives only when it may return null; ASAN_OPTIONS still overrides.
extern "C" char const* __asan_default_options() { return "allocator_may_return_null=1"; }
