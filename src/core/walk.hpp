// The protocol walks: compare, equality, equality ignoring annotation, hash,
// fingerprint, strip, children and rebuild, for every family, derived from
// the field lists of fields.hpp. None recurses on the C++ stack beyond a
// fixed depth: each keeps its pending work on an explicit stack of tasks, so
// trees built in code may be of any depth. Work is done in field order, depth
// first, so that every result and every error is the one a recursive reading
// of the field lists would give.
//
// A traversable type is a family node (Family<N, ...>: the index, then its
// alternative's fields) or a composite that a list holds (Fields<T>).
#pragma once

#include <data2/core/family.hpp>

#include "core/fields.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace data2::core::detail {

// ---------------------------------------------------------------- task stack

// A stack whose first entries live in the walk's own frame: most trees are
// shallow, and then a walk allocates nothing. Deeper, it moves to the heap,
// doubling as it grows. Tasks are plain data, copied as bytes.
template <class T, std::size_t Inline = 32>
class TaskStack {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  TaskStack() noexcept = default;
  TaskStack(TaskStack const&) = delete;
  TaskStack& operator=(TaskStack const&) = delete;
  ~TaskStack() {
    if (base_ != small_) std::free(base_);
  }

  // Kept as pointers, so that a push or a pop is one compare and one move.
  bool empty() const noexcept { return top_ == base_; }
  std::size_t size() const noexcept { return static_cast<std::size_t>(top_ - base_); }
  void push(T const& t) {
    if (top_ == end_) grow();
    *top_++ = t;
  }
  T pop() noexcept { return *--top_; }
  // The entry just taken off, in place: valid until the next push. Its
  // fields read straight into registers, where a copy of the entry would go
  // through the frame.
  T const& take() noexcept { return *--top_; }
  T& top() noexcept { return top_[-1]; }
  // Entries by position from the bottom; valid until the next push.
  T* data() noexcept { return base_; }
  // Drops the entries from position n up.
  void truncate(std::size_t n) noexcept { top_ = base_ + n; }

 private:
  // Out of line and cold: the steps that push stay small.
  [[gnu::noinline, gnu::cold]] void grow() {
    std::size_t const n = size();
    std::size_t const cap = static_cast<std::size_t>(end_ - base_) * 2;
    // On the heap already, the block grows where it is when it can: a large
    // one is remapped, not copied.
    bool const small = base_ == small_;
    auto* bigger =
        static_cast<T*>(small ? std::malloc(cap * sizeof(T))
                              : std::realloc(static_cast<void*>(base_), cap * sizeof(T)));
    if (!bigger) throw std::bad_alloc();
    if (small) std::memcpy(static_cast<void*>(bigger), base_, n * sizeof(T));
    base_ = bigger;
    top_ = bigger + n;
    end_ = bigger + cap;
  }

  T small_[Inline];
  T* base_ = small_;
  T* top_ = small_;
  T* end_ = small_ + Inline;
};

// ---------------------------------------------------------------- shapes

template <class N>
constexpr bool is_family_v = NodeFamily<std::remove_const_t<N>>;

template <class A>
constexpr bool transparent_v = [] {
  if constexpr (requires { Fields<A>::transparent; })
    return Fields<A>::transparent;
  else
    return false;
}();

// The field tuple of composite a: its own fields, or its record's.
template <class A>
auto fields_of(A const& a) {
  using F = Fields<A>;
  if constexpr (F::cache == Cache::Record)
    return F::of(F::rec(a));
  else
    return F::of(a);
}
template <class A>
auto const& slot_of(A const& a) noexcept {
  using F = Fields<A>;
  if constexpr (F::cache == Cache::Record)
    return F::rec(a).hash;
  else
    return F::slot(a);
}

template <class A>
using FieldTuple = decltype(fields_of(std::declval<A const&>()));
template <class Tuple>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<Tuple>>;

// The number of leaf fields before the first child: those are settled at
// once, the rest in order through the stack.
template <class Tuple>
constexpr std::size_t leading_leaves = []<std::size_t... I>(std::index_sequence<I...>) {
  using T = std::remove_cvref_t<Tuple>;
  constexpr bool leaf[] = {is_leaf<std::tuple_element_t<I, T>>..., false};
  std::size_t k = 0;
  while (k < sizeof...(I) && leaf[k]) ++k;
  return k;
}
(std::make_index_sequence<field_count<Tuple>>{});

// Integer fields are read by value, so they can only be settled at once: the
// field lists put them before every child.
template <class Tuple>
constexpr bool values_lead = []<std::size_t... I>(std::index_sequence<I...>) {
  using T = std::remove_cvref_t<Tuple>;
  constexpr bool value[] = {(kind_of<std::tuple_element_t<I, T>> == Kind::Val)..., false};
  for (std::size_t i = leading_leaves<Tuple>; i < sizeof...(I); ++i)
    if (value[i]) return false;
  return true;
}
(std::make_index_sequence<field_count<Tuple>>{});

template <std::size_t From, std::size_t To, class F>
void for_range(F&& f) {
  if constexpr (From < To) {
    f(std::integral_constant<std::size_t, From>{});
    for_range<From + 1, To>(f);
  }
}
// From the last index down to From: pushed this way, tasks come off the stack
// in field order.
template <std::size_t From, std::size_t To, class F>
void for_range_down(F&& f) {
  if constexpr (From < To) {
    f(std::integral_constant<std::size_t, To - 1>{});
    for_range_down<From, To - 1>(f);
  }
}

