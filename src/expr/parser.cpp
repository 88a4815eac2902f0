// The expression reader: a hand-written recursive descent with ordered choice
// (the first alternative that succeeds wins and is never retried), greedy
// repetition that gives back only the item that failed, and whitespace skipped
// before every token. Its operator tokens and binding levels come from the
// operator table, once per process.
//
// Operators are read by binding power with the pending ones on an explicit
// stack of frames rather than one C++ call per level, and chains of operators
// and lists are loops, so only brackets cost the caller's stack, a few small
// frames each; together with the limit on their nesting that keeps parsing
// hostile text safe on small thread stacks.
//
// diagnose_expr runs the same reader with a diagnosis attached, in which the
// failure paths note where a token was due and what it was; so the grammar
// that says what went wrong is the one that read the text.
#include <data2/core/diagnose.hpp>
#include <data2/core/messages.hpp>
#include <data2/core/op.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <boost/regex.hpp>

#include "core/arena.hpp"
#include "core/never_destroyed.hpp"
#include "expr/diagnosis.hpp"
#include "expr/nodes.hpp"
#include "expr/spacing.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace data2::core {
namespace {

// Private to the library: callers catch dorn::MessageException.
class SyntaxError : public dorn::MessageException {
 public:
  explicit SyntaxError(std::string text)
      : MessageException(
            dorn::Message(tarvon::common::data2::core::expr::SyntaxError(std::move(text)))) {}
};

// Byte classes, looked up in one table: the six ASCII blanks, digits, letters,
// the bytes that may follow the first letter of an identifier, and those that
// may start a number (sign, digit, dot, or the first letter of nan and inf).
// Bytes from 128 up are in no class.
enum : std::uint8_t { kBlank = 1, kDigit = 2, kLetter = 4, kIdTail = 8, kNumberStart = 16 };
constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = kBlank;
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit | kIdTail;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = kLetter | kIdTail;
  t['_'] = kIdTail;
  for (int c :
       {'+', '-', '.', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'n', 'N', 'i', 'I'})
    t[c] |= kNumberStart;
  return t;
}();
constexpr bool in_class(char c, std::uint8_t k) noexcept {
  return (kClasses[static_cast<unsigned char>(c)] & k) != 0;
}
constexpr bool is_blank(char c) noexcept { return in_class(c, kBlank); }
constexpr bool is_digit(char c) noexcept { return in_class(c, kDigit); }
constexpr bool is_letter(char c) noexcept { return in_class(c, kLetter); }
constexpr char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Operator tokens, searched for the longest token that starts the remaining
// text. Each token has a binding power: the rungs of the precedence ladder,
// numbered from the tightest (the levels below the unary operators' keep their
// precedence, the unary operators take the next number, and the looser levels
// follow one number up); the prefix and postfix tables put every token at 0.
// A search asks for the tightest binding power in a range that has a token at
// the position, and takes that power's longest token there; so "&&" is first
// tried as "&", whose operand then fails, as the ladder tries its rungs in
// turn. Tokens are grouped by their first byte, so that a search reads only
// the group of the next byte; by binding power within a group and longest
// first within a power.
class TokenTable {
 public:
  struct Match {
    op::Id id;
    int power;
    std::size_t length;
  };

  // The first id stored for a text at one power keeps it.
  void insert(std::string const& text, op::Id id, int power = 0) {
    if (text.empty()) return;
    for (Entry const& e : entries_)
      if (e.power == power && e.text == text) return;
    entries_.push_back({text, id, power});
    std::stable_sort(entries_.begin(), entries_.end(), [](Entry const& a, Entry const& b) {
      if (a.text[0] != b.text[0]) return lead(a) < lead(b);
      if (a.power != b.power) return a.power < b.power;
      return a.text.size() > b.text.size();
    });
    groups_.fill({});
    for (std::size_t i = entries_.size(); i-- > 0;) {
      Group& g = groups_[lead(entries_[i])];
      g.begin = static_cast<std::uint16_t>(i);
      ++g.count;
      g.most = std::max(g.most, entries_[i].power);
    }
  }

  // The tightest power from lo to hi with a token at p, and its longest token.
  // p may be end, where the reader's texts have a NUL, which starts no token.
  bool find(char const* p, char const* end, int lo, int hi, Match& m) const noexcept {
    Group const& g = groups_[static_cast<unsigned char>(*p)];
    // Most searches end here: the byte starts no token as loose as lo.
    if (lo > g.most) return false;
    auto const room = static_cast<std::size_t>(end - p);
    Entry const* const first = entries_.data() + g.begin;
    for (Entry const* q = first; q != first + g.count; ++q) {
      Entry const& e = *q;
      if (e.power < lo) continue;
      if (e.power > hi) return false;
      if (e.text.size() <= room && same(e.text, p)) {
        m = {e.id, e.power, e.text.size()};
        return true;
      }
    }
    return false;
  }

  // The length of the longest token of power 0 at p (0 when none), and its id.
  std::size_t match(char const* p, char const* end, op::Id& id) const noexcept {
    Match m;
    if (!find(p, end, 0, 0, m)) return 0;
    id = m.id;
    return m.length;
  }

 private:
  struct Entry {
    std::string text;
    op::Id id;
    int power;
  };
  struct Group {
    std::uint16_t begin = 0;
    std::uint16_t count = 0;
    int most = -1;  // the loosest power of its tokens; -1, below every range, when it has none
  };
  static unsigned char lead(Entry const& e) noexcept {
    return static_cast<unsigned char>(e.text[0]);
  }
  // Tokens are a character or two: compared in place, not through memcmp, and
  // past the first byte, which the group shares.
  static bool same(std::string const& t, char const* p) noexcept {
    for (std::size_t i = 1; i < t.size(); ++i)
      if (t[i] != p[i]) return false;
    return true;
  }
  std::vector<Entry> entries_;  // by first byte, then power, longest first within it
  std::array<Group, 256> groups_{};
};

std::string printed(auto const& v) {
  std::ostringstream os;
  os << v;
  return std::move(os).str();
}

