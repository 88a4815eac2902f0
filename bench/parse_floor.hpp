// A floor for the expression reader's speed: a minimal precedence-climbing
// parser of the same language into an arena that is reused from one text to
// the next. It interns nothing, shares nothing, checks no identifier, number
// or unit text and reports no error beyond "not accepted", so it shows what
// reading the corpus costs on this machine when nothing but the grammar is
// done. Benchmarks only; it is not a second reader.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace d2bench {

class FloorParser {
 public:
  enum Kind : std::uint8_t { NUMBER, STRING, END, COLON, NAME, CALL, MATRIX, ROW, UNIT, OP };
  // A node and its place in its parent's list: children are first, first.next, ...
  struct Node {
    Kind kind;
    std::uint8_t op;  // for OP: an index into the token table below
    std::uint32_t first = 0;
    std::uint32_t next = 0;
    char const* text = nullptr;
    std::uint32_t length = 0;
  };

  // Reads the whole text; the nodes stay in nodes() until the next call.
  bool parse(std::string_view text) {
    nodes_.clear();
    nodes_.push_back(Node{NUMBER, 0});  // index 0 means "none"
    p_ = text.data();
    end_ = p_ + text.size();
    skip();
    std::uint32_t root = 0;
    if (!expr(kLoosest, root)) return false;
    return p_ == end_;
  }
  std::vector<Node> const& nodes() const noexcept { return nodes_; }

 private:
  // Binary tokens, longest first where one is a prefix of another, with
  // their levels (1 binds tightest).
  struct Binary {
    char const* text;
    std::uint8_t length;
    std::uint8_t level;
  };
  static constexpr Binary kBinary[] = {
      {"^", 1, 1}, {".^", 2, 1},  {".*", 2, 3}, {"./", 2, 3}, {".\\", 2, 3}, {"*", 1, 3},
      {"/", 1, 3}, {"\\", 1, 3},  {"+", 1, 4},  {"-", 1, 4},  {":", 1, 5},   {"<=", 2, 6},
      {"<", 1, 6}, {">=", 2, 6},  {">", 1, 6},  {"==", 2, 6}, {"~=", 2, 6},  {"&&", 2, 9},
      {"&", 1, 7}, {"||", 2, 10}, {"|", 1, 8},
  };
  static constexpr int kLoosest = 10;
  static constexpr int kUnary = 2;  // prefix operators bind between levels 2 and 3