// f(alternative) for family node n; "invalid visit" for an index outside it.
template <class N, class F>
[[gnu::always_inline]] inline decltype(auto) on_alternative(N const& n, F&& f) {
  using R = decltype(f(std::declval<typename N::Alternatives::first const&>()));
  return dispatch<R>(typename N::Alternatives{}, n.id(), kInvalidVisit,
                     [&](auto t) -> R { return f(*get_if<typename decltype(t)::type>(&n)); });
}
template <class N, class F>
[[gnu::always_inline]] inline decltype(auto) on_alternative_mut(N& n, F&& f) {
  using R = decltype(f(std::declval<typename N::Alternatives::first&>()));
  return dispatch<R>(typename N::Alternatives{}, n.id(), kInvalidVisit, [&](auto t) -> R {
    return f(FamilyAccess::alt<typename decltype(t)::type>(n));
  });
}

// f(child) for every node or composite that descriptor d holds, in order;
// inlined into every step of every walk.
template <class D, class F>
[[gnu::always_inline]] inline void each_child(D const& d, F&& f) {
  constexpr Kind k = kind_of<D>;
  if constexpr (k == Kind::Child) {
    f(*d.v);
  } else if constexpr (k == Kind::List) {
    for (auto const& x : *d.v) f(x);
  } else if constexpr (k == Kind::OptChild) {
    if (*d.v) f(**d.v);
  } else if constexpr (k == Kind::OptList) {
    if (*d.v)
      for (auto const& x : **d.v) f(x);
  } else if constexpr (k == Kind::Single) {
    f(**d.v);
  }
}

// ---------------------------------------------------------------- hash

template <class N>
std::uint64_t hash_of(N const& n);

// The hash of field d, where child(x) gives the hash of each node it holds.
template <class D, class Child>
[[gnu::always_inline]] inline std::uint64_t field_hash_with(D const& d, Child&& child) {
  constexpr Kind k = kind_of<D>;
  if constexpr (k == Kind::Val || k == Kind::Ref) {
    return leaf_hash(d);
  } else if constexpr (k == Kind::List || k == Kind::OptList) {
    if constexpr (k == Kind::OptList)
      if (!*d.v) return kAbsent;
    std::uint64_t h = 0;
    each_child(d, [&](auto const& x) { h = combine(h, child(x)); });
    return h;
  } else {
    if constexpr (k == Kind::OptChild)
      if (!*d.v) return kAbsent;
    std::uint64_t h = 0;
    each_child(d, [&](auto const& x) { h = child(x); });
    return h;
  }
}

template <class D>
std::uint64_t field_hash(D const& d) {
  return field_hash_with(d, [](auto const& x) { return hash_of(x); });
}

// A record hashes like the range of its fields, each hashed by field(d).
template <class Tuple, class Field>
[[gnu::always_inline]] inline std::uint64_t fold_with(Tuple const& t, Field&& field) {
  std::uint64_t h = 0;
  std::apply([&](auto const&... d) { ((h = combine(h, field(d))), ...); }, t);
  return h;
}

template <class Tuple>
std::uint64_t fold(Tuple const& t) {
  return fold_with(t, [](auto const& d) { return field_hash(d); });
}

// Computes a's content hash from its fields and caches it: the slow side of
// content(), kept out of line so that the cached read stays small.
template <class A>
[[gnu::noinline]] std::uint64_t fill_content(A const& a) {
  std::uint64_t const h = fold(fields_of(a));
  slot_of(a).set(h);
  return h;
}

// The content hash of composite a, from its cache when that is filled;
// otherwise computed from its fields and stored.
template <class A>
std::uint64_t content(A const& a) {
  using F = Fields<A>;
  if constexpr (transparent_v<A>) {
    return field_hash(std::get<0>(fields_of(a)));
  } else if constexpr (F::cache == Cache::None) {
    return fold(fields_of(a));
  } else {
    std::uint64_t const h = slot_of(a).get();
    return h != 0 ? h : fill_content(a);
  }
}

template <class N>
bool known_hash(N const& n, std::uint64_t& out);

// Whether a's content hash can be had without visiting its children, and if
// so that hash.
template <class A>
[[gnu::always_inline]] inline bool known_content(A const& a, std::uint64_t& out) {
  using F = Fields<A>;
  if constexpr (transparent_v<A>) {
    auto const d = std::get<0>(fields_of(a));
    if constexpr (is_leaf<decltype(d)>) {
      out = field_hash(d);
      return true;
    } else {
      bool known = false;
      each_child(d, [&](auto const& c) { known = known_hash(c, out); });
      return known;
    }
  } else if constexpr (F::cache == Cache::None) {
    static_assert(leading_leaves<FieldTuple<A>> == field_count<FieldTuple<A>>,
                  "a composite with children caches its hash or is transparent");
    out = fold(fields_of(a));
    return true;
  } else {
    out = slot_of(a).get();
    return out != 0;
  }
}

template <class N>
[[gnu::always_inline]] inline bool known_hash(N const& n, std::uint64_t& out) {
  if constexpr (is_family_v<N>) {
    if (n.id() >= N::Alternatives::size) return false;  // the walk's visit throws
    if (!on_alternative(n, [&](auto const& a) { return known_content(a, out); })) return false;
    out = combine(out, n.id());
    return true;
  } else {
    return known_content(n, out);
  }
}

// Children that cannot hold a node like themselves except through another
// family (a matrix row, a variable entry, an argument around its
// expression) are walked inside their parent's step, to a depth that their
// types bound; every other child gets a task of its own.
template <class N>
constexpr bool walks_inline();

// An alternative that holds only leaves, or that is a wrapper around a child
// with tasks of its own.
template <class A>
constexpr bool inline_alternative() {
  if constexpr (leading_leaves<FieldTuple<A>> == field_count<FieldTuple<A>>) {
    return true;
  } else if constexpr (transparent_v<A>) {
    using D = std::tuple_element_t<0, FieldTuple<A>>;
    if constexpr (kind_of<D> == Kind::Child)
      return !walks_inline<typename Desc<D>::node>();
    else
      return false;
  } else {
    return false;
  }
}

template <class N>
constexpr bool walks_inline() {
  if constexpr (!is_family_v<N>)
    return true;
  else
    return []<class... As>(Alternatives<As...>) {
      return (inline_alternative<As>() && ...);
    }(typename N::Alternatives{});
}
template <class N>
constexpr bool walks_inline_v = walks_inline<N>();