// Everything derived once from the operator table and the printers.
struct Grammar {
  int unary_power;  // the binding power of the prefix operators, whose operands bind tighter
  int top_power;    // the loosest binding power, that of an Expr
  TokenTable infix;
  TokenTable prefix;
  TokenTable postfix;
  std::string end_keyword;
  int end_lead;  // its first byte, or -1 for none
  std::string colon_keyword;
  MatrixExpr empty_matrix{Expressions<Row>()};

  Grammar() {
    // The unary operators bind looser than the levels below MUL's, tighter
    // than MUL's and the rest.
    auto const unary_level = static_cast<int>(op::precedence(op::MUL));
    auto const levels = static_cast<int>(op::max_precedence());
    unary_power = unary_level;
    top_power = levels;
    boost::regex const infix_format("%0 *(\\S+) *%1");
    boost::regex const after("%0(.*)");
    boost::regex const before("(.*)%0");
    boost::smatch m;
    // A table keeps the first operator stored for a token; each takes its
    // operators in id order (the prefix and postfix tokens are all distinct).
    for (std::int32_t i = 0; i < op::count; ++i) {
      auto const id = static_cast<op::Id>(i);
      std::string const& f = op::format(id);
      switch (op::fixity(id)) {
        case op::Fixity::PREFIX:
          if (boost::regex_match(f, m, before)) prefix.insert(m[1].str(), id);
          break;
        case op::Fixity::POSTFIX:
          if (boost::regex_match(f, m, after)) postfix.insert(m[1].str(), id);
          break;
        case op::Fixity::INFIX: {
          // Three-part ranges come from a fold of two-part ones, not a token.
          auto const level = static_cast<int>(op::precedence(id));
          if (op::arity(id) == 2 && level < levels && boost::regex_match(f, m, infix_format))
            infix.insert(m[1].str(), id, level < unary_level ? level : level + 1);
          break;
        }
      }
    }
    end_keyword = printed(EndExpr());
    end_lead = end_keyword.empty() ? -1 : static_cast<unsigned char>(end_keyword[0]);
    colon_keyword = printed(Colon());
  }
};

// Inlined: a short parse feels a call around the test of the guard.
[[gnu::always_inline]] inline Grammar const& grammar() {
  static detail::NeverDestroyed<Grammar> const g;
  return *g;
}

// Dotted-operator spacing: the text reads as if a blank followed every digit
// that comes before a dot and one of the bytes ' * / \ ^, so that "2.^x"
// reads as 2 .^ x instead of the number "2." and "^". Between tokens a blank
// changes nothing, so the reader works on the text as given and applies the
// rule only where it shows: a number stops before such a dot, and the
// contents of strings, unit texts and nan(...) payloads, which keep blanks,
// get the blank written in. An error names the spaced text.
//
// Whether a blank follows q, in a text that ends at end.
bool blank_due(char const* q, char const* end) noexcept {
  return end - q >= 3 && is_digit(q[0]) && q[1] == '.' && detail::follows_operator_dot(q[2]);
}

// [b, e) with the blanks due in it; bytes up to end decide, as the rule looks
// past the end of a content at the quote or bracket that closes it.
std::string spaced(char const* b, char const* e, char const* end) {
  std::string out;
  for (char const* q = b; q != e; ++q) {
    out.push_back(*q);
    if (blank_due(q, end)) out.push_back(' ');
  }
  return out;
}

// Whether a blank is due anywhere in [b, e).
bool any_blank_due(char const* b, char const* e, char const* end) noexcept {
  for (char const* q = std::find(b, e, '.'); q != e; q = std::find(q + 1, e, '.'))
    if (q != b && blank_due(q - 1, end)) return true;
  return false;
}

// An operator with work pending. A binary operator gets a frame once its
// token is read after its left operand, and keeps it while its chain goes
// on; the prefix operators before one operand share one frame.
struct Frame {
  // Where a chain of one binary power stands: before its first fold, with a
  // leading ":" pair that waits for the chain to show its shape, or later.
  enum Chain : std::uint8_t { kFirst, kRangeStart, kLater };
  int power;
  Chain chain;
  op::Id tok;               // binary: the token whose right operand is read
  char const* back;         // binary: where that token began
  std::size_t prefix_base;  // prefixes: theirs start here
};

// The reader's stacks: of values, pending frames, prefixes, matrix rows and
// entries. A push is compiled in place, not a call as the push of a vector
// was here, once per value or operator; growing moves the elements to a
// block twice the size.
template <class T>
class Stack {
 public:
  Stack() = default;
  Stack(Stack const&) = delete;
  Stack& operator=(Stack const&) = delete;
  ~Stack() { clear(0); }

  std::size_t size() const noexcept { return size_; }
  T* data() noexcept { return slots_; }
  T& back() noexcept { return slots_[size_ - 1]; }
  // Arguments must not refer to elements, which a growth moves.
  template <class... Args>
  void push(Args&&... args) {
    if (size_ == capacity_) grow();
    ::new (static_cast<void*>(slots_ + size_)) T(std::forward<Args>(args)...);
    ++size_;
  }
  void pop() noexcept { slots_[--size_].~T(); }
  void pop_to(std::size_t n) noexcept {
    while (size_ > n) pop();
  }
  // Shortens the stack to n without the destructors, for elements above n that
  // have been moved from and own nothing.
  void forget_to(std::size_t n) noexcept { size_ = n; }
  // Empties the stack, and lets go of its block when it holds more than keep.
  void clear(std::size_t keep) noexcept {
    pop_to(0);
    if (capacity_ > keep) {
      ::operator delete(slots_, std::align_val_t(alignof(T)));
      slots_ = nullptr;
      capacity_ = 0;
    }
  }