  static bool blank(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
  static bool digit(char c) noexcept { return c >= '0' && c <= '9'; }
  static bool letter(char c) noexcept { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
  void skip() noexcept {
    while (p_ != end_ && blank(*p_)) ++p_;
  }
  bool lit(char c) noexcept {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    skip();
    return true;
  }
  std::uint32_t add(Kind kind, char const* text, std::size_t length, std::uint8_t op = 0) {
    nodes_.push_back(Node{kind, op, 0, 0, text, static_cast<std::uint32_t>(length)});
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }
  std::uint32_t apply(std::uint8_t op, std::uint32_t a, std::uint32_t b = 0) {
    std::uint32_t const n = add(OP, nullptr, 0, op);
    nodes_[n].first = a;
    nodes_[a].next = b;
    return n;
  }

  // The binary token at the position, if any, of a level no looser than max.
  int binary(int max) const noexcept {
    if (p_ == end_) return -1;
    char const next = end_ - p_ > 1 ? p_[1] : '\0';
    int i = -1;
    switch (*p_) {
      case '^':
        i = 0;
        break;
      case '.':
        i = next == '^' ? 1 : next == '*' ? 2 : next == '/' ? 3 : next == '\\' ? 4 : -1;
        break;
      case '*':
        i = 5;
        break;
      case '/':
        i = 6;
        break;
      case '\\':
        i = 7;
        break;
      case '+':
        i = 8;
        break;
      case '-':
        i = 9;
        break;
      case ':':
        i = 10;
        break;
      case '<':
        i = next == '=' ? 11 : 12;
        break;
      case '>':
        i = next == '=' ? 13 : 14;
        break;
      case '=':
        i = next == '=' ? 15 : -1;
        break;
      case '~':
        i = next == '=' ? 16 : -1;
        break;
      case '&':
        i = next == '&' ? 17 : 18;
        break;
      case '|':
        i = next == '|' ? 19 : 20;
        break;
      default:
        break;
    }
    return i >= 0 && kBinary[i].level <= max ? i : -1;
  }

  // An expression of operators no looser than max.
  bool expr(int max, std::uint32_t& out) {
    if (!operand(max, out)) return false;
    for (;;) {
      int const b = binary(max);
      if (b < 0) return true;
      int const level = kBinary[b].level;
      char const* const back = p_;
      p_ += kBinary[b].length;
      skip();
      std::uint32_t right = 0;
      if (!expr(level - 1, right)) {
        p_ = back;
        return true;
      }
      out = apply(static_cast<std::uint8_t>(b), out, right);
    }
  }

  static bool prefix(char c) noexcept { return c == '-' || c == '+' || c == '~'; }

  // Prefix operators where the level allows them, then postfix ones.
  bool operand(int max, std::uint32_t& out) {
    if (max >= kUnary && p_ != end_ && prefix(*p_)) return unary(out);
    if (!primary(out)) return false;
    for (;;) {
      if (lit('\'')) {
        out = apply('\'', out);
      } else if (end_ - p_ >= 2 && p_[0] == '.' && p_[1] == '\'') {
        p_ += 2;
        skip();
        out = apply('.', out);
      } else {
        return true;
      }
    }
  }

  // Prefix operators, then what binds tighter than they do.
  bool unary(std::uint32_t& out) {
    if (p_ == end_ || !prefix(*p_)) return expr(kUnary, out);
    auto const op = static_cast<std::uint8_t>(*p_);
    ++p_;
    skip();
    std::uint32_t inner = 0;
    if (!unary(inner)) return false;
    out = apply(op, inner);
    return true;
  }

  bool primary(std::uint32_t& out) {
    if (p_ == end_) return false;
    char const c = *p_;
    char const* const start = p_;
    if (digit(c) || (c == '.' && end_ - p_ > 1 && digit(p_[1]))) {
      while (p_ != end_ && digit(*p_)) ++p_;
      // A dot before a dotted operator is not the number's.
      if (p_ != end_ && *p_ == '.' &&
          !(end_ - p_ > 1 && std::strchr("'*/\\^", p_[1]) != nullptr && p_[1] != '\0')) {
        ++p_;
        while (p_ != end_ && digit(*p_)) ++p_;
      }
      if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
        char const* q = p_ + 1;
        if (q != end_ && (*q == '+' || *q == '-')) ++q;
        if (q != end_ && digit(*q)) {
          while (q != end_ && digit(*q)) ++q;
          p_ = q;
        }
      }
      out = add(NUMBER, start, static_cast<std::size_t>(p_ - start));
      skip();
      return true;
    }
    if (c == '\'') {
      char const* q = p_ + 1;
      for (;; q += 2) {
        while (q != end_ && *q != '\'') ++q;
        if (q == end_) return false;
        if (q + 1 == end_ || q[1] != '\'') break;
      }
      out = add(STRING, start + 1, static_cast<std::size_t>(q - start - 1));
      p_ = q + 1;
      skip();
      return true;
    }
    if (letter(c)) return reference(out);
    if (c == '(') {
      ++p_;
      skip();
      return expr(kLoosest, out) && lit(')');
    }
    if (c == '[') return matrix(out);
    if (c == '{') return unit_binding(out);
    return false;
  }

  // Names separated by dots, each with an optional argument list; "end" alone.
  bool reference(std::uint32_t& out) {
    std::uint32_t last = 0;
    for (;;) {
      char const* const start = p_;
      while (p_ != end_ && (letter(*p_) || digit(*p_) || *p_ == '_')) ++p_;
      std::size_t const length = static_cast<std::size_t>(p_ - start);
      skip();
      if (last == 0 && length == 3 && std::memcmp(start, "end", 3) == 0) {
        out = add(END, start, 3);
        return true;
      }
      std::uint32_t const entry = add(NAME, start, length);
      if (lit('(')) {
        // The list adds nodes, which may move nodes_: it writes to a local.
        std::uint32_t first = 0;
        if (!list(')', first)) return false;
        nodes_[entry].kind = CALL;
        nodes_[entry].first = first;
      }
      if (last == 0)
        out = entry;
      else
        nodes_[last].next = entry;
      last = entry;
      if (!(p_ != end_ && *p_ == '.' && end_ - p_ > 1 && letter(p_[1]))) return true;
      ++p_;
    }
  }

  // Arguments or row elements separated by ",", up to close.
  bool list(char close, std::uint32_t& first) {
    if (lit(close)) return true;
    std::uint32_t last = 0;
    for (;;) {
      std::uint32_t item = 0;
      if (p_ != end_ && *p_ == ':' && close == ')') {
        ++p_;
        skip();
        item = add(COLON, nullptr, 0);
      } else if (!expr(kLoosest, item)) {
        return false;
      }
      if (last == 0)
        first = item;
      else
        nodes_[last].next = item;
      last = item;
      if (lit(close)) return true;
      if (!lit(',')) return false;
    }
  }

  bool matrix(std::uint32_t& out) {
    ++p_;
    skip();
    out = add(MATRIX, nullptr, 0);
    std::uint32_t last = 0;
    for (;;) {
      std::uint32_t const row = add(ROW, nullptr, 0);
      std::uint32_t element = 0;
      while (p_ != end_ && *p_ != ';' && *p_ != ']') {
        std::uint32_t item = 0;
        if (!expr(kLoosest, item)) return false;
        if (element == 0)
          nodes_[row].first = item;
        else
          nodes_[element].next = item;
        element = item;
        if (!lit(',')) break;
      }
      if (last == 0)
        nodes_[out].first = row;
      else
        nodes_[last].next = row;
      last = row;
      if (lit(']')) return true;
      if (!lit(';')) return false;
    }
  }

  bool unit_binding(std::uint32_t& out) {
    ++p_;
    skip();
    std::uint32_t inner = 0;
    if (!expr(kLoosest, inner) || !lit(',') || !lit('\'')) return false;
    char const* const start = p_;
    while (p_ != end_ && *p_ != '\'') ++p_;
    if (p_ == end_) return false;
    out = add(UNIT, start, static_cast<std::size_t>(p_ - start));
    nodes_[out].first = inner;
    ++p_;
    skip();
    return lit('}');
  }

  std::vector<Node> nodes_;
  char const* p_ = nullptr;
  char const* end_ = nullptr;
};

}  // namespace d2bench