// A hash walk keeps one slot per child task whose hash a parent waits for: a
// child known at once writes it when its parent is expanded, the others when
// their own task completes. The parent then folds its fields in order,
// reading those slots.
struct HashWalk;

struct HashTask {
  void const* p;
  void (*run)(void const*, HashWalk&, std::size_t slot, std::size_t base);
  std::size_t slot;  // where the node's own hash goes
  std::size_t base;  // its children's first slot, once it is expanded
};

struct HashWalk {
  TaskStack<HashTask> tasks;
  TaskStack<std::uint64_t, 64> slots;
};

template <class N>
void hash_expand(void const* p, HashWalk& w, std::size_t slot, std::size_t);

// f(d) for each field descriptor of n's composite (its alternative's for a family).
template <class N, class F>
void each_field(N const& n, F&& f) {
  auto all = [&](auto const& a) {
    std::apply([&](auto const&... d) { (f(d), ...); }, fields_of(a));
  };
  if constexpr (is_family_v<N>)
    on_alternative(n, all);
  else
    all(n);
}

// Schedules what c's hash waits for: c itself, or, for a child walked inline,
// its own children.
template <class C>
[[gnu::always_inline]] inline void expand_child(C const& c, HashWalk& w) {
  if constexpr (walks_inline_v<C>) {
    each_field(c,
               [&](auto const& d) { each_child(d, [&](auto const& x) { expand_child(x, w); }); });
  } else {
    std::uint64_t h = 0;
    bool const known = known_hash(c, h);
    std::size_t const k = w.slots.size();
    w.slots.push(h);
    if (!known) w.tasks.push({&c, &hash_expand<C>, k, 0});
  }
}

template <class N>
std::uint64_t hash_from(N const& n, std::uint64_t const*& next);

// The content of composite a, reading child task hashes from `next` on; a
// cache, where a has one, is filled.
template <class A>
[[gnu::always_inline]] inline std::uint64_t content_from(A const& a, std::uint64_t const*& next) {
  auto field = [&](auto const& d) {
    return field_hash_with(d, [&](auto const& x) { return hash_from(x, next); });
  };
  auto const t = fields_of(a);
  if constexpr (transparent_v<A>) {
    return field(std::get<0>(t));
  } else {
    std::uint64_t const h = fold_with(t, field);
    if constexpr (Fields<A>::cache != Cache::None) slot_of(a).set(h);
    return h;
  }
}

// The hash of node n: its alternative's content combined with its index.
template <class N>
[[gnu::always_inline]] inline std::uint64_t own_hash(N const& n, std::uint64_t const*& next) {
  if constexpr (is_family_v<N>)
    return combine(on_alternative(n, [&](auto const& a) { return content_from(a, next); }), n.id());
  else
    return content_from(n, next);
}

// A child's hash: from its slot when it had a task, computed in place when
// it is walked inline.
template <class N>
[[gnu::always_inline]] inline std::uint64_t hash_from(N const& n, std::uint64_t const*& next) {
  if constexpr (walks_inline_v<N>)
    return own_hash(n, next);
  else
    return *next++;
}

template <class N>
void hash_complete(void const* p, HashWalk& w, std::size_t slot, std::size_t base) {
  std::uint64_t const* next = w.slots.data() + base;
  std::uint64_t const h = own_hash(*static_cast<N const*>(p), next);
  w.slots.truncate(base);
  w.slots.data()[slot] = h;
}

// Schedules n's completion, then, above it, the children it waits for.
template <class N>
void hash_expand(void const* p, HashWalk& w, std::size_t slot, std::size_t) {
  N const& n = *static_cast<N const*>(p);
  std::size_t const base = w.slots.size();
  std::size_t const mark = w.tasks.size();
  w.tasks.push({p, &hash_complete<N>, slot, base});
  each_field(n, [&](auto const& d) { each_child(d, [&](auto const& c) { expand_child(c, w); }); });
  if (w.tasks.size() == mark + 1) {
    (void)w.tasks.pop();  // nothing to wait for
    hash_complete<N>(p, w, slot, base);
  }
}

// Fills the caches of the subtree under root, children before parents.
// Steps of the root's own family are called directly (see run_pairs).
template <class N>
std::uint64_t hash_walk(N const& root) {
  HashWalk w;
  w.slots.push(0);
  hash_expand<N>(&root, w, 0, 0);
  while (!w.tasks.empty()) {
    HashTask const& t = w.tasks.take();
    void const* const p = t.p;
    auto const run = t.run;
    std::size_t const slot = t.slot, base = t.base;
    if (run == &hash_expand<N>)
      hash_expand<N>(p, w, slot, base);
    else if (run == &hash_complete<N>)
      hash_complete<N>(p, w, slot, base);
    else
      run(p, w, slot, base);
  }
  return w.slots.data()[0];
}

// Most trees are shallow, and plain recursion hashes them for less than the
// walk's tasks and slots cost. A subtree below a fixed depth goes to the walk,
// so the stack a hash needs stays bounded however deep the tree is: 64 steps,
// where only a family node takes a frame (under 160 bytes in an optimised
// build). A balanced tree of 1e5 nodes needs about 40; with fewer, its lowest
// levels went to the walk one small subtree at a time, each paying for the
// walk's set-up.
inline constexpr int kHashRecursionDepth = 64;

template <class N>
std::uint64_t hash_bounded(N const& n, int depth);

// One step of the recursion: n's hash, its children hashed one step deeper.
// Inlined, so that a child that is not a family node (a row, an entry) is
// hashed inside its parent's frame: only family nodes cost a call.
template <class N>
[[gnu::always_inline]] inline std::uint64_t hash_step(N const& n, int depth);