 private:
  static_assert(std::is_nothrow_move_constructible_v<T>);
  [[gnu::noinline]] void grow() {
    std::size_t const room = capacity_ == 0 ? 32 : 2 * capacity_;
    T* const fresh =
        static_cast<T*>(::operator new(room * sizeof(T), std::align_val_t(alignof(T))));
    for (std::size_t i = 0; i < size_; ++i) {
      ::new (static_cast<void*>(fresh + i)) T(std::move(slots_[i]));
      slots_[i].~T();
    }
    ::operator delete(slots_, std::align_val_t(alignof(T)));
    slots_ = fresh;
    capacity_ = room;
  }
  T* slots_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The one-entry list of a plain reference to each name, made at the name's
// first such use and kept, as the name's interned text is, for the life of
// the process. Every tree shares it, as nodes are immutable and a shared
// list reads, hashes and compares as a fresh one would; the reader's trees
// hold it without counting, so that threads reading the same names do not
// contend for its count, and a tree's storage can go at once without giving
// it back. Its count and its entry's are kKeptCount, which copies and
// releases leave alone.
class PlainLists {
 public:
  dorn::SharedVector<VarEntry> const& of(dorn::ZelId const& id) {
    if (Table const* t = table_.load(std::memory_order_acquire))
      if (Entry const* e = t->find(id.data())) return e->list;
    return insert(id);
  }

 private:
  // Threads that read new names look them up all the time: the look-up
  // reads an open-addressed table whose slots only ever go from null to an
  // entry, and takes the lock only to add one. A full table is replaced by
  // one of twice the size; the old ones stay, as readers may be in them.
  struct Entry {
    char const* text;  // interned: equal names have equal pointers
    dorn::SharedVector<VarEntry> list;
  };
  struct Table {
    explicit Table(std::size_t n) : mask(n - 1), slots(new std::atomic<Entry*>[n]()) {}
    static std::size_t start(char const* text) noexcept {
      return static_cast<std::size_t>(
          (reinterpret_cast<std::uintptr_t>(text) >> 4) * 0x9e3779b97f4a7c15ULL >> 20);
    }
    Entry* find(char const* text) const noexcept {
      for (std::size_t i = start(text) & mask;; i = (i + 1) & mask) {
        Entry* const e = slots[i].load(std::memory_order_acquire);
        if (!e || e->text == text) return e;
      }
    }
    void place(Entry* e) noexcept {
      std::size_t i = start(e->text) & mask;
      while (slots[i].load(std::memory_order_relaxed)) i = (i + 1) & mask;
      slots[i].store(e, std::memory_order_release);
    }
    std::size_t mask;
    std::unique_ptr<std::atomic<Entry*>[]> slots;
  };

  [[gnu::noinline]] dorn::SharedVector<VarEntry> const& insert(dorn::ZelId const& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Table* t = tables_.empty() ? nullptr : tables_.back().get();
    if (t)
      if (Entry const* e = t->find(id.data())) return e->list;
    // Everything that can fail comes before the list is made: a kept list
    // is never freed.
    if (!t || 2 * (count_ + 1) > t->mask + 1) {
      tables_.reserve(tables_.size() + 1);
      auto bigger = std::make_unique<Table>(t ? 2 * (t->mask + 1) : 256);
      if (t)
        for (std::size_t i = 0; i <= t->mask; ++i)
          if (Entry* e = t->slots[i].load(std::memory_order_relaxed)) bigger->place(e);
      tables_.push_back(std::move(bigger));
      t = tables_.back().get();
      table_.store(t, std::memory_order_release);
    }
    auto fresh = std::make_unique<Entry>();
    fresh->text = id.data();
    fresh->list = detail::NodeAccess::kept_plain(id);
    Entry* const e = fresh.release();
    t->place(e);
    ++count_;
    return e->list;
  }

  std::atomic<Table const*> table_{nullptr};
  std::mutex mutex_;
  std::vector<std::unique_ptr<Table>> tables_;  // guarded by mutex_, the last one current
  std::size_t count_ = 0;                       // guarded by mutex_
};

PlainLists& plain_lists() {
  static PlainLists* const lists = new PlainLists;  // never destroyed: trees may outlive statics
  return *lists;
}

// Names, numbers and unit texts recur from one parameter to the next. Each
// thread keeps, per slot, the last of each kind that it read with what it
// made of it, so that a repeat costs a compare of its bytes instead of the
// check and the intern table. With a name goes its plain list, looked up on
// first use. Aligned to a cache line, so that no 32-byte slot straddles two.
class alignas(64) TokenCache {
 public:
  // A text as a slot knows it: its length and two words read from its ends
  // (overlapping for short texts), which together determine a text of up to
  // 16 bytes; a longer one is compared byte by byte as well. Kept in the slot,
  // so that a hit reads only this thread's memory.
  struct Key {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::size_t size = 0;  // 0 while the slot is free: no token is empty
    bool operator==(Key const&) const = default;
  };

  // A name and the one-entry list of a plain reference to it, once asked for.
  struct Name {
    Key key;
    dorn::ZelId id;
    dorn::SharedVector<VarEntry> const* plain = nullptr;
  };

  // The slot of the identifier spelled by the n bytes at p, which the reader
  // has already delimited; it holds the name until the next name is read.
  // number() and unit() give the value of a number or unit text likewise.
  Name& name(char const* p, std::size_t n) {
    Key const k = key(p, n);
    Name& s = names_[slot(k)];
    if (!holds(s.key, s.id, k, p)) refill(s, k, p, n);
    return s;
  }
  dorn::NumberString const& number(char const* p, std::size_t n) {
    return recent(numbers_, p, n, [&] { return dorn::detail::NumberStringCheck{}(p, n); });
  }
  units2::core::ExprString const& unit(char const* p, std::size_t n) {
    return recent(units_, p, n, [&] {
      return units2::core::ExprString(units2::core::detail::CheckExprString({p, n}));
    });
  }
  // The one-entry list of a plain reference to the name in s.
  dorn::SharedVector<VarEntry> const& plain(Name& s) {
    if (!s.plain) make_plain(s);
    return *s.plain;
  }
  // The same for id, whose slot may have been taken since it was read.
  dorn::SharedVector<VarEntry> const& plain(dorn::ZelId const& id) {
    Key const k = key(id.data(), id.size());
    Name& s = names_[slot(k)];
    if (s.id.data() != id.data()) {  // equal texts share one record
      s.plain = nullptr;
      s.id = id;
      s.key = k;
    }
    return plain(s);
  }

