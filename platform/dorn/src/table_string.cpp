// The process-wide table of interned strings, and the identifier and number
// checks built on it.
//
// Lookups never lock: the table is split into shards, each an open-addressing
// array of atomic record pointers that only ever go from null to a record.
// Readers probe with acquire loads; a miss takes the shard's mutex, probes
// again and inserts. A full array is replaced by a larger copy, published with
// a release store; the old array stays reachable (a reader may still be in it)
// and, like every record, lives until the process ends.
//
// Every thread reads the records and the arrays, so none of them shares a
// cache line with memory that is written: records are carved from chunks of
// their shard that hold nothing else, and arrays and shards start and end on
// line boundaries. A record in an ordinary heap block would sit beside the
// next block of the thread that made it, whose every write would take the
// line away from the readers on other cores.
//
// In front of the shared table each thread keeps a small direct-mapped cache
// of the records it found last, keyed by a few bytes of the text: parsers ask
// for the same names and numbers over and over, and a hit costs neither the
// full hash nor a probe of memory that other threads write.

#include <dorn/message.hpp>
#include <dorn/table_string.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <vector>

namespace dorn {
namespace detail {
namespace {

// Range hash of the bytes, each widened from a signed 8-bit value; the same
// combine step the node families use for their own hashes.
std::uint64_t range_hash(char const* p, std::size_t n) noexcept {
  constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
  std::uint64_t h = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t k =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(p[i]))) * m;
    k ^= k >> 47;
    k *= m;
    h ^= k;
    h *= m;
    h += 0xe6546b64ULL;
  }
  return h;
}

// The slot index mixes the hash once more so that the low bits depend on all
// of it (the shard already took the high bits).
std::size_t slot_of(std::uint64_t h) noexcept {
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 32;
  return static_cast<std::size_t>(h);
}

constexpr std::size_t kLine = 64;

std::size_t whole_lines(std::size_t bytes) noexcept { return (bytes + kLine - 1) & ~(kLine - 1); }

// Memory on cache lines of its own.
void* lines(std::size_t bytes) {
  return ::operator new(whole_lines(bytes), std::align_val_t(kLine));
}
void free_lines(void* p) noexcept { ::operator delete(p, std::align_val_t(kLine)); }

struct Slots {
  using Slot = std::atomic<TableStringRep const*>;
  explicit Slots(std::size_t capacity)
      : mask(capacity - 1), slots(static_cast<Slot*>(lines(capacity * sizeof(Slot)))) {
    for (std::size_t i = 0; i < capacity; ++i) ::new (&slots[i]) Slot(nullptr);
  }
  Slots(Slots const&) = delete;
  Slots& operator=(Slots const&) = delete;
  ~Slots() { free_lines(slots); }  // the atomics need no destruction
  std::size_t mask;
  Slot* slots;
};

// The chunks that a shard's records are carved from, in order; records are
// never freed, so carving is a bump of a pointer. Guarded by the shard's mutex.
class Chunks {
 public:
  Chunks() = default;
  Chunks(Chunks const&) = delete;
  Chunks& operator=(Chunks const&) = delete;

  // n bytes aligned for a record; std::bad_alloc leaves everything as it was.
  char* carve(std::size_t n) {
    n = (n + alignof(TableStringRep) - 1) & ~(alignof(TableStringRep) - 1);
    if (static_cast<std::size_t>(end_ - next_) < n) refill(n);
    char* const p = next_;
    next_ += n;
    return p;
  }

 private:
  static constexpr std::size_t kFirst = 1024, kLargest = 64 * 1024;
  void refill(std::size_t n) {
    std::size_t const size = whole_lines(std::max(n, grow_));
    all_.reserve(all_.size() + 1);
    char* const c = static_cast<char*>(lines(size));
    all_.push_back(c);
    next_ = c;
    end_ = c + size;
    grow_ = std::min(grow_ * 2, kLargest);
  }
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t grow_ = kFirst;
  std::vector<char*> all_;  // every chunk, kept until the process ends
};

bool same_text(TableStringRep const* r, std::uint64_t h, char const* data,
               std::size_t size) noexcept {
  return r->hash == h && r->size == size && (size == 0 || std::memcmp(r->text(), data, size) == 0);
}

struct alignas(kLine) Shard {
  std::atomic<Slots const*> current{nullptr};
  std::mutex mutex;
  std::size_t count = 0;                      // guarded by mutex
  std::vector<std::unique_ptr<Slots>> owned;  // every array ever published; guarded by mutex
  Chunks records;                             // guarded by mutex