// The content of composite a, its children hashed at the given depth; a
// cache, where a has one, is read first and filled.
template <class A>
[[gnu::always_inline]] inline std::uint64_t content_bounded(A const& a, int depth) {
  auto field = [&](auto const& d) {
    return field_hash_with(d, [&](auto const& x) {
      if constexpr (is_family_v<std::decay_t<decltype(x)>>)
        return hash_bounded(x, depth);
      else
        return hash_step(x, depth);
    });
  };
  using F = Fields<A>;
  if constexpr (transparent_v<A>) {
    return field(std::get<0>(fields_of(a)));
  } else {
    if constexpr (F::cache != Cache::None)
      if (std::uint64_t const cached = slot_of(a).get(); cached != 0) return cached;
    std::uint64_t const h = fold_with(fields_of(a), field);
    if constexpr (F::cache != Cache::None) slot_of(a).set(h);
    return h;
  }
}

template <class N>
[[gnu::always_inline]] inline std::uint64_t hash_step(N const& n, int depth) {
  if (depth == 0) {
    std::uint64_t h;
    if (known_hash(n, h)) return h;
    return hash_walk(n);
  }
  if constexpr (is_family_v<N>)
    return combine(on_alternative(n, [&](auto const& a) { return content_bounded(a, depth - 1); }),
                   n.id());
  else
    return content_bounded(n, depth - 1);
}

template <class N>
std::uint64_t hash_bounded(N const& n, int depth) {
  return hash_step(n, depth);
}

template <class N>
std::uint64_t hash_of(N const& n) {
  return hash_bounded(n, kHashRecursionDepth);
}

// ---------------------------------------------------------------- childless nodes

// One bit per alternative of family N that holds only leaves: the step of
// such a node pushes no task.
template <class N>
constexpr std::uint32_t childless_mask = []<class... As>(Alternatives<As...>) {
  static_assert(sizeof...(As) <= 32);
  std::uint32_t m = 0, bit = 1;
  ((m |= leading_leaves<FieldTuple<As>> == field_count<FieldTuple<As>> ? bit : 0u, bit <<= 1), ...);
  return m;
}(typename N::Alternatives{});

template <class N>
constexpr bool has_childless_v = [] {
  if constexpr (is_family_v<N>)
    return childless_mask<N> != 0;
  else
    return false;
}();

// Whether the step of family node x pushes no task: its alternative holds
// only leaves, or its index is outside the family (the step throws).
template <class N>
[[gnu::always_inline]] inline bool childless(N const& x) noexcept {
  std::uint64_t const id = x.id();
  return id >= N::Alternatives::size || ((childless_mask<N> >> id) & 1u) != 0;
}
// The same for the pair step of x and y: also when their indices differ.
template <class N>
[[gnu::always_inline]] inline bool settles_at_once(N const& x, N const& y) noexcept {
  return x.id() != y.id() || childless(x);
}

// ---------------------------------------------------------------- pairwise walks
// compare, == and equal_ignore_annotation share one shape: a stack of tasks
// over pairs, each task either settling the answer or pushing the pairs
// below it. The first task that settles gives the answer. The walk takes
// over from a bounded recursion (below) where trees are deep.

enum class Pairwise { Compare, Equal, Eia };

template <Pairwise K>
using PairResult = std::conditional_t<K == Pairwise::Compare, std::uint8_t, bool>;

template <Pairwise K>
struct PairTask {
  void const* a;
  void const* b;
  PairResult<K> (*run)(void const*, void const*, TaskStack<PairTask>&);
};

// What a task answers when it settles nothing: 0 for compare, true otherwise.
template <Pairwise K>
constexpr PairResult<K> kGoOn = K == Pairwise::Compare ? PairResult<K>(0) : PairResult<K>(true);

template <Pairwise K, class D>
PairResult<K> leaf_pair(D const& a, D const& b) {
  if constexpr (K == Pairwise::Compare)
    return leaf_cmp(a, b);
  else if constexpr (K == Pairwise::Equal)
    return leaf_eq(a, b);
  else
    return leaf_eia(a, b);
}

// Family nodes of different alternatives order by their index and are never
// equal: whether that settles a and b, and if so the answer in r. Nodes
// whose index names no alternative are left to the visit, which throws.
template <Pairwise K, class N>
[[gnu::always_inline]] inline bool told_apart(N const& a, N const& b, PairResult<K>& r) noexcept {
  std::uint64_t const x = a.id(), y = b.id();
  if (x == y || x >= N::Alternatives::size || y >= N::Alternatives::size) return false;
  if constexpr (K == Pairwise::Compare)
    r = x < y ? 1 : 2;
  else
    r = false;
  return true;
}

template <Pairwise K, class N>
PairResult<K> pair_node(void const* pa, void const* pb, TaskStack<PairTask<K>>& s);

template <Pairwise K, class N>
void push_pair(TaskStack<PairTask<K>>& s, N const& a, N const& b) {
  s.push({&a, &b, &pair_node<K, N>});
}

template <Pairwise K, class T>
PairResult<K> pair_leaf(void const* pa, void const* pb, TaskStack<PairTask<K>>&) {
  return leaf_pair<K>(Ref<T const>{static_cast<T const*>(pa)},
                      Ref<T const>{static_cast<T const*>(pb)});
}

// A result known in advance, settled when its turn comes.
template <Pairwise K>
PairResult<K> pair_result(void const* pa, void const*, TaskStack<PairTask<K>>&) {
  return static_cast<PairResult<K>>(reinterpret_cast<std::uintptr_t>(pa));
}

// What a composite's caches settle before its fields: for ==, cached hashes
// that differ; except for equality ignoring annotation, one record held by
// both. Whether they settle a and b, with the answer in r.
template <Pairwise K, class A>
[[gnu::always_inline]] inline bool caches_settle(A const& a, A const& b, PairResult<K>& r) {
  using F = Fields<A>;
  if constexpr (K == Pairwise::Equal && F::cache == Cache::Inline)
    if (content(a) != content(b)) {
      r = false;
      return true;
    }
  if constexpr (K != Pairwise::Eia && F::cache == Cache::Record)
    if (&F::rec(a) == &F::rec(b)) {
      r = kGoOn<K>;
      return true;
    }
  return false;
}