 private:
  static constexpr int kSlotBits = 8;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  template <class T>
  struct Recent {
    Key key;
    T value;
  };

  // Out of line, as the list is looked up once per name and slot.
  [[gnu::noinline]] static void make_plain(Name& s) { s.plain = &plain_lists().of(s.id); }
  // A miss, out of line so that a hit saves and restores few registers.
  [[gnu::noinline]] static void refill(Name& s, Key const& k, char const* p, std::size_t n) {
    dorn::ZelId fresh = dorn::detail::ZelIdCheck{}(p, n);
    s.plain = nullptr;
    s.id = fresh;
    s.key = k;
  }

  // Tokens are short: loads from both ends, without a call.
  static Key key(char const* p, std::size_t n) noexcept {
    Key k;
    k.size = n;
    if (n >= 8) {
      std::memcpy(&k.head, p, 8);
      std::memcpy(&k.tail, p + n - 8, 8);
    } else if (n >= 4) {
      std::uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      k.head = a;
      k.tail = b;
    } else {
      auto const b = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
      k.head = b(0) | b(n / 2) << 8 | b(n - 1) << 16;
    }
    return k;
  }
  static std::size_t slot(Key const& k) noexcept {
    std::uint64_t const h =
        (k.head + k.size) * 0x9e3779b97f4a7c15ULL ^ k.tail * 0xbf58476d1ce4e5b9ULL;
    return static_cast<std::size_t>(h >> (64 - kSlotBits));
  }
  // Whether the slot of key `mine` and text `text` holds the text at p of key k.
  static bool holds(Key const& mine, dorn::TableString const& text, Key const& k,
                    char const* p) noexcept {
    return mine == k && (k.size <= 16 || std::memcmp(text.data(), p, k.size) == 0);
  }
  template <class T, class Make>
  static T const& recent(std::array<Recent<T>, kSlots>& slots, char const* p, std::size_t n,
                         Make&& make) {
    Key const k = key(p, n);
    Recent<T>& s = slots[slot(k)];
    if (!holds(s.key, s.value, k, p)) {
      s.value = make();
      s.key = k;
    }
    return s.value;
  }

  std::array<Name, kSlots> names_;
  std::array<Recent<dorn::NumberString>, kSlots> numbers_;
  std::array<Recent<units2::core::ExprString>, kSlots> units_;
};

// Working storage of one parse, kept per thread so that a parse allocates
// only the nodes it returns. Values under construction live on a stack; a
// node takes its operands from the top when it is built.
struct Scratch {
  TokenCache tokens;
  // A value under construction, or the mark of a colon argument. Every value
  // leaves the stack by a move, or by its bytes, into the node that takes it,
  // and then owns nothing: its destructor, another dispatch on its
  // alternative, has nothing to do and is skipped.
  class Item {
   public:
    template <class T>
    Item(T&& v, bool c) : colon(c) {
      ::new (&value_) Expr(std::forward<T>(v));
    }
    // The node that make() returns, which becomes the value with one move
    // less than a node passed in would take.
    template <class F>
    requires std::is_invocable_v<F&>
    explicit Item(F&& make) : colon(false) { ::new (&value_) Expr(make()); }
    Item(Item&& o) noexcept : colon(o.colon), live_(o.live_) {
      if (live_) ::new (&value_) Expr(std::move(o.value_));
    }
    Item& operator=(Item&&) = delete;
    ~Item() {
      if (live_) value_.~Expr();
    }
    Expr& value() noexcept { return value_; }
    // The value, whose bytes the caller takes over at once.
    Expr& released() noexcept {
      moved();
      return value_;
    }
    // The value has been moved from.
    void moved() noexcept { live_ = false; }
    bool colon;

   private:
    union {
      Expr value_;
    };
    bool live_ = true;
  };
  Stack<Item> vals;
  Stack<Frame> frames;
  Stack<Row> rows;
  Stack<op::Id> prefixes;
  Stack<VarEntry> entries;
  bool busy = false;

  void reset() noexcept {
    // Hostile text may have grown the stacks; do not keep that per thread.
    constexpr std::size_t keep = 4096;
    vals.clear(keep);
    frames.clear(keep);
    rows.clear(keep);
    prefixes.clear(keep);
    entries.clear(keep);
  }
};

class Parser {
 public:
  // With a diagnosis, the reader notes in it where and why it fails; only
  // its failure paths look at the pointer. The text is a string so that a
  // NUL follows its last byte: that byte is in no class, so the loops over a
  // class of bytes stop at the end without a test of their own.
  Parser(Grammar const& g, Scratch& s, detail::arena::Carving& c, std::string const& text,
         detail::Diagnosis* diag = nullptr)
      : g_(g),
        s_(s),
        c_(c),
        begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        diag_(diag) {}

  Expr run() {
    if (!whole()) fail();
    return detail::FamilyAccess::relocated<Expr>(s_.vals.back().released());
  }

  // Whether the whole text reads as one expression, which is then on the
  // value stack. Only text nested too deep throws, as that stops the reading
  // midway.
  bool whole() {
    skip();
    if (!expr()) return false;
    if (p_ == end_) return true;
    expect(p_, detail::kOperator | detail::kEnd);
    return false;
  }

 private:
  [[noreturn]] void fail() const { throw SyntaxError(spaced(begin_, end_, end_)); }

  // For a diagnosis: a token of the kinds in `what` was due at `at` and is
  // not there; a trap at the place of the last such note; a keyword or
  // number [b, at) that stopped right before a letter, digit or '_'. Only
  // the test of the pointer is inline, so that the reading paths stay as
  // small as they were.
  void expect(char const* at, std::uint32_t what) const noexcept {
    if (diag_ != nullptr) [[unlikely]]
      note_expected(at, what);
  }
  void cut(char const* b, char const* at, bool keyword) const noexcept {
    if (diag_ != nullptr) [[unlikely]]
      note_cut(b, at, keyword);
  }
  [[gnu::cold, gnu::noinline]] void note_expected(char const* at,
                                                  std::uint32_t what) const noexcept {
    diag_->expect(offset(at), what);
  }
  [[gnu::cold, gnu::noinline]] void note_trap(char const* at, std::uint32_t which) const noexcept {
    diag_->trap(offset(at), which);
  }
  [[gnu::cold, gnu::noinline]] void note_cut(char const* b, char const* at,
                                             bool keyword) const noexcept {
    if (at != end_ && in_class(*at, kIdTail)) diag_->cut(offset(b), offset(at), keyword);
  }
  std::size_t offset(char const* at) const noexcept {
    return static_cast<std::size_t>(at - begin_);
  }

