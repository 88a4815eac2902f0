// Indexed reference and assignment on a 1000x1000 double array, side by side
// with hand-written gather/scatter loops on std::vector<double> and, where it
// has the operation, Eigen's indexed views. Subscripts: (:, 1:500), a random
// permutation of 1e5 linear positions, and a mask of half the elements. An
// assignment is also set against its floor: malloc the result and copy into it.
#include <data2/core/indexing.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#ifdef D2_HAVE_EIGEN
#include <Eigen/Core>
#endif

namespace {

namespace lc = lang::core;
using data2::core::RefArg;
using data2::core::Value;
using data2::core::ValueData;

// The array is kN by kN, so linear positions run from 0 to 999999 and element (i, j) sits at j *
// kN + i.
constexpr unsigned long kN = 1000;
constexpr unsigned long kCols = 500;
constexpr unsigned long kPicks = 100000;

// Inputs shared by all the benchmarks here. The plain vectors feed the hand-written loops, and the
// Values and RefArgs hold the same numbers for the library, so rivals do the same work on the same
// data.
struct Data {
  std::vector<double> a;             // the 1000x1000 source, column-major
  std::vector<double> colsB;         // 1000x500 to assign into (:, 1:500)
  std::vector<double> picksB;        // 1e5 to assign through the permutation
  std::vector<double> maskB;         // one per true mask element
  std::vector<unsigned long> picks;  // zero-based
  std::vector<char> mask;
  Value va, vColsB, vPicksB, vMaskB;
  RefArg cols, perm, maskArg;

  Data() {
    // The fixed seed gives the same elements, permutation and mask in each run of the program.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> u(-1, 1);
    a.resize(kN * kN);
    for (double& x : a) x = u(rng);
    colsB.resize(kN * kCols);
    for (double& x : colsB) x = u(rng);
    std::vector<unsigned long> all(kN * kN);
    std::iota(all.begin(), all.end(), 0UL);
    std::shuffle(all.begin(), all.end(), rng);
    // Taking the front of a shuffled list of all positions makes the picks distinct. In an
    // assignment no element is then written twice, and the result does not depend on the order of
    // the writes.
    picks.assign(all.begin(), all.begin() + kPicks);
    picksB.resize(kPicks);
    for (double& x : picksB) x = u(rng);
    mask.resize(kN * kN);
    // The parity of a permutation of 0 to 999999 is odd for exactly half of the entries, so the
    // mask has 500000 true elements at scattered places.
    for (unsigned long i = 0; i < kN * kN; ++i) mask[i] = (all[i] & 1) != 0;
    // Must follow the filling of the mask: the right-hand side needs one element per true entry,
    // no more and no fewer.
    maskB.resize(static_cast<std::size_t>(std::count(mask.begin(), mask.end(), 1)));
    for (double& x : maskB) x = u(rng);

    va = doubles({kN, kN}, a);
    vColsB = doubles({kN, kCols}, colsB);
    vPicksB = doubles({1, kPicks}, picksB);
    vMaskB = doubles({maskB.size(), 1}, maskB);
    lc::Array<double> c(lc::ArraySize{1, kCols});
    // Subscripts are one-based doubles, so this holds 1 to 500 for the zero-based columns 0 to
    // 499.
    for (unsigned long j = 0; j < kCols; ++j) c.x()[j] = static_cast<double>(j + 1);
    cols = RefArg(Value(ValueData(c), units2::core::Expr()));
    lc::Array<double> p(lc::ArraySize{1, kPicks});
    // Shifts the zero-based picks to one-based subscripts: position 0 becomes 1 and 999999 becomes
    // 1000000.
    for (unsigned long i = 0; i < kPicks; ++i) p.x()[i] = static_cast<double>(picks[i] + 1);
    perm = RefArg(Value(ValueData(p), units2::core::Expr()));
    lc::Array<bool> m(lc::ArraySize{kN, kN});
    for (unsigned long i = 0; i < kN * kN; ++i) m.x()[i] = mask[i] != 0;
    maskArg = RefArg(Value(ValueData(m), units2::core::Expr()));
  }

