// An element type that counts its live instances and copies and can be told to
// throw from its copy constructor, for checking leaks, stray copies and the
// strong guarantee of container operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace d2test {

struct Counters {
  static inline long live = 0;
  static inline long copies = 0;
  static inline long moves = 0;
  // The copy that throws: 1 is the next one; 0 means never.
  static inline long throw_at = 0;
  static void reset_tallies() {
    copies = 0;
    moves = 0;
    throw_at = 0;
  }
};

struct CopyFailed : std::runtime_error {
  CopyFailed() : std::runtime_error("copy failed") {}
};

// Bytes is the element size; the value sits in the first word.
template <std::size_t Bytes>
class Counted {
  static_assert(Bytes % 8 == 0 && Bytes >= 8);

 public:
  static constexpr std::int64_t kDefault = -1;

  Counted() noexcept : Counted(kDefault) {}
  Counted(std::int64_t v) noexcept {  // NOLINT: implicit for brief tables
    words_[0] = v;
    ++Counters::live;
  }
  Counted(Counted const& o) {
    if (Counters::throw_at != 0 && --Counters::throw_at == 0) throw CopyFailed();
    for (std::size_t i = 0; i < kWords; ++i) words_[i] = o.words_[i];
    ++Counters::copies;
    ++Counters::live;
  }
  Counted(Counted&& o) noexcept {
    for (std::size_t i = 0; i < kWords; ++i) words_[i] = o.words_[i];
    ++Counters::moves;
    ++Counters::live;
  }
  Counted& operator=(Counted const& o) {
    if (Counters::throw_at != 0 && --Counters::throw_at == 0) throw CopyFailed();
    for (std::size_t i = 0; i < kWords; ++i) words_[i] = o.words_[i];
    ++Counters::copies;
    return *this;
  }
  Counted& operator=(Counted&& o) noexcept {
    for (std::size_t i = 0; i < kWords; ++i) words_[i] = o.words_[i];
    ++Counters::moves;
    return *this;
  }
  ~Counted() { --Counters::live; }

  std::int64_t value() const noexcept { return words_[0]; }

 private:
  static constexpr std::size_t kWords = Bytes / 8;
  std::int64_t words_[kWords] = {};  // the padding words too: copies read them
};

}  // namespace d2test