  // Between tokens the position sits on a non-blank byte or at the end:
  // run() skips the blanks before the first token and every token read skips
  // those after it. So no rule skips before a token, and a position saved
  // between tokens is one to come back to.
  void skip() noexcept {
    while (is_blank(*p_)) ++p_;
  }
  void advance(char const* q) noexcept {
    p_ = q;
    skip();
  }
  // Takes c, a punctuation byte, if it is next (the NUL after the text is none).
  bool lit(char c) noexcept {
    if (*p_ == c) {
      advance(p_ + 1);
      return true;
    }
    return false;
  }
  bool keyword(std::string const& k) noexcept {
    if (static_cast<std::size_t>(end_ - p_) < k.size() || !std::equal(k.begin(), k.end(), p_))
      return false;
    advance(p_ + k.size());
    return true;
  }

  // Brackets of every kind count toward the nesting limit; chains of
  // operators and lists do not, as they cost no C++ stack.
  struct Nest {
    // at: the opening bracket.
    Nest(Parser& p, char const* at) : p(p) {
      if (++p.nesting_ > max_parse_depth) p.too_deep(at);
    }
    ~Nest() { --p.nesting_; }
    Parser& p;
  };
  [[noreturn]] void too_deep(char const* at) const {
    if (diag_ != nullptr) diag_->nested_too_deep(offset(at));
    fail();
  }

  // ------------------------------------------------------------ value stack

  template <class T>
  void push(T&& alt, bool colon = false) {
    s_.vals.push(std::forward<T>(alt), colon);
  }
  // Pushes the node that make() returns.
  template <class F>
  void push_made(F&& make) {
    s_.vals.push(std::forward<F>(make));
  }
  void pop_to(std::size_t mark) noexcept { s_.vals.pop_to(mark); }
  // Moves the values from mark up into a new list, in order, and pops them.
  // Each value's bytes are copied into its slot and the value is left as
  // moved from, so no node moves through a dispatch on its alternative: the
  // values the reader makes own their parts through pointers and hold none
  // into themselves.
  dorn::SharedVector<Expr> take(std::size_t mark) {
    Scratch::Item* const base = s_.vals.data() + mark;
    std::size_t const n = s_.vals.size() - mark;
    auto list = detail::ListAccess::relocated<Expr>(c_, n, [base, n](Expr* slots) noexcept {
      for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(static_cast<void*>(slots + i), static_cast<void const*>(&base[i].value()),
                    sizeof(Expr));
        base[i].moved();
      }
    });
    s_.vals.forget_to(mark);
    return list;
  }
  // The same for the rows or entries from mark up, which are handles: their
  // bytes are the whole of them.
  template <class T>
  dorn::SharedVector<T> take(Stack<T>& stack, std::size_t mark) {
    T* const base = stack.data() + mark;
    std::size_t const n = stack.size() - mark;
    auto list = detail::ListAccess::relocated<T>(c_, n, [base, n](T* slots) noexcept {
      std::memcpy(static_cast<void*>(slots), static_cast<void const*>(base), n * sizeof(T));
    });
    stack.forget_to(mark);
    return list;
  }
  // Replaces the top k values by the application of id to them.
  void reduce(op::Id id, std::size_t k) {
    std::size_t const mark = s_.vals.size() - k;
    Expressions1<Expr> ops(take(mark));
    push_made([&] { return detail::NodeAccess::op(id, std::move(ops)); });
  }

  // ------------------------------------------------------------ operators

  // Expr, read by binding power. The operand on top of the value stack takes
  // the tightest binary operator that comes next and is tighter than the one
  // pending; its right operand is read in turn, and an operand that ends
  // gives its value to the operator pending, whose chain goes on or ends.
  // Each pending operator is a frame, so a chain costs no C++ stack. On
  // success one value more is on the stack.
  bool expr() {
    Stack<Frame>& frames = s_.frames;
    std::size_t const base = frames.size();
    int const unary = g_.unary_power;
    int limit = g_.top_power;  // the loosest power the next operand may hold
    for (;;) {
      bool ok = operand(limit);
      int done = 0;  // when ok, powers below this one are closed on the top value
      for (;;) {
        if (!ok) {
          // The operand failed: pending prefixes fail with it; a pending
          // binary operator gives its token back and ends its chain.
          if (frames.size() == base) return false;
          Frame& top = frames.back();
          if (top.power == unary) {
            s_.prefixes.pop_to(top.prefix_base);
          } else {
            p_ = top.back;
            finish(top);
            done = top.power + 1;
            ok = true;
          }
          frames.pop();
          continue;
        }
        Frame* const top = frames.size() > base ? &frames.back() : nullptr;
        int const pending = top ? top->power : g_.top_power + 1;
        TokenTable::Match m;
        if (done < pending && g_.infix.find(p_, end_, done, pending - 1, m)) {
          frames.push(Frame{m.power, Frame::kFirst, m.id, p_, 0});
          advance(p_ + m.length);
          limit = m.power - 1;
          break;
        }
        if (!top) return true;
        if (top->power == unary) {
          for (std::size_t i = s_.prefixes.size(); i-- > top->prefix_base;)
            reduce(s_.prefixes.data()[i], 1);
          s_.prefixes.pop_to(top->prefix_base);
          frames.pop();
          done = unary + 1;
          continue;
        }
        fold(*top);
        if (g_.infix.find(p_, end_, top->power, top->power, m)) {
          top->tok = m.id;
          top->back = p_;
          advance(p_ + m.length);
          limit = top->power - 1;
          break;
        }
        finish(*top);
        done = top->power + 1;
        frames.pop();
      }
    }
  }