// Absent orders first; an absent pair is equal. Whether either of a and b is
// absent, with the answer in r.
template <Pairwise K, class O>
[[gnu::always_inline]] inline bool absence_settles(O const& a, O const& b,
                                                   PairResult<K>& r) noexcept {
  if (a && b) return false;
  if constexpr (K == Pairwise::Compare)
    r = order3(!a && b, a && !b);
  else
    r = !a && !b;
  return true;
}

// What two lists settle before their elements: a shared block is equal
// where identity counts, and lists of different sizes are unequal except to
// compare, which orders a proper prefix first. Whether that settles them,
// with the answer in r; otherwise n is the number of element pairs to visit
// and r the answer should they all be equal.
template <Pairwise K, bool CmpIdentity, class L>
[[gnu::always_inline]] inline bool lists_settle(L const& a, L const& b, std::size_t& n,
                                                PairResult<K>& r) noexcept {
  if constexpr (K == Pairwise::Equal || (K == Pairwise::Compare && CmpIdentity))
    if (same_block(a, b)) {
      r = kGoOn<K>;
      return true;
    }
  std::size_t const na = a.size(), nb = b.size();
  if constexpr (K == Pairwise::Compare) {
    n = na < nb ? na : nb;
    r = order(na, nb);
    return false;
  } else {
    r = na == nb;
    n = na;
    return na != nb;
  }
}

// Pairwise over the elements. A leading run of pairs that settle without
// tasks (leaves, or told apart by their index) is settled in the loop; the
// rest goes onto the stack.
template <Pairwise K, class L, bool CmpIdentity>
[[gnu::always_inline]] inline PairResult<K> list_step(L const& a, L const& b,
                                                      TaskStack<PairTask<K>>& s) {
  using E = typename L::value_type;
  std::size_t n;
  PairResult<K> last;
  if (lists_settle<K, CmpIdentity>(a, b, n, last)) return last;
  // Read once: the pushes below could alias the lists as far as the compiler knows.
  E const* const xa = a.begin();
  E const* const xb = b.begin();
  std::size_t i = 0;
  if constexpr (has_childless_v<E>) {
    for (; i < n && settles_at_once(xa[i], xb[i]); ++i)
      if (PairResult<K> const r = pair_node<K, E>(&xa[i], &xb[i], s); r != kGoOn<K>) return r;
  }
  if constexpr (K == Pairwise::Compare)
    if (last != kGoOn<K>) {
      if (i == n) return last;
      s.push({reinterpret_cast<void const*>(std::uintptr_t{last}), nullptr, &pair_result<K>});
    }
  while (n-- > i) push_pair<K>(s, xa[n], xb[n]);
  return kGoOn<K>;
}

template <Pairwise K, class L, bool CmpIdentity>
PairResult<K> pair_list(void const* pa, void const* pb, TaskStack<PairTask<K>>& s) {
  return list_step<K, L, CmpIdentity>(*static_cast<L const*>(pa), *static_cast<L const*>(pb), s);
}

template <Pairwise K, class D, class O = typename Desc<D>::opt>
[[gnu::always_inline]] inline PairResult<K> opt_step(O const& a, O const& b,
                                                     TaskStack<PairTask<K>>& s) {
  if (PairResult<K> r; absence_settles<K>(a, b, r)) return r;
  if constexpr (kind_of<D> == Kind::OptList) {
    return list_step<K, typename Desc<D>::list, true>(*a, *b, s);
  } else {
    push_pair<K>(s, *a, *b);
    return kGoOn<K>;
  }
}

template <Pairwise K, class D>
PairResult<K> pair_opt(void const* pa, void const* pb, TaskStack<PairTask<K>>& s) {
  using O = typename Desc<D>::opt;
  return opt_step<K, D>(*static_cast<O const*>(pa), *static_cast<O const*>(pb), s);
}

template <Pairwise K, class P>
PairResult<K> pair_single(void const* pa, void const* pb, TaskStack<PairTask<K>>& s) {
  P const& a = *static_cast<P const*>(pa);
  P const& b = *static_cast<P const*>(pb);
  if constexpr (K != Pairwise::Eia)
    if (a == b) return kGoOn<K>;
  push_pair<K>(s, *a, *b);
  return kGoOn<K>;
}

template <Pairwise K, class D>
void push_field(TaskStack<PairTask<K>>& s, D const& a, D const& b) {
  constexpr Kind k = kind_of<D>;
  static_assert(k != Kind::Val, "integer fields come before every child");
  if constexpr (k == Kind::Ref) {
    s.push({a.v, b.v, &pair_leaf<K, std::remove_const_t<typename Desc<D>::type>>});
  } else if constexpr (k == Kind::Child) {
    push_pair<K>(s, *a.v, *b.v);
  } else if constexpr (k == Kind::List) {
    s.push({a.v, b.v, &pair_list<K, typename Desc<D>::list, Desc<D>::cmp_identity>});
  } else if constexpr (k == Kind::OptChild || k == Kind::OptList) {
    s.push({a.v, b.v, &pair_opt<K, D>});
  } else {
    s.push({a.v, b.v, &pair_single<K, typename Desc<D>::ptr>});
  }
}