  TableStringRep const* find(Slots const& s, std::uint64_t h, char const* data,
                             std::size_t size) const noexcept {
    for (std::size_t i = slot_of(h) & s.mask;; i = (i + 1) & s.mask) {
      TableStringRep const* r = s.slots[i].load(std::memory_order_acquire);
      if (r == nullptr) return nullptr;
      if (same_text(r, h, data, size)) return r;
    }
  }

  static void place(Slots const& s, TableStringRep const* r) noexcept {
    std::size_t i = slot_of(r->hash) & s.mask;
    while (s.slots[i].load(std::memory_order_relaxed) != nullptr) i = (i + 1) & s.mask;
    s.slots[i].store(r, std::memory_order_release);
  }

  TableStringRep const* lookup(std::uint64_t h, char const* data, std::size_t size) {
    if (Slots const* s = current.load(std::memory_order_acquire))
      if (TableStringRep const* r = find(*s, h, data, size)) return r;
    return insert(h, data, size);
  }

  TableStringRep const* insert(std::uint64_t h, char const* data, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex);
    Slots const* s = current.load(std::memory_order_relaxed);
    if (s != nullptr)
      if (TableStringRep const* r = find(*s, h, data, size)) return r;

    // Reserve everything that can throw before anything is published.
    if (size > SIZE_MAX - sizeof(TableStringRep) - 1) throw std::bad_alloc();
    std::size_t capacity = s == nullptr ? 0 : s->mask + 1;
    std::unique_ptr<Slots> grown;
    if ((count + 1) * 4 > capacity * 3) {  // keep the load at or below 3/4
      owned.reserve(owned.size() + 1);
      grown = std::make_unique<Slots>(std::max<std::size_t>(64, capacity * 2));
    }
    // The record is reachable from the table from now on and never freed.
    char* const block = records.carve(sizeof(TableStringRep) + size + 1);
    auto* rep = ::new (block) TableStringRep{h, size};
    std::memcpy(block + sizeof(TableStringRep), data, size);
    block[sizeof(TableStringRep) + size] = '\0';

    if (grown) {
      if (s != nullptr)
        for (std::size_t i = 0; i <= s->mask; ++i)
          if (auto r = s->slots[i].load(std::memory_order_relaxed)) place(*grown, r);
      place(*grown, rep);
      current.store(grown.get(), std::memory_order_release);
      owned.push_back(std::move(grown));
    } else {
      place(*s, rep);
    }
    ++count;
    return rep;
  }
};

constexpr std::size_t kShardBits = 6;

// The first and last bytes of a text, in two words. For texts of up to 16
// bytes the pair together with the length determines the text, so two texts
// of equal length up to that size are equal exactly when their probes are.
struct Probe {
  std::uint64_t a = 0, b = 0;
  friend bool operator==(Probe const&, Probe const&) = default;
};

Probe probe(char const* p, std::size_t n) noexcept {
  Probe r;
  if (n >= 8) {
    std::memcpy(&r.a, p, 8);
    std::memcpy(&r.b, p + n - 8, 8);
  } else if (n >= 4) {
    std::uint32_t x, y;
    std::memcpy(&x, p, 4);
    std::memcpy(&y, p + n - 4, 4);
    r.a = x;
    r.b = y;
  } else {
    r.a = static_cast<unsigned char>(p[0]) |
          std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
          std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
  }
  return r;
}

constexpr std::size_t kCacheBits = 8;

struct ThreadCache {
  TableStringRep const* slot[std::size_t(1) << kCacheBits];
};

std::size_t cache_slot(Probe const& k, std::size_t n) noexcept {
  std::uint64_t h = (k.a ^ (k.b * 0x9e3779b97f4a7c15ULL) ^ n) * 0xbf58476d1ce4e5b9ULL;
  return static_cast<std::size_t>(h >> (64 - kCacheBits));
}

bool cached_text(TableStringRep const* r, Probe const& k, char const* data,
                 std::size_t size) noexcept {
  if (r == nullptr || r->size != size) return false;
  return size <= 16 ? probe(r->text(), size) == k : std::memcmp(r->text(), data, size) == 0;
}

// Never destroyed: table strings held by other statics stay valid during exit.
Shard* shards() {
  static Shard* const table = new Shard[std::size_t(1) << kShardBits];
  return table;
}

struct EmptyRecord {
  TableStringRep rep;
  char text[8];
};
constexpr EmptyRecord kEmpty{{0, 0}, {}};

}  // namespace

TableStringRep const* empty_rep() noexcept { return &kEmpty.rep; }

