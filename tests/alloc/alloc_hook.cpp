// glibc lets a program replace malloc; the originals stay reachable as
// __libc_*. Every allocation of the process, operator new included, passes here.
#include "alloc/alloc_hook.hpp"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<std::int64_t> countdown{0};  // 0: not armed; k > 0: the k-th next allocation fails
std::atomic<bool> reached{false};
std::atomic<std::int64_t> outstanding{0};

bool fail_now() {
  if (countdown.load(std::memory_order_relaxed) == 0) return false;
  if (countdown.fetch_sub(1, std::memory_order_relaxed) != 1) return false;
  reached.store(true, std::memory_order_relaxed);
  return true;
}
void* counted(void* p) {
  if (p) outstanding.fetch_add(1, std::memory_order_relaxed);
  return p;
}
}  // namespace

namespace alloc_hook {
void arm(std::size_t n) {
  reached.store(false, std::memory_order_relaxed);
  countdown.store(static_cast<std::int64_t>(n), std::memory_order_relaxed);
}
bool disarm() {
  countdown.store(0, std::memory_order_relaxed);
  return reached.load(std::memory_order_relaxed);
}
std::int64_t live() { return outstanding.load(std::memory_order_relaxed); }
Pause::Pause() : saved_(countdown.exchange(0, std::memory_order_relaxed)) {}
Pause::~Pause() { countdown.store(saved_, std::memory_order_relaxed); }
}  // namespace alloc_hook

extern "C" {
void* malloc(std::size_t n) {
  if (fail_now()) {
    errno = ENOMEM;
    return nullptr;
  }
  return counted(__libc_malloc(n));
}
void* calloc(std::size_t k, std::size_t n) {
  if (fail_now()) {
    errno = ENOMEM;
    return nullptr;
  }
  return counted(__libc_calloc(k, n));
}
void* realloc(void* p, std::size_t n) {
  if (!p) return malloc(n);
  if (n == 0) {
    outstanding.fetch_sub(1, std::memory_order_relaxed);
    __libc_free(p);
    return nullptr;
  }
  if (fail_now()) {
    errno = ENOMEM;
    return nullptr;  // p stays valid and counted
  }
  return __libc_realloc(p, n);
}
void* memalign(std::size_t align, std::size_t n) {
  if (fail_now()) {
    errno = ENOMEM;
    return nullptr;
  }
  return counted(__libc_memalign(align, n));
}
void* aligned_alloc(std::size_t align, std::size_t n) { return memalign(align, n); }
int posix_memalign(void** out, std::size_t align, std::size_t n) {
  void* p = memalign(align, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) {
  if (!p) return;
  outstanding.fetch_sub(1, std::memory_order_relaxed);
  __libc_free(p);
}
// The library carves parsed trees from an address range it reserves with
// one large mapping, and takes them from malloc when it cannot: refused that
// mapping, every node passes here too, and each of their allocations can fail.
void* mmap(void* addr, std::size_t n, int prot, int flags, int fd, off_t offset) {
  if ((flags & MAP_NORESERVE) != 0) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  long const r = syscall(SYS_mmap, addr, n, prot, flags, fd, offset);
  if (r < 0 && r > -4096) {
    errno = static_cast<int>(-r);
    return MAP_FAILED;
  }
  return reinterpret_cast<void*>(r);
}
}