template <Pairwise K, class A>
// Out of line, so that the dispatch of pair_node stays small and a task
// saves few registers.
[[gnu::noinline]] PairResult<K> pair_composite(A const& a, A const& b, TaskStack<PairTask<K>>& s) {
  if (PairResult<K> r; caches_settle<K>(a, b, r)) return r;
  auto const fa = fields_of(a);
  auto const fb = fields_of(b);
  using Tuple = decltype(fa);
  static_assert(values_lead<Tuple>, "integer fields come before every child");
  constexpr std::size_t lead = leading_leaves<Tuple>;
  PairResult<K> r = kGoOn<K>;
  for_range<0, lead>([&](auto i) {
    if (r == kGoOn<K>) r = leaf_pair<K>(std::get<i>(fa), std::get<i>(fb));
  });
  if (r != kGoOn<K>) return r;
  for_range_down<lead, field_count<Tuple>>([&](auto i) {
    using D = std::remove_cvref_t<decltype(std::get<i>(fa))>;
    constexpr Kind k = kind_of<D>;
    // The first field that is not a leaf comes next in any case: a list or an
    // optional there is settled or spread at once instead of through a task.
    if constexpr (i == lead && k == Kind::List) {
      if (r == kGoOn<K>)
        r = list_step<K, typename Desc<D>::list, Desc<D>::cmp_identity>(*std::get<i>(fa).v,
                                                                        *std::get<i>(fb).v, s);
    } else if constexpr (i == lead && (k == Kind::OptChild || k == Kind::OptList)) {
      if (r == kGoOn<K>) r = opt_step<K, D>(*std::get<i>(fa).v, *std::get<i>(fb).v, s);
    } else {
      push_field<K>(s, std::get<i>(fa), std::get<i>(fb));
    }
  });
  return r;
}

template <Pairwise K, class N>
PairResult<K> pair_node(void const* pa, void const* pb, TaskStack<PairTask<K>>& s) {
  N const& a = *static_cast<N const*>(pa);
  N const& b = *static_cast<N const*>(pb);
  if constexpr (is_family_v<N>) {
    FamilyAccess::check(a, b, kInvalidVisit);
    if (PairResult<K> r; told_apart<K>(a, b, r)) return r;
    return on_alternative(a, [&](auto const& x) -> PairResult<K> {
      return pair_composite<K>(x, *get_if<std::remove_cvref_t<decltype(x)>>(&b), s);
    });
  } else {
    return pair_composite<K>(a, b, s);
  }
}

// Most tasks of a walk are pairs of the family it started from: those are
// called directly, which the processor predicts far better. Out of line, so
// that a walk settled at its roots saves few registers.
template <Pairwise K, class N>
[[gnu::noinline]] PairResult<K> run_pairs(TaskStack<PairTask<K>>& s) {
  while (!s.empty()) {
    PairTask<K> const& t = s.take();
    void const* const a = t.a;
    void const* const b = t.b;
    auto const run = t.run;
    PairResult<K> const r = run == &pair_node<K, N> ? pair_node<K, N>(a, b, s) : run(a, b, s);
    if (r != kGoOn<K>) return r;
  }
  return kGoOn<K>;
}

template <Pairwise K, class N>
[[gnu::noinline]] PairResult<K> pair_walk(N const& a, N const& b) {
  TaskStack<PairTask<K>> s;
  PairResult<K> const r = pair_node<K, N>(&a, &b, s);
  if (r != kGoOn<K>) return r;
  return run_pairs<K, N>(s);
}

// As for the hash, plain recursion settles most pairs for less than the
// walk's tasks cost: most trees are shallow, and most unequal ones differ
// near their roots. A pair below a fixed depth goes to the walk, so the
// stack stays bounded however deep the trees are: 64 frames, one per level
// of family nodes, each under 220 bytes in an optimised build. Both visit
// the pairs in the same order, so the answer and any error are the walk's.
inline constexpr int kPairRecursionDepth = 64;

template <Pairwise K, class N>
PairResult<K> pair_bounded(N const& a, N const& b, int depth);

template <Pairwise K, class A>
[[gnu::always_inline]] inline PairResult<K> composite_bounded(A const& a, A const& b, int depth);

// Only family nodes take a frame; what lies between them is settled inside
// their parent's.
template <Pairwise K, class N>
[[gnu::always_inline]] inline PairResult<K> pair_child(N const& a, N const& b, int depth) {
  if constexpr (is_family_v<N>) {
    // Most unequal pairs settle here, before the callee sets up its frame.
    if (PairResult<K> r; told_apart<K>(a, b, r)) return r;
    return pair_bounded<K>(a, b, depth);
  } else {
    return composite_bounded<K>(a, b, depth);
  }
}

template <Pairwise K, class L, bool CmpIdentity>
[[gnu::always_inline]] inline PairResult<K> list_bounded(L const& a, L const& b, int depth) {
  using E = typename L::value_type;
  std::size_t n;
  PairResult<K> last;
  if (lists_settle<K, CmpIdentity>(a, b, n, last)) return last;
  E const* const xa = a.begin();
  E const* const xb = b.begin();
  for (std::size_t i = 0; i < n; ++i)
    if (PairResult<K> const r = pair_child<K>(xa[i], xb[i], depth); r != kGoOn<K>) return r;
  return last;
}

template <Pairwise K, class D>
[[gnu::always_inline]] inline PairResult<K> field_bounded(D const& a, D const& b, int depth) {
  constexpr Kind k = kind_of<D>;
  if constexpr (k == Kind::Val || k == Kind::Ref) {
    return leaf_pair<K>(a, b);
  } else if constexpr (k == Kind::Child) {
    return pair_child<K>(*a.v, *b.v, depth);
  } else if constexpr (k == Kind::List) {
    return list_bounded<K, typename Desc<D>::list, Desc<D>::cmp_identity>(*a.v, *b.v, depth);
  } else if constexpr (k == Kind::OptChild || k == Kind::OptList) {
    auto const& x = *a.v;
    auto const& y = *b.v;
    if (PairResult<K> r; absence_settles<K>(x, y, r)) return r;
    if constexpr (k == Kind::OptList)
      return list_bounded<K, typename Desc<D>::list, true>(*x, *y, depth);
    else
      return pair_child<K>(*x, *y, depth);
  } else {
    if constexpr (K != Pairwise::Eia)
      if (*a.v == *b.v) return kGoOn<K>;
    return pair_child<K>(**a.v, **b.v, depth);
  }
}