  // An operand that may hold powers up to limit: prefix tokens where the
  // unary power is among them, then a Primary and its postfix tokens.
  bool operand(int limit) {
    if (limit >= g_.unary_power) {
      op::Id id{};
      std::size_t n = g_.prefix.match(p_, end_, id);
      // Most operands have no prefix and leave the list of them alone.
      if (n != 0) {
        std::size_t const base = s_.prefixes.size();
        do {
          advance(p_ + n);
          s_.prefixes.push(id);
        } while ((n = g_.prefix.match(p_, end_, id)) != 0);
        s_.frames.push(Frame{g_.unary_power, Frame::kFirst, op::Id{}, nullptr, base});
      }
    }
    return postfix();
  }

  // Left to right, on the operand at the top of the stack; a leading ":" pair
  // followed by another pair makes one three-part range.
  void fold(Frame& f) {
    switch (f.chain) {
      case Frame::kFirst:
        if (f.tok == op::COLON2) {
          f.chain = Frame::kRangeStart;
          return;
        }
        reduce(f.tok, 2);
        break;
      case Frame::kRangeStart:
        reduce(op::COLON3, 3);
        break;
      default:
        reduce(f.tok, 2);
        break;
    }
    f.chain = Frame::kLater;
  }

  void finish(Frame& f) {
    if (f.chain == Frame::kRangeStart) reduce(op::COLON2, 2);
  }

  // Postfix: a Primary, then any number of postfix tokens.
  bool postfix() {
    if (!primary()) return false;
    for (;;) {
      op::Id id{};
      std::size_t const n = g_.postfix.match(p_, end_, id);
      if (n == 0) return true;
      advance(p_ + n);
      reduce(id, 1);
    }
  }

  // The bytes of [b, e) as the spaced text has them: in place, or with the
  // blanks due written into buf.
  std::string_view as_spaced(char const* b, char const* e, std::string& buf) const {
    if (!any_blank_due(b, e, end_)) return {b, static_cast<std::size_t>(e - b)};
    buf = spaced(b, e, end_);
    return buf;
  }

  // ------------------------------------------------------------ primaries
  // Each pushes one value and returns true, or leaves the stack and the
  // position as they were and returns false.

  bool primary() {
    if (p_ == end_) {
      no_operand(p_);
      return false;
    }
    char const* const start = p_;
    unsigned char const c = static_cast<unsigned char>(*p_);
    if (in_class(*p_, kNumberStart) && number()) return true;
    if (c == '\'' && string()) return true;
    p_ = start;
    if (c == g_.end_lead && keyword(g_.end_keyword)) {
      cut(start, start + g_.end_keyword.size(), true);
      push(EndExpr());
      return true;
    }
    p_ = start;
    bool ok = false;
    if (c == '[')
      ok = matrix();
    else if (is_letter(c))
      ok = variable();
    else if (c == '{')
      ok = unit_binding();
    else if (c == '(')
      ok = parenthesised();
    if (!ok) {
      p_ = start;
      no_operand(start);
    }
    return ok;
  }

  // For a diagnosis: no operand at `at`. A prefix operator there is one that
  // may not stand there, as "2^-x" has it: where one may, operand() has taken
  // them all.
  void no_operand(char const* at) const noexcept {
    if (diag_ != nullptr) [[unlikely]]
      note_no_operand(at);
  }
  [[gnu::cold, gnu::noinline]] void note_no_operand(char const* at) const noexcept {
    note_expected(at, detail::kOperand);
    op::Id id{};
    if (g_.prefix.match(at, end_, id) != 0) note_trap(at, detail::kPrefixAfterPower);
  }

  bool parenthesised() {
    Nest nest(*this, p_);
    advance(p_ + 1);
    std::size_t const mark = s_.vals.size();
    if (expr()) {
      if (lit(')')) return true;
      expect(p_, detail::kCloseParen | detail::kOperator);
      pop_to(mark);
    }
    return false;
  }

  static bool ci(char const* p, char const* end, char const* word) noexcept {
    for (; *word; ++word, ++p)
      if (p == end || lower(*p) != *word) return false;
    return true;
  }

  // NumberText: sign, then digits with an optional fraction, or "." and digits,
  // then an optional exponent; or nan, nan(...), inf, infinity in any case.
  bool number() {
    // No byte is read past the NUL after the text, which ends every test here.
    char const* q = p_;
    if (*q == '+' || *q == '-') ++q;
    auto const digit = [](char const* r) { return is_digit(*r); };
    bool payload = false;  // nan(...): a blank may be due inside
    if (digit(q) || (*q == '.' && digit(q + 1))) {
      while (digit(q)) ++q;
      // A dot that starts a dotted operator is not the number's.
      if (*q == '.' && !(q != p_ && blank_due(q - 1, end_))) {
        ++q;
        while (digit(q)) ++q;
      }
      if (*q == 'e' || *q == 'E') {
        char const* r = q + 1;
        if (*r == '+' || *r == '-') ++r;
        if (digit(r)) {
          while (digit(r)) ++r;
          q = r;
        }
      }
    } else if (ci(q, end_, "nan")) {
      q += 3;
      if (q != end_ && *q == '(') {
        char const* close = std::find(q + 1, end_, ')');
        if (close == end_) return false;
        payload = true;
        q = close + 1;
      } else {
        cut(p_, q, false);
      }
    } else if (ci(q, end_, "inf")) {
      q += 3;
      if (ci(q, end_, "inity")) q += 5;
      cut(p_, q, false);
    } else {
      return false;
    }
    if (payload) return spaced_number(q);
    push_made([&] { return s_.tokens.number(p_, static_cast<std::size_t>(q - p_)); });
    advance(q);
    return true;
  }
  // The number [p_, q) with a payload, in which blanks may be due.
  [[gnu::noinline]] bool spaced_number(char const* q) {
    std::string buf;
    std::string_view const text = as_spaced(p_, q, buf);
    push_made([&] { return s_.tokens.number(text.data(), text.size()); });
    advance(q);
    return true;
  }

