// One line per input text of what parse_expr made of it: the canonical text,
// a digest of the fingerprint bytes and the hash of the tree, the same of the
// tree stripped of annotation, and how the tree compares with the one read
// before it (compare, ==, equality ignoring annotation); or the
// component, key and arguments of the message it threw; or the type and text
// of any other exception. Two versions of the library agree on a set of
// texts exactly when their outputs are equal.
//
//   parse_dump --generate 300000 --seed 1 fuzz/corpus/parse_expr > out.txt
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "expr/text_gen.hpp"

namespace {

using namespace data2::core;

// Bytes outside printable ASCII, and the backslash, as \xNN.
std::string escaped(std::string const& s) {
  std::string out;
  char buf[8];
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// Two independent 64-bit digests of the fingerprint bytes, and their count.
struct Digest {
  std::uint64_t fnv = 0xcbf29ce484222325ULL;
  std::uint64_t mix = 0x9e3779b97f4a7c15ULL;
  std::uint64_t bytes = 0;
  void add(char const* p, unsigned long n) {
    for (unsigned long i = 0; i < n; ++i) {
      auto const b = static_cast<unsigned char>(p[i]);
      fnv = (fnv ^ b) * 0x100000001b3ULL;
      mix = (mix + b + 1) * 0xff51afd7ed558ccdULL;
      mix ^= mix >> 29;
    }
    bytes += n;
  }
};

std::string describe(std::string const& text) {
  std::ostringstream os;
  try {
    Expr const e = parse_expr(text);
    auto identity = [&os](Expr const& t) {
      Digest d;
      Sink sink = [&d](char const* p, unsigned long n) { d.add(p, n); };
      incorporate_data(sink, t);
      os << escaped(to_string(t)) << ' ' << std::hex << d.fnv << ' ' << d.mix << ' ' << std::dec
         << d.bytes << ' ' << std::hex << hash_value(t) << std::dec;
    };
    os << "ok ";
    identity(e);
    Expr stripped = e;
    strip_annotation_inplace(stripped);
    os << " stripped ";
    identity(stripped);
    static Expr previous;
    os << " against the last: " << int{compare(e, previous)} << ' ' << (e == previous) << ' '
       << equal_ignore_annotation(e, previous);
    previous = e;
  } catch (dorn::MessageException const& m) {
    os << "message " << m.component() << ' ' << m.key();
    for (auto const& a : m.arguments()) {
      os << " |";
      if (auto const* s = std::get_if<std::string>(&a))
        os << escaped(*s);
      else if (auto const* i = std::get_if<std::int64_t>(&a))
        os << *i;
      else
        os << "<u16 " << std::get<std::u16string>(a).size() << '>';
    }
  } catch (std::exception const& x) {
    os << "exception " << typeid(x).name() << ' ' << escaped(x.what());
  }
  return os.str();
}

std::string read_file(std::filesystem::path const& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t generate = 0;
  std::uint32_t seed = 1;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    std::string const a = argv[i];
    if (a == "--generate" && i + 1 < argc) {
      generate = std::stoul(argv[++i]);
    } else if (a == "--seed" && i + 1 < argc) {
      seed = static_cast<std::uint32_t>(std::stoul(argv[++i]));
    } else if (std::filesystem::is_directory(a)) {
      std::vector<std::filesystem::path> in;
      for (auto const& f : std::filesystem::directory_iterator(a))
        if (f.is_regular_file()) in.push_back(f.path());
      std::sort(in.begin(), in.end());
      files.insert(files.end(), in.begin(), in.end());
    } else if (std::filesystem::is_regular_file(a)) {
      files.emplace_back(a);
    } else {
      std::cerr << "usage: parse_dump [--generate N] [--seed S] [file or folder]...\n";
      return 2;
    }
  }
  for (auto const& f : files)
    std::cout << f.filename().string() << ' ' << describe(read_file(f)) << '\n';
  d2test::TextGen gen(seed);
  for (std::size_t i = 0; i < generate; ++i) {
    std::string const t = gen.text();
    std::cout << i << ' ' << escaped(t) << " => " << describe(t) << '\n';
  }
  return 0;
}