// The fields in order, up to the first that settles (a composite may have none).
template <Pairwise K, class Tuple, std::size_t... I>
[[gnu::always_inline]] inline PairResult<K> fields_bounded([[maybe_unused]] Tuple const& fa,
                                                           [[maybe_unused]] Tuple const& fb,
                                                           [[maybe_unused]] int depth,
                                                           std::index_sequence<I...>) {
  PairResult<K> r = kGoOn<K>;
  (void)((r = field_bounded<K>(std::get<I>(fa), std::get<I>(fb), depth), r == kGoOn<K>)&&...);
  return r;
}

template <Pairwise K, class A>
[[gnu::always_inline]] inline PairResult<K> composite_bounded(A const& a, A const& b, int depth) {
  if (PairResult<K> r; caches_settle<K>(a, b, r)) return r;
  auto const fa = fields_of(a);
  auto const fb = fields_of(b);
  return fields_bounded<K>(fa, fb, depth, std::make_index_sequence<field_count<decltype(fa)>>{});
}

// Called through pair_child, which has settled nodes of different alternatives.
template <Pairwise K, class N>
PairResult<K> pair_bounded(N const& a, N const& b, int depth) {
  if (depth == 0) return pair_walk<K, N>(a, b);
  // Of one alternative, unless an index names none.
  FamilyAccess::check(a, b, kInvalidVisit);
  return on_alternative(a, [&](auto const& p) -> PairResult<K> {
    using A = std::remove_cvref_t<decltype(p)>;
    return composite_bounded<K>(p, *get_if<A>(&b), depth - 1);
  });
}

template <Pairwise K, class N>
PairResult<K> pairwise(N const& a, N const& b) {
  return pair_child<K>(a, b, kPairRecursionDepth);
}
// The same over two lists of nodes.
template <Pairwise K, bool CmpIdentity, class L>
PairResult<K> pairwise_lists(L const& a, L const& b) {
  return list_bounded<K, L, CmpIdentity>(a, b, kPairRecursionDepth);
}

// ---------------------------------------------------------------- fingerprint

struct FpTask {
  void const* p;
  void (*run)(void const*, Sink&, TaskStack<FpTask>&);
};

template <class N>
void fp_node(void const* p, Sink& sink, TaskStack<FpTask>& s);

template <class T>
void fp_leaf(void const* p, Sink& sink, TaskStack<FpTask>&) {
  leaf_fp(sink, Ref<T const>{static_cast<T const*>(p)});
}

// A leading run of elements that push no task is written at once; the rest
// goes onto the stack.
template <class L>
void fp_list(void const* p, Sink& sink, TaskStack<FpTask>& s) {
  using E = typename L::value_type;
  L const& l = *static_cast<L const*>(p);
  E const* const x = l.begin();
  std::size_t const n = l.size();
  std::size_t i = 0;
  if constexpr (has_childless_v<E>)
    for (; i < n && childless(x[i]); ++i) fp_node<E>(&x[i], sink, s);
  for (std::size_t j = n; j-- > i;) s.push({&x[j], &fp_node<E>});
}

template <class D>
void fp_push_field(TaskStack<FpTask>& s, D const& d) {
  constexpr Kind k = kind_of<D>;
  static_assert(k != Kind::Val, "integer fields come before every child");
  if constexpr (k == Kind::Ref) {
    s.push({d.v, &fp_leaf<std::remove_const_t<typename Desc<D>::type>>});
  } else if constexpr (k == Kind::List) {
    s.push({d.v, &fp_list<typename Desc<D>::list>});
  } else if constexpr (k == Kind::OptList) {
    if (*d.v) s.push({&**d.v, &fp_list<typename Desc<D>::list>});
  } else {
    each_child(d, [&](auto const& c) { s.push({&c, &fp_node<std::remove_cvref_t<decltype(c)>>}); });
  }
}

template <class A>
void fp_composite(A const& a, Sink& sink, TaskStack<FpTask>& s) {
  auto const f = fields_of(a);
  using Tuple = decltype(f);
  static_assert(values_lead<Tuple>, "integer fields come before every child");
  constexpr std::size_t lead = leading_leaves<Tuple>;
  for_range<0, lead>([&](auto i) { leaf_fp(sink, std::get<i>(f)); });
  for_range_down<lead, field_count<Tuple>>([&](auto i) {
    using D = std::remove_cvref_t<decltype(std::get<i>(f))>;
    // The first field that is not a leaf comes next: a list there is spread
    // onto the stack at once instead of through a task of its own.
    if constexpr (i == lead && kind_of<D> == Kind::List)
      fp_list<typename Desc<D>::list>(std::get<i>(f).v, sink, s);
    else
      fp_push_field(s, std::get<i>(f));
  });
}

template <class N>
void fp_node(void const* p, Sink& sink, TaskStack<FpTask>& s) {
  N const& n = *static_cast<N const*>(p);
  if constexpr (is_family_v<N>) {
    FamilyAccess::check(n, kInvalidVisit);
    put_u64(sink, n.id());
    on_alternative(n, [&](auto const& a) { fp_composite(a, sink, s); });
  } else {
    fp_composite(n, sink, s);
  }
}

// Steps of the family N are called directly (see run_pairs).
template <class N>
void run_fingerprint(Sink& sink, TaskStack<FpTask>& s) {
  while (!s.empty()) {
    FpTask const& t = s.take();
    void const* const p = t.p;
    auto const run = t.run;
    if (run == &fp_node<N>)
      fp_node<N>(p, sink, s);
    else
      run(p, sink, s);
  }
}

template <class N>
void fingerprint(Sink& sink, N const& n) {
  TaskStack<FpTask> s;
  fp_node<N>(&n, sink, s);
  run_fingerprint<N>(sink, s);
}
template <class L>
void fingerprint_list(Sink& sink, L const& l) {
  TaskStack<FpTask> s;
  fp_list<L>(&l, sink, s);
  run_fingerprint<typename L::value_type>(sink, s);
}