  // StringText: quotes around the content, "''" inside standing for one quote.
  // Out of line: folded into expr(), it slowed the paths of names and numbers.
  [[gnu::noinline]] bool string() {
    char const* const first = p_ + 1;
    char const* close = first;
    bool pairs = false;
    for (;; close += 2) {
      close = std::find(close, end_, '\'');
      if (close == end_) {
        expect(end_, detail::kClosingQuote);
        return false;
      }
      if (close + 1 == end_ || close[1] != '\'') break;
      pairs = true;
    }
    std::string buf;
    std::string_view const inside = as_spaced(first, close, buf);
    std::string content = pairs ? single_quotes(inside) : std::string(inside);
    push(StringExpr(detail::NodeAccess::quoted(c_, std::move(content))));
    advance(close + 1);
    return true;
  }

  // The content of a string whose quotes inside come in pairs, each pair
  // standing for one quote.
  static std::string single_quotes(std::string_view inside) {
    std::string out;
    out.reserve(inside.size());
    for (std::size_t i = 0; i < inside.size(); ++i) {
      out.push_back(inside[i]);
      if (inside[i] == '\'') ++i;
    }
    return out;
  }

  // The cache slot of the identifier that comes next, or null.
  TokenCache::Name* identifier() {
    if (!is_letter(*p_)) return nullptr;
    char const* q = p_ + 1;
    while (in_class(*q, kIdTail)) ++q;
    TokenCache::Name& name = s_.tokens.name(p_, static_cast<std::size_t>(q - p_));
    advance(q);
    return &name;
  }

  // Matrix: "[" "]", or "[" rows separated by ";" "]"; a row is expressions
  // separated by "," or nothing.
  bool matrix() {
    Nest nest(*this, p_);
    char const* const start = p_;
    if (lit('[') && lit(']')) {
      push(g_.empty_matrix);
      return true;
    }
    p_ = start;
    lit('[');
    std::size_t const mark = s_.vals.size();
    Stack<Row>& rows = s_.rows;
    std::size_t const rows_mark = rows.size();
    do {
      std::size_t const row_mark = s_.vals.size();
      sequence();
      // A matrix holds no empty row.
      if (s_.vals.size() != row_mark)
        rows.push(detail::NodeAccess::row(Expressions<Expr>(take(row_mark))));
    } while (lit(';'));
    if (!lit(']')) {
      expect(p_, detail::kCloseBracket);
      rows.pop_to(rows_mark);
      pop_to(mark);
      return false;
    }
    Expressions<Row> list(take(rows, rows_mark));
    push_made([&] { return detail::NodeAccess::matrix(std::move(list)); });
    return true;
  }

  // One or more expressions separated by ","; or none.
  void sequence() {
    char const* before = p_;
    if (!expr()) {
      p_ = before;
      return;
    }
    for (;;) {
      before = p_;
      if (!lit(',')) {
        expect(p_, detail::kElementComma | detail::kOperator);
        if (diag_ != nullptr) [[unlikely]]
          if (starts_operand(p_)) note_trap(p_, detail::kBlankBetweenElements);
        return;
      }
      if (!expr()) {
        p_ = before;
        return;
      }
    }
  }

  // Whether an operand, or a token that could start one, is at q.
  bool starts_operand(char const* q) const noexcept {
    if (q == end_) return false;
    op::Id id{};
    return in_class(*q, kLetter | kDigit) || *q == '.' || *q == '\'' || *q == '[' || *q == '{' ||
           *q == '(' || g_.prefix.match(q, end_, id) != 0;
  }

  // Entries separated by "."; each an identifier with an optional argument list.
  bool variable() {
    TokenCache::Name* const name = identifier();
    if (!name) return false;
    // A plain name, with neither an argument list nor a further entry next.
    char const c = peek();
    if (c != '(' && c != '.') {
      push_made(
          [&] { return detail::NodeAccess::var(Expressions1<VarEntry>(s_.tokens.plain(*name))); });
      return true;
    }
    std::size_t const mark = s_.entries.size();
    entry(*name);
    for (;;) {
      char const* const before = p_;
      if (!lit('.') || !entry()) {
        p_ = before;
        break;
      }
    }
    Expressions1<VarEntry> list(take(s_.entries, mark));
    push_made([&] { return detail::NodeAccess::var(std::move(list)); });
    return true;
  }

  bool entry() {
    TokenCache::Name* const name = identifier();
    if (!name) {
      expect(p_, detail::kName);
      return false;
    }
    entry(*name);
    return true;
  }

  // The next byte; 0 at the end.
  char peek() const noexcept { return p_ == end_ ? '\0' : *p_; }

  // The rest of an entry after its identifier, which the argument list may
  // evict from its cache slot: an optional argument list.
  void entry(TokenCache::Name& name) {
    // Without an argument list the slot still holds the name.
    if (peek() != '(') {
      s_.entries.push(s_.tokens.plain(name).front());
      return;
    }
    dorn::ZelId const id = name.id;
    char const* const before = p_;
    if (lit('(')) {
      Nest nest(*this, before);
      std::size_t const mark = s_.vals.size();
      arguments();
      if (lit(')')) {
        Scratch::Item* const items = s_.vals.data() + mark;
        auto const make = [items](std::size_t i) {
          return items[i].colon ? Argument(Colon())
                                : detail::FamilyAccess::relocated<Argument>(items[i].released());
        };
        Arguments args(detail::ListAccess::made<Argument>(c_, s_.vals.size() - mark, make));
        pop_to(mark);
        s_.entries.push(detail::NodeAccess::carved_entry(c_, id, std::move(args)));
        return;
      }
      expect(p_, detail::kCloseParen);
      pop_to(mark);
    }
    p_ = before;
    s_.entries.push(s_.tokens.plain(id).front());
  }