TableStringRep const* intern(char const* data, std::size_t size) {
  if (size == 0) return empty_rep();
  // Trivially destructible, so a thread's cache needs no exit-time work; the
  // records it points to are never freed.
  thread_local ThreadCache cache{};
  Probe const k = probe(data, size);
  TableStringRep const*& slot = cache.slot[cache_slot(k, size)];
  if (cached_text(slot, k, data, size)) return slot;
  std::uint64_t const h = range_hash(data, size);
  TableStringRep const* const r = shards()[h >> (64 - kShardBits)].lookup(h, data, size);
  slot = r;
  return r;
}

}  // namespace detail

int BasicTableString<char>::compare_(BasicTableString const& other) const noexcept {
  if (rep_ == other.rep_) return 0;
  std::size_t const n = std::min(size(), other.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto const a = static_cast<signed char>(data()[i]);
    auto const b = static_cast<signed char>(other.data()[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return size() < other.size() ? -1 : 1;  // equal texts share one record
}

NumberString::NumberString() : TableString("0", 1) {}

namespace detail {
namespace {

[[noreturn]] void reject(char const* key, char const* data, std::size_t size) {
  resource_core::BaseMsgID id("dorn:strings", key);
  id.addArgument(std::string(data, size));
  throw MessageException(Message(std::move(id)));
}

bool is_letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool is_identifier(char const* p, std::size_t n) noexcept {
  if (n == 0 || !is_letter(p[0])) return false;
  return std::all_of(p + 1, p + n, [](char c) { return is_letter(c) || is_digit(c) || c == '_'; });
}

bool starts_with_nocase(char const* p, char const* end, char const* word) noexcept {
  for (; *word != '\0'; ++p, ++word) {
    if (p == end) return false;
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *word) return false;
  }
  return true;
}

bool is_number_literal(char const* p, std::size_t n) noexcept {
  char const* const end = p + n;
  if (p != end && (*p == '+' || *p == '-')) ++p;
  if (starts_with_nocase(p, end, "nan")) {
    p += 3;
    if (p == end) return true;
    if (*p != '(') return false;
    char const* close = std::find(p + 1, end, ')');
    return close != end && close + 1 == end;
  }
  if (starts_with_nocase(p, end, "inf")) {
    p += 3;
    return p == end || (end - p == 5 && starts_with_nocase(p, end, "inity"));
  }
  char const* const intStart = p;
  while (p != end && is_digit(*p)) ++p;
  bool digits = p != intStart;
  if (p != end && *p == '.') {
    char const* const fracStart = ++p;
    while (p != end && is_digit(*p)) ++p;
    digits = digits || p != fracStart;
  }
  if (!digits) return false;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    char const* const expStart = p;
    while (p != end && is_digit(*p)) ++p;
    if (p == expStart) return false;
  }
  return p == end;
}

}  // namespace

ZelId ZelIdCheck::operator()(char const* data, std::size_t size) const {
  if (!is_identifier(data, size)) reject("InvalidIdentifier", data, size);
  return ZelId(TableString(data, size));
}

NumberString NumberStringCheck::operator()(char const* data, std::size_t size) const {
  if (!is_number_literal(data, size)) reject("InvalidNumberString", data, size);
  return NumberString(TableString(data, size));
}

std::vector<ZelId> parse_ids(char const* data, std::size_t size) {
  // Check the whole path first, so that the error names the path as written.
  std::vector<ZelId> ids;
  char const* const end = data + size;
  char const* part = data;
  for (;;) {
    char const* dot = std::find(part, end, '.');
    if (!is_identifier(part, static_cast<std::size_t>(dot - part)))
      reject("InvalidIdentifier", data, size);
    if (dot == end) break;
    part = dot + 1;
  }
  for (part = data;;) {
    char const* dot = std::find(part, end, '.');
    ids.push_back(ZelIdCheck{}(part, static_cast<std::size_t>(dot - part)));
    if (dot == end) break;
    part = dot + 1;
  }
  return ids;
}

MessageException id_path_too_short(std::size_t minimum, std::size_t actual) {
  resource_core::BaseMsgID id("dorn:strings", "IdPathTooShort");
  id.addArgument(static_cast<std::int64_t>(minimum));
  id.addArgument(static_cast<std::int64_t>(actual));
  return MessageException(Message(std::move(id)));
}

}  // namespace detail

std::ostream& operator<<(std::ostream& os, TableString const& s) {
  return os.write(s.data(), static_cast<std::streamsize>(s.size()));
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace dorn