// ---------------------------------------------------------------- strip and rebuild
// Both make a node's storage its own: caches set to 0, shared records and
// lists replaced by private copies, a single operand held by others copied.
// A strip then goes on into every child; a rebuild hands each child slot, in
// order, to its caller instead.

// f(child&) for each child slot of descriptor d, after making its storage private.
template <class D, class F>
void each_child_slot(D const& d, F&& f) {
  constexpr Kind k = kind_of<D>;
  auto each_of_list = [&](auto& l) {
    make_private(l);
    auto* x = ListAccess::writable(l);
    for (std::size_t i = 0; i < l.size(); ++i) f(x[i]);
  };
  if constexpr (k == Kind::Child) {
    f(*d.v);
  } else if constexpr (k == Kind::List) {
    each_of_list(*d.v);
  } else if constexpr (k == Kind::OptChild) {
    if (*d.v) f(**d.v);
  } else if constexpr (k == Kind::OptList) {
    if (*d.v) each_of_list(**d.v);
  } else if constexpr (k == Kind::Single) {
    auto& p = *d.v;
    if (p.use_count() != 1) p = std::make_shared<typename Desc<D>::node>(*p);
    f(*p);
  }
}

// Makes composite a's storage private; with Leaves, also strips its leaves.
template <bool Leaves, class A, class F>
void privatize(A& a, F&& f) {
  using Fs = Fields<A>;
  auto each_field = [&](auto const& fields) {
    std::apply(
        [&](auto const&... d) {
          (
              [&] {
                if constexpr (is_leaf<decltype(d)>) {
                  if constexpr (Leaves) leaf_strip(d);
                } else {
                  each_child_slot(d, f);
                }
              }(),
              ...);
        },
        fields);
  };
  if constexpr (Fs::cache == Cache::Record) {
    auto& r = Fs::unshare(a);
    arena::touch(&r);  // a tree changed in place no longer goes at once
    r.hash.reset();
    each_field(Fs::of(r));
  } else {
    if constexpr (Fs::cache == Cache::Inline) Fs::slot(a).reset();
    each_field(Fs::of(a));
  }
}

template <bool Leaves, class N, class F>
void privatize_node(N& n, F&& f) {
  if constexpr (is_family_v<N>)
    on_alternative_mut(n, [&](auto& a) { privatize<Leaves>(a, f); });
  else
    privatize<Leaves>(n, f);
}

struct StripTask {
  void* p;
  void (*run)(void*, TaskStack<StripTask>&);
};

template <class N>
void strip_step(void* p, TaskStack<StripTask>& s) {
  privatize_node<true>(*static_cast<N*>(p), [&](auto& c) {
    s.push({&c, &strip_step<std::remove_cvref_t<decltype(c)>>});
  });
}

template <class N>
void run_strip(TaskStack<StripTask>& s) {
  while (!s.empty()) {
    StripTask const& t = s.take();
    void* const p = t.p;
    auto const run = t.run;
    if (run == &strip_step<N>)
      strip_step<N>(p, s);
    else
      run(p, s);
  }
}

template <class N>
void strip(N& n) {
  TaskStack<StripTask> s;
  strip_step<N>(&n, s);
  run_strip<N>(s);
}
// A list is rebuilt from stripped copies of its elements.
template <class L>
void strip_list(L& l) {
  TaskStack<StripTask> s;
  make_private(l);
  auto* x = ListAccess::writable(l);
  for (std::size_t i = l.size(); i-- > 0;) s.push({&x[i], &strip_step<typename L::value_type>});
  run_strip<typename L::value_type>(s);
}

// ---------------------------------------------------------------- children

// f(child) for each direct child of n (a node or a composite), in field order.
template <class N, class F>
void children(N const& n, F&& f) {
  auto each_field = [&](auto const& a) {
    std::apply([&](auto const&... d) { (each_child(d, f), ...); }, fields_of(a));
  };
  if constexpr (is_family_v<N>)
    on_alternative(n, each_field);
  else
    each_field(n);
}

}  // namespace data2::core::detail

namespace data2::core::detail {

// f(node) for each node of type Target directly below n: the children of n's
// fields, and below children of other types (a row, an entry, an argument)
// their children in turn, in field order.
template <class Target, class N, class F>
void child_nodes(N const& n, F&& f) {
  children(n, [&](auto const& c) {
    using C = std::remove_cvref_t<decltype(c)>;
    if constexpr (std::is_same_v<C, Target>)
      f(c);
    else
      child_nodes<Target>(c, f);
  });
}

// Visits every node of type N in the tree under root, each before its
// children, left to right, on an explicit stack; stops early when f returns
// false.
template <class N, class F>
void preorder(N const& root, F&& f) {
  TaskStack<N const*> stack;
  TaskStack<N const*> below;
  stack.push(&root);
  while (!stack.empty()) {
    N const& n = *stack.pop();
    if (!f(n)) return;
    child_nodes<N>(n, [&](N const& c) { below.push(&c); });
    while (!below.empty()) stack.push(below.pop());
  }
}

}  // namespace data2::core::detail

namespace data2::core::detail {

// A copy of n with the nodes of type Target directly below it (as
// child_nodes lists them) replaced, in order, by those from `next` on. The
// copy's storage down to them is its own and its caches start at 0; n
// itself is not changed.
template <class Target, class N>
N with_child_nodes(N const& n, Target const*& next) {
  N copy(n);
  auto replace = [&](auto& self, auto& slot) -> void {
    using C = std::remove_cvref_t<decltype(slot)>;
    if constexpr (std::is_same_v<C, Target>)
      slot = *next++;
    else
      privatize_node<false>(slot, [&](auto& inner) { self(self, inner); });
  };
  privatize_node<false>(copy, [&](auto& slot) { replace(replace, slot); });
  return copy;
}

}  // namespace data2::core::detail