  // One or more arguments separated by ","; or none.
  void arguments() {
    char const* before = p_;
    if (!argument()) {
      p_ = before;
      return;
    }
    for (;;) {
      before = p_;
      if (!lit(',')) {
        expect(p_, detail::kArgumentComma | detail::kOperator);
        return;
      }
      if (!argument()) {
        p_ = before;
        return;
      }
    }
  }

  // An expression, or else the colon keyword (a marked value stands for it).
  bool argument() {
    char const* const before = p_;
    if (expr()) return true;
    p_ = before;
    if (keyword(g_.colon_keyword)) {
      push(EndExpr(), true);
      return true;
    }
    p_ = before;
    return false;
  }

  // "{" Expr "," UnitText "}".
  bool unit_binding() {
    Nest nest(*this, p_);
    lit('{');
    std::size_t const mark = s_.vals.size();
    if (!expr()) return false;
    if (std::optional<units2::core::ExprString> const unit = unit_text()) {
      // The record is allocated before the value's bytes move into it.
      UnitBindExpr bound = detail::NodeAccess::unit_bind(c_, s_.vals.back().value(), *unit);
      s_.vals.back().moved();
      pop_to(mark);
      push(std::move(bound));
      return true;
    }
    pop_to(mark);
    return false;
  }

  // "," UnitText "}", giving the unit text: blanks before and right after the
  // opening quote are skipped (the quote is read as a token); then at least
  // one character other than a quote, up to the closing one.
  std::optional<units2::core::ExprString> unit_text() {
    if (!lit(',')) {
      expect(p_, detail::kUnitComma | detail::kOperator);
      return std::nullopt;
    }
    if (!lit('\'')) {
      expect(p_, detail::kUnitQuote);
      return std::nullopt;
    }
    if (p_ == end_ || *p_ == '\'') {
      expect(p_, detail::kUnitText);
      return std::nullopt;
    }
    char const* const close = std::find(p_ + 1, end_, '\'');
    if (close == end_) {
      expect(end_, detail::kClosingQuote);
      return std::nullopt;
    }
    std::string buf;
    std::string_view const text = as_spaced(p_, close, buf);
    units2::core::ExprString const unit = s_.tokens.unit(text.data(), text.size());
    advance(close + 1);
    if (!lit('}')) {
      expect(p_, detail::kCloseBrace);
      return std::nullopt;
    }
    return unit;
  }

  Grammar const& g_;
  Scratch& s_;
  detail::arena::Carving& c_;  // where the nodes are made
  char const* const begin_;
  char const* p_;
  char const* const end_;
  std::size_t nesting_ = 0;
  detail::Diagnosis* const diag_;
};

// The calling thread's scratch and carving. The scratch is made on the heap
// at the thread's first parse: its token cache is some 26 KB, which in thread
// storage every thread of the process would carry, whether it parses or not.
// Both are reached through this one block, as in a shared library each
// look-up of thread storage is a call. The thread's exit destroys the
// scratch; a parse that runs after that on the same thread (from the
// destructor of another thread-local object) is told so by scratch_gone, and
// takes a scratch of its own.
struct ThreadReader {
  Scratch* scratch = nullptr;
  detail::arena::Carving* carving = nullptr;
  bool scratch_gone = false;
};
constinit thread_local ThreadReader t_reader;

struct ThreadScratch {
  std::unique_ptr<Scratch> scratch;
  ~ThreadScratch() {
    t_reader.scratch = nullptr;
    t_reader.scratch_gone = true;
  }
};

// Null once the thread's scratch has been destroyed. Should memory run out,
// the thread stays without one and tries again at its next parse.
[[gnu::noinline]] Scratch* first_scratch(ThreadReader& r) {
  if (r.scratch_gone) return nullptr;
  thread_local ThreadScratch mine;
  mine.scratch = std::make_unique<Scratch>();
  r.scratch = mine.scratch.get();
  return r.scratch;
}

// The thread's carving, another part's thread storage, found at the first parse.
[[gnu::noinline]] detail::arena::Carving& first_carving(ThreadReader& r) noexcept {
  r.carving = &detail::arena::carving();
  return *r.carving;
}

// The calling thread's scratch, or a fresh one should a parse ever run inside
// another on the same thread, or after the thread's own has gone.
class ScratchLease {
 public:
  explicit ScratchLease(ThreadReader& r) {
    Scratch* mine = r.scratch;
    if (mine == nullptr) [[unlikely]]
      mine = first_scratch(r);
    if (mine == nullptr || mine->busy) [[unlikely]] {
      spare_ = std::make_unique<Scratch>();
      mine = spare_.get();
    }
    s_ = mine;
    s_->busy = true;
  }
  ~ScratchLease() {
    s_->reset();
    s_->busy = false;
  }
  Scratch& get() noexcept { return *s_; }

 private:
  std::unique_ptr<Scratch> spare_;
  Scratch* s_;
};

}  // namespace

Expr parse_expr(std::string const& text) {
  Grammar const& g = grammar();
  ThreadReader* reader = &t_reader;
  // Kept in a register: the compiler would otherwise look the block up again
  // after the next call, which is the look-up the block saves.
  asm("" : "+r"(reader));
  detail::arena::Parse parse(reader->carving != nullptr ? *reader->carving
                                                        : first_carving(*reader));
  ScratchLease lease(*reader);
  Scratch& s = lease.get();
  Expr e = Parser(g, s, parse.carving, text).run();
  parse.top = detail::tree_top(e);
  return e;
}

std::size_t detail::node_range_bytes() noexcept {
  return arena::chunks_in_use() * arena::kChunkBytes;
}

std::optional<SyntaxProblem> diagnose_expr(std::string_view text) {
  Grammar const& g = grammar();
  detail::Diagnosis d;
  {
    // Scratch of its own: the thread's lease stays inlined in parse_expr.
    // The reader needs the NUL after the text, which a view need not have.
    auto const scratch = std::make_unique<Scratch>();
    std::string const copy(text);
    try {
      if (Parser(g, *scratch, detail::arena::carving(), copy, &d).whole()) return std::nullopt;
    } catch (SyntaxError const&) {
      // brackets nested too deep, noted as such
    }
  }
  return detail::describe(text, d);
}

}  // namespace data2::core
