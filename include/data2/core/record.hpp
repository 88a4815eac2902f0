/// The one shared-record handle of the library. A record is an immutable heap
/// object whose head holds an atomic reference count (1 when made) and a
/// cached hash (0 until known); every handle to it is one pointer. Copies share
/// the record, the last holder frees it, and unshare() gives a holder a
/// private copy before an in-place rewrite (copy-on-write). The handle itself
/// is internal; what users see of it is use_count() and unshare() of the
/// types that hold one.
///
/// @code
///   data2::core::Value a;
///   data2::core::Value b = a;   // one record: a.use_count() == 2
///   b.unshare();                // b now holds a copy of its own, and a the original
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/hash.hpp>
#include <data2/core/shared_vector.hpp>

#include <atomic>
#include <cstdint>
#include <utility>

namespace data2::core::detail {

struct Record {
  Record() noexcept = default;
  // A copy is a new record: count 1, the cached hash carried over.
  Record(Record const& o) noexcept : hash(o.hash) {}
  Record& operator=(Record const&) = delete;

  mutable std::atomic<std::int64_t> count{1};
  HashCache hash;
};

struct Reaping;
// Destroys a dead record without recursing, as reap_block does a block
// (shared_vector.hpp): what dies with it is queued, not destroyed inside it.
DATA2_CORE_API void reap_record(Record* r, void (*teardown)(Record*, Reaping&) noexcept) noexcept;

// What the handle needs of a record type that only the library's sources see
// in full: tearing a dead one down and copying a live one. The definitions
// live with the library's sources, which instantiate them once per record type.
template <class R>
struct DATA2_CORE_API RecordOps {
  static void teardown(Record* r, Reaping& q) noexcept;
  static Record* copy(Record const* r);
};

// The library's access to a handle's pointer, for a teardown that takes the
// handle's reference over.
struct HandleAccess;

template <class R>
class Shared {
 public:
  // Adopts a fresh record.
  explicit Shared(R* r) noexcept : r_(r) {}
  Shared(Shared const& o) noexcept : r_(o.r_) {
    if (r_ && r_->count.load(std::memory_order_relaxed) < dorn::detail::kKeptCount) {
      r_->count.fetch_add(1);
      node_retained(r_);
    }
  }
  // The source is left empty: it may only be destroyed or assigned.
  Shared(Shared&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
  // The new record is held before the old one is released.
  Shared& operator=(Shared o) noexcept {
    std::swap(r_, o.r_);
    return *this;
  }
  ~Shared() { release(r_); }
  friend void swap(Shared& a, Shared& b) noexcept { std::swap(a.r_, b.r_); }

  R const* get() const noexcept { return static_cast<R const*>(r_); }
  R const* operator->() const noexcept { return get(); }
  // Both handles hold the very same record.
  bool same(Shared const& o) const noexcept { return r_ == o.r_; }
  void const* identity() const noexcept { return r_; }
  // Holders of the record; 0 for an empty handle.
  long use_count() const noexcept { return r_ ? static_cast<long>(r_->count.load()) : 0; }
  // The record made private to this handle (copied when others hold it too):
  // the one way to write to a record. Others holding the old one see no change.
  R& unshare() {
    if (r_->count.load(std::memory_order_relaxed) != 1) {
      Record* mine = RecordOps<R>::copy(r_);
      release(std::exchange(r_, mine));
    }
    return *static_cast<R*>(r_);
  }

 private:
  friend struct HandleAccess;
  static void release(Record* r) noexcept {
    if (r && dorn::detail::last_holder(r->count)) reap_record(r, &RecordOps<R>::teardown);
  }

  Record* r_;
};

}  // namespace data2::core::detail