  // Copies e into a new array with no unit given. The product of dims has to equal e.size(),
  // because the copy writes that many elements whatever the array's size is.
  static Value doubles(std::initializer_list<unsigned long> dims, std::vector<double> const& e) {
    lc::Array<double> x{lc::ArraySize(dims)};
    std::copy(e.begin(), e.end(), x.x());
    return Value(ValueData(x), units2::core::Expr());
  }
};

// Built on the first call, which each benchmark makes ahead of its timed loop, and then kept. The
// library may run a benchmark function several times to settle its iteration count, and the set-up
// is not repeated for that.
Data const& data() {
  static Data const d;
  return d;
}

// ---- reference ------------------------------------------------------------

void Subsref_Cols(benchmark::State& st) {
  Data const& d = data();
  // The default-constructed RefArg takes the place of the colon, so all rows of the listed columns
  // are selected.
  data2::core::RefArgs const subs{RefArg(), d.cols};
  for (auto _ : st) benchmark::DoNotOptimize(data2::core::subsref(d.va, subs));
}
void Hand_Cols(benchmark::State& st) {
  Data const& d = data();
  // The columns come from a list rather than from the loop counter, so the loop stays a gather
  // through indices, as the subscript asks for.
  std::vector<unsigned long> cols(kCols);
  std::iota(cols.begin(), cols.end(), 0UL);
  for (auto _ : st) {
    std::vector<double> out(kN * kCols);
    // The output is filled front to back, one whole column at a time. For j = 2 and i = 5 it reads
    // d.a[2005].
    double* o = out.data();
    for (unsigned long j : cols)
      for (unsigned long i = 0; i < kN; ++i) *o++ = d.a[j * kN + i];
    benchmark::DoNotOptimize(out.data());
  }
}

void Subsref_Perm(benchmark::State& st) {
  Data const& d = data();
  // A single subscript on a matrix addresses it by linear position, down the columns.
  data2::core::RefArgs const subs{d.perm};
  for (auto _ : st) benchmark::DoNotOptimize(data2::core::subsref(d.va, subs));
}
void Hand_Perm(benchmark::State& st) {
  Data const& d = data();
  for (auto _ : st) {
    std::vector<double> out(kPicks);
    for (unsigned long i = 0; i < kPicks; ++i) out[i] = d.a[d.picks[i]];
    benchmark::DoNotOptimize(out.data());
  }
}

// The same gather from the one-based double indices the subscript holds,
// checked as any caller-facing loop must check them.
void HandFromDoubles_Perm(benchmark::State& st) {
  Data const& d = data();
  std::vector<double> idx(kPicks);
  for (unsigned long i = 0; i < kPicks; ++i) idx[i] = static_cast<double>(d.picks[i] + 1);
  for (auto _ : st) {
    std::vector<double> out(kPicks);
    // Stays false once any index has failed, so a single test after the loop is enough.
    bool ok = true;
    for (unsigned long i = 0; i < kPicks; ++i) {
      double const v = idx[i];
      // Tests for the range 1 to 1000000 and for a whole number; a NaN fails the first comparison.
      // The test has to come before the cast below, since converting an out-of-range double to an
      // integer is undefined.
      ok &= v >= 1 && v <= double(kN * kN) && v == std::floor(v);
      // After a failure this reads element 0 instead of using the bad index, so the loop can run
      // on without leaving the array. A valid 1 maps to position 0.
      out[i] = d.a[ok ? static_cast<unsigned long>(v) - 1 : 0];
    }
    if (!ok) st.SkipWithError("bad index");
    benchmark::DoNotOptimize(out.data());
  }
}

void Subsref_Mask(benchmark::State& st) {
  Data const& d = data();
  data2::core::RefArgs const subs{d.maskArg};
  for (auto _ : st) benchmark::DoNotOptimize(data2::core::subsref(d.va, subs));
}
void Hand_Mask(benchmark::State& st) {
  Data const& d = data();
  for (auto _ : st) {
    std::vector<double> out;
    // maskB has one element per true mask entry, so its size is the exact result size and
    // push_back never reallocates.
    out.reserve(d.maskB.size());
    for (unsigned long i = 0; i < kN * kN; ++i)
      if (d.mask[i]) out.push_back(d.a[i]);
    benchmark::DoNotOptimize(out.data());
  }
}

// ---- assignment: a new array, the target copied, then the scatter ----------

void Subsasgn_Cols(benchmark::State& st) {
  Data const& d = data();
  data2::core::RefArgs const subs{RefArg(), d.cols};
  for (auto _ : st) benchmark::DoNotOptimize(data2::core::subsasgn(d.va, subs, d.vColsB));
}
void HandAsgn_Cols(benchmark::State& st) {
  // Copies the target in each iteration, since the shared data is const and the library call also
  // leaves its argument as it was.
  Data const& d = data();
  std::vector<unsigned long> cols(kCols);
  std::iota(cols.begin(), cols.end(), 0UL);
  for (auto _ : st) {
    std::vector<double> out(d.a);
    // Runs through the right-hand side in step with the two loops; this works because colsB is
    // stored column by column too.
    double const* in = d.colsB.data();
    for (unsigned long j : cols)
      for (unsigned long i = 0; i < kN; ++i) out[j * kN + i] = *in++;
    benchmark::DoNotOptimize(out.data());
  }
}

// The floor of any assignment that returns a new array: allocate the result
// and write each of its elements once (here all of them from the target).
void FloorAsgn_MallocCopy(benchmark::State& st) {
  Data const& d = data();
  std::size_t const bytes = d.a.size() * sizeof(double);
  for (auto _ : st) {
    void* out = std::malloc(bytes);
    // Without this check a failed allocation would pass a null pointer to memcpy.
    if (!out) {
      st.SkipWithError("malloc failed");
      break;
    }
    std::memcpy(out, d.a.data(), bytes);
    // Publishing the pointer and then clobbering memory makes the copied bytes count as used.
    // Otherwise the compiler could drop the copy, as the block is freed straight away.
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
    std::free(out);
  }
}

void Subsasgn_Perm(benchmark::State& st) {
  Data const& d = data();
  data2::core::RefArgs const subs{d.perm};
  for (auto _ : st) benchmark::DoNotOptimize(data2::core::subsasgn(d.va, subs, d.vPicksB));
}
void HandAsgn_Perm(benchmark::State& st) {
  Data const& d = data();
  for (auto _ : st) {
    std::vector<double> out(d.a);
    // The picks are distinct, so picksB[i] is still at its place when the loop ends.
    for (unsigned long i = 0; i < kPicks; ++i) out[d.picks[i]] = d.picksB[i];
    benchmark::DoNotOptimize(out.data());
  }
}

void Subsasgn_Mask(benchmark::State& st) {
  Data const& d = data();
  data2::core::RefArgs const subs{d.maskArg};
  for (auto _ : st) benchmark::DoNotOptimize(data2::core::subsasgn(d.va, subs, d.vMaskB));
}
void HandAsgn_Mask(benchmark::State& st) {
  Data const& d = data();
  for (auto _ : st) {
    std::vector<double> out(d.a);
    // Moves on only at true mask entries. It stays within maskB because that vector was sized by
    // counting the same mask.
    double const* in = d.maskB.data();
    for (unsigned long i = 0; i < kN * kN; ++i)
      if (d.mask[i]) out[i] = *in++;
    benchmark::DoNotOptimize(out.data());
  }
}

#ifdef D2_HAVE_EIGEN
// Eigen has column sequences and linear index lists; it has no logical masks.
struct EigenData {
  // Eigen's own copies of the inputs. MatrixXd is column-major by default, so the vectors can be
  // mapped as they are, without a transpose.
  Eigen::MatrixXd a, colsB;
  Eigen::VectorXd picksB;
  std::vector<Eigen::Index> picks;
  EigenData() {
    Data const& d = data();
    a = Eigen::Map<Eigen::MatrixXd const>(d.a.data(), kN, kN);
    colsB = Eigen::Map<Eigen::MatrixXd const>(d.colsB.data(), kN, kCols);
    picksB = Eigen::Map<Eigen::VectorXd const>(d.picksB.data(), kPicks);
    // Converts each position to Eigen's signed index type here, outside the timed loops.
    picks.assign(d.picks.begin(), d.picks.end());
  }
};
EigenData const& edata() {
  static EigenData const e;
  return e;
}

void Eigen_Cols(benchmark::State& st) {
  EigenData const& e = edata();
  for (auto _ : st) {
    // Both ends of seq are included, hence kCols - 1 for 500 columns. The result is declared as a
    // MatrixXd to force the copy; with auto it would be an unevaluated view.
    Eigen::MatrixXd out = e.a(Eigen::all, Eigen::seq(0, kCols - 1));
    benchmark::DoNotOptimize(out.data());
  }
}
void Eigen_Perm(benchmark::State& st) {
  EigenData const& e = edata();
  // Views the matrix as one vector of 1000000 elements, so that the linear picks can index it.
  // Nothing is copied.
  Eigen::Map<Eigen::VectorXd const> lin(e.a.data(), kN * kN);
  for (auto _ : st) {
    Eigen::VectorXd out = lin(e.picks);
    benchmark::DoNotOptimize(out.data());
  }
}
void EigenAsgn_Cols(benchmark::State& st) {
  EigenData const& e = edata();
  for (auto _ : st) {
    Eigen::MatrixXd out = e.a;
    out(Eigen::all, Eigen::seq(0, kCols - 1)) = e.colsB;
    benchmark::DoNotOptimize(out.data());
  }
}
void EigenAsgn_Perm(benchmark::State& st) {
  EigenData const& e = edata();
  for (auto _ : st) {
    Eigen::MatrixXd out = e.a;
    // Maps the storage of `out` itself, so the assignment through `lin` changes the new matrix and
    // leaves e.a alone.
    Eigen::Map<Eigen::VectorXd> lin(out.data(), kN * kN);
    lin(e.picks) = e.picksB;
    benchmark::DoNotOptimize(out.data());
  }
}
#endif

// Registered interleaved so that each operation's rivals run next to it.
BENCHMARK(Subsref_Cols)->Unit(benchmark::kMicrosecond);
BENCHMARK(Hand_Cols)->Unit(benchmark::kMicrosecond);
#ifdef D2_HAVE_EIGEN
BENCHMARK(Eigen_Cols)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(Subsref_Perm)->Unit(benchmark::kMicrosecond);
BENCHMARK(Hand_Perm)->Unit(benchmark::kMicrosecond);
BENCHMARK(HandFromDoubles_Perm)->Unit(benchmark::kMicrosecond);
#ifdef D2_HAVE_EIGEN
BENCHMARK(Eigen_Perm)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(Subsref_Mask)->Unit(benchmark::kMicrosecond);
BENCHMARK(Hand_Mask)->Unit(benchmark::kMicrosecond);
BENCHMARK(Subsasgn_Cols)->Unit(benchmark::kMicrosecond);
// Registered once, though it serves all three assignments: each of them starts from the same
// 8000000-byte target.
BENCHMARK(FloorAsgn_MallocCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(HandAsgn_Cols)->Unit(benchmark::kMicrosecond);
#ifdef D2_HAVE_EIGEN
BENCHMARK(EigenAsgn_Cols)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(Subsasgn_Perm)->Unit(benchmark::kMicrosecond);
BENCHMARK(HandAsgn_Perm)->Unit(benchmark::kMicrosecond);
#ifdef D2_HAVE_EIGEN
BENCHMARK(EigenAsgn_Perm)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(Subsasgn_Mask)->Unit(benchmark::kMicrosecond);
BENCHMARK(HandAsgn_Mask)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
