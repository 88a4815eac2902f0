// The expression reader: a hand-written recursive descent with ordered choice
// (the first alternative that succeeds wins and is never retried), greedy
// repetition that gives back only the item that failed, and whitespace skipped
// before every token. Its operator tokens and binding levels come from the
// operator table, once per process.
//
// The precedence ladder runs on an explicit stack of frames rather than one C++
// call per level, so that each bracket costs a few small frames of the
// caller's stack; together with the depth limit that keeps parsing hostile text
// safe on small thread stacks.
#include <data2/core/messages.hpp>
#include <data2/core/op.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <boost/regex.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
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

// The six ASCII blanks; bytes from 128 up are never blanks, letters or digits.
constexpr bool is_blank(unsigned char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }
constexpr bool is_digit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_letter(unsigned char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Operator tokens of one table, searched for the longest token that starts the
// remaining text. The first id stored for a text keeps it.
class TokenTable {
 public:
  void insert(std::string const& text, op::Id id) {
    if (text.empty()) return;
    for (Entry const& e : entries_)
      if (e.text == text) return;
    entries_.push_back({text, id});
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](Entry const& a, Entry const& b) { return a.text.size() > b.text.size(); });
    first_[static_cast<unsigned char>(text[0])] = true;
  }

  // The length of the longest token at p (0 when none), and its id.
  std::size_t match(char const* p, char const* end, op::Id& id) const noexcept {
    if (p == end || !first_[static_cast<unsigned char>(*p)]) return 0;
    auto const room = static_cast<std::size_t>(end - p);
    for (Entry const& e : entries_) {
      if (e.text.size() <= room && std::equal(e.text.begin(), e.text.end(), p)) {
        id = e.id;
        return e.text.size();
      }
    }
    return 0;
  }

  bool empty() const noexcept { return entries_.empty(); }

 private:
  struct Entry {
    std::string text;
    op::Id id;
  };
  std::vector<Entry> entries_;  // longest first
  std::array<bool, 256> first_{};
};

std::string printed(auto const& v) {
  std::ostringstream os;
  os << v;
  return std::move(os).str();
}

// Everything derived once from the operator table and the printers.
struct Grammar {
  std::size_t unary_level;  // the level whose operands are unary expressions (that of MUL)
  std::vector<TokenTable> levels;
  TokenTable prefix;
  TokenTable postfix;
  std::string end_keyword;
  std::string colon_keyword;
  MatrixExpr empty_matrix{Expressions<Row>()};

  Grammar() {
    unary_level = op::precedence(op::MUL);
    levels.resize(op::max_precedence());
    static boost::regex const infix("%0 *(\\S+) *%1");
    static boost::regex const after("%0(.*)");
    static boost::regex const before("(.*)%0");
    boost::smatch m;
    for (std::int32_t i = 0; i < op::count; ++i) {
      auto const id = static_cast<op::Id>(i);
      std::size_t const level = op::precedence(id);
      if (op::arity(id) != 2 || level >= levels.size()) continue;
      if (boost::regex_match(op::format(id), m, infix)) levels[level].insert(m[1].str(), id);
    }
    for (op::Id id : {op::TRANS, op::DOTTRANS})
      if (boost::regex_match(op::format(id), m, after)) postfix.insert(m[1].str(), id);
    for (op::Id id : {op::UPLUS, op::UMINUS, op::NOT})
      if (boost::regex_match(op::format(id), m, before)) prefix.insert(m[1].str(), id);
    end_keyword = printed(EndExpr());
    colon_keyword = printed(Colon());
  }
};

Grammar const& grammar() {
  static Grammar const g;
  return g;
}

// Before parsing, a digit followed by a dotted operator gets a blank, so that
// "2.^x" reads as 2 .^ x instead of the number "2." and "^".
std::string spaced(std::string const& in) {
  auto const dotted = [](char c) {
    return c == '\'' || c == '*' || c == '/' || c == '\\' || c == '^';
  };
  std::string out;
  out.reserve(in.size() + 8);
  std::size_t const n = in.size();
  std::size_t from = 0;
  for (std::size_t i = 0; i + 2 < n; ++i) {
    if (in[i + 1] == '.' && is_digit(static_cast<unsigned char>(in[i])) && dotted(in[i + 2])) {
      out.append(in, from, i + 1 - from);
      out.push_back(' ');
      from = i + 1;
    }
  }
  out.append(in, from, n - from);
  return out;
}

// A parsed subtree and its depth in nodes.
struct Node {
  std::optional<Expr> e;
  std::size_t depth = 0;
};

class Parser {
 public:
  Parser(Grammar const& g, std::string text)
      : g_(g), text_(std::move(text)), p_(text_.data()), end_(text_.data() + text_.size()) {
    frames_.reserve(32);
  }

  Expr run() {
    Node n;
    if (!expr(n)) fail();
    skip();
    if (p_ != end_) fail();
    return std::move(*n.e);
  }

 private:
  // One rung of the ladder being read. Elements are numbered from the tightest:
  // 0 .. u-1 are levels 0 .. u-1, u is the unary rung, u+1 .. M are levels u .. M-1.
  struct Frame {
    int elem;
    int state;  // kFirst: awaiting the first operand; kRhs: awaiting a right operand
    Node acc;
    Node mid;          // right operand of a leading ":" pair, until the chain shows its shape
    int pairs;         // pairs folded into acc so far
    op::Id tok;        // pending token
    char const* back;  // where the pending token began
    std::size_t prefix_base;
  };
  enum { kFirst, kRhs };

  [[noreturn]] void fail() const { throw SyntaxError(text_); }

  void skip() noexcept {
    while (p_ != end_ && is_blank(static_cast<unsigned char>(*p_))) ++p_;
  }
  // Skips blanks, then takes c if it is next.
  bool lit(char c) noexcept {
    skip();
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool keyword(std::string const& k) noexcept {
    skip();
    if (static_cast<std::size_t>(end_ - p_) < k.size() || !std::equal(k.begin(), k.end(), p_))
      return false;
    p_ += k.size();
    return true;
  }

  std::size_t check_depth(std::size_t d) const {
    if (d > max_parse_depth) fail();
    return d;
  }
  // Brackets of every kind count toward the nesting limit.
  struct Nest {
    explicit Nest(Parser& p) : p(p) {
      if (++p.nesting_ > max_parse_depth) p.fail();
    }
    ~Nest() { --p.nesting_; }
    Parser& p;
  };

  int unary_elem() const noexcept { return static_cast<int>(g_.unary_level); }
  int top_elem() const noexcept { return static_cast<int>(g_.levels.size()); }
  TokenTable const& level_of(int elem) const noexcept {
    return g_.levels[static_cast<std::size_t>(elem < unary_elem() ? elem : elem - 1)];
  }

  // ------------------------------------------------------------ the ladder

  // Expr: the loosest level.
  bool expr(Node& out) {
    std::size_t const base = frames_.size();
    bool ok = true;  // the outcome the top frame receives
    Node reg;
    bool descend = begin(top_elem(), reg, ok);
    for (;;) {
      if (descend) {
        descend = begin_operand(reg, ok);
        continue;
      }
      if (frames_.size() == base) break;
      Frame& f = frames_.back();
      if (f.elem == unary_elem()) {
        if (ok) {
          for (std::size_t i = prefixes_.size(); i-- > f.prefix_base;)
            reg = make(OpExpr(prefixes_[i], *reg.e), reg.depth + 1);
        }
        prefixes_.resize(f.prefix_base);
        frames_.pop_back();
        continue;
      }
      if (f.state == kFirst) {
        if (!ok) {
          frames_.pop_back();
          continue;
        }
        f.acc = std::move(reg);
      } else if (ok) {
        fold(f, std::move(reg));
      } else {
        // The right operand failed: give the token back and end the chain.
        p_ = f.back;
        ok = true;
        reg = finish(f);
        frames_.pop_back();
        continue;
      }
      // Next pair of the chain, if a token of this level follows.
      char const* const before = p_;
      skip();
      op::Id id{};
      std::size_t const n = level_of(f.elem).match(p_, end_, id);
      if (n == 0) {
        p_ = before;
        reg = finish(f);
        frames_.pop_back();
        continue;
      }
      f.back = before;
      f.tok = id;
      f.state = kRhs;
      p_ += n;
      descend = begin(f.elem - 1, reg, ok);
    }
    if (ok) out = std::move(reg);
    return ok;
  }

  // Starts reading element elem: the tightest (below 0) is read at once into
  // reg; any other gets a frame and returns true, asking for its first operand.
  bool begin(int elem, Node& reg, bool& ok) {
    if (elem < 0) {
      ok = postfix(reg);
      return false;
    }
    Frame f{};
    f.elem = elem;
    f.state = kFirst;
    f.prefix_base = prefixes_.size();
    frames_.push_back(std::move(f));
    return true;
  }

  // The newest frame wants its first operand: from the element below it.
  bool begin_operand(Node& reg, bool& ok) {
    Frame& f = frames_.back();
    if (f.elem == unary_elem()) {
      for (;;) {
        char const* const before = p_;
        skip();
        op::Id id{};
        std::size_t const n = g_.prefix.match(p_, end_, id);
        if (n == 0) {
          p_ = before;
          break;
        }
        p_ += n;
        prefixes_.push_back(id);
        // Each prefix is one level of the tree it builds.
        if (prefixes_.size() - f.prefix_base > max_parse_depth) fail();
      }
    }
    return begin(f.elem - 1, reg, ok);
  }

  Node make(OpExpr&& o, std::size_t depth) const {
    Node n;
    n.e.emplace(std::move(o));
    n.depth = check_depth(depth);
    return n;
  }

  // Left to right; a leading ":" pair followed by another pair makes one
  // three-part range.
  void fold(Frame& f, Node&& rhs) {
    if (f.pairs == 0 && f.tok == op::COLON2) {
      f.mid = std::move(rhs);
      f.pairs = 1;
      return;
    }
    if (f.pairs == 1 && f.mid.e) {
      std::size_t const d = std::max({f.acc.depth, f.mid.depth, rhs.depth}) + 1;
      f.acc = make(OpExpr(op::COLON3, *f.acc.e, *f.mid.e, *rhs.e), d);
      f.mid = Node();
    } else {
      std::size_t const d = std::max(f.acc.depth, rhs.depth) + 1;
      f.acc = make(OpExpr(f.tok, *f.acc.e, *rhs.e), d);
    }
    ++f.pairs;
  }

  Node finish(Frame& f) {
    if (f.mid.e) {
      std::size_t const d = std::max(f.acc.depth, f.mid.depth) + 1;
      return make(OpExpr(op::COLON2, *f.acc.e, *f.mid.e), d);
    }
    return std::move(f.acc);
  }

  // Postfix: a Primary, then any number of postfix tokens.
  bool postfix(Node& out) {
    if (!primary(out)) return false;
    for (;;) {
      char const* const before = p_;
      skip();
      op::Id id{};
      std::size_t const n = g_.postfix.match(p_, end_, id);
      if (n == 0) {
        p_ = before;
        return true;
      }
      p_ += n;
      out = make(OpExpr(id, *out.e), out.depth + 1);
    }
  }

  // ------------------------------------------------------------ primaries

  bool primary(Node& out) {
    skip();
    if (p_ == end_) return false;
    char const* const start = p_;
    unsigned char const c = static_cast<unsigned char>(*p_);
    if (number(out)) return true;
    if (c == '\'' && string(out)) return true;
    p_ = start;
    if (!g_.end_keyword.empty() && c == static_cast<unsigned char>(g_.end_keyword[0]) &&
        keyword(g_.end_keyword)) {
      out.e.emplace(EndExpr());
      out.depth = 1;
      return true;
    }
    p_ = start;
    if (c == '[') {
      if (matrix(out)) return true;
      p_ = start;
      return false;
    }
    if (is_letter(c)) {
      if (variable(out)) return true;
      p_ = start;
      return false;
    }
    if (c == '{') {
      if (unit_binding(out)) return true;
      p_ = start;
      return false;
    }
    if (c == '(') {
      Nest nest(*this);
      ++p_;
      Node inner;
      if (expr(inner) && lit(')')) {
        out = std::move(inner);
        return true;
      }
    }
    p_ = start;
    return false;
  }

  static bool ci(char const* p, char const* end, char const* word) noexcept {
    for (; *word; ++word, ++p)
      if (p == end || lower(*p) != *word) return false;
    return true;
  }

  // NumberText: sign, then digits with an optional fraction, or "." and digits,
  // then an optional exponent; or nan, nan(...), inf, infinity in any case.
  bool number(Node& out) {
    char const* q = p_;
    if (q != end_ && (*q == '+' || *q == '-')) ++q;
    auto const digit = [&](char const* r) {
      return r != end_ && is_digit(static_cast<unsigned char>(*r));
    };
    if (digit(q) || (q != end_ && *q == '.' && digit(q + 1))) {
      while (digit(q)) ++q;
      if (q != end_ && *q == '.') {
        ++q;
        while (digit(q)) ++q;
      }
      if (q != end_ && (*q == 'e' || *q == 'E')) {
        char const* r = q + 1;
        if (r != end_ && (*r == '+' || *r == '-')) ++r;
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
        q = close + 1;
      }
    } else if (ci(q, end_, "inf")) {
      q += 3;
      if (ci(q, end_, "inity")) q += 5;
    } else {
      return false;
    }
    out.e.emplace(dorn::detail::NumberStringCheck{}(p_, static_cast<std::size_t>(q - p_)));
    out.depth = 1;
    p_ = q;
    return true;
  }

  // StringText: quotes around the content, "''" inside standing for one quote.
  bool string(Node& out) {
    char const* q = p_ + 1;
    std::string content;
    for (;;) {
      char const* stop = std::find(q, end_, '\'');
      if (stop == end_) return false;
      content.append(q, stop);
      if (stop + 1 != end_ && stop[1] == '\'') {
        content.push_back('\'');
        q = stop + 2;
        continue;
      }
      q = stop + 1;
      break;
    }
    out.e.emplace(StringExpr(SingleQuotedString(content)));
    out.depth = 1;
    p_ = q;
    return true;
  }

  bool identifier(dorn::ZelId& id) {
    skip();
    if (p_ == end_ || !is_letter(static_cast<unsigned char>(*p_))) return false;
    char const* q = p_ + 1;
    while (q != end_) {
      auto const c = static_cast<unsigned char>(*q);
      if (!is_letter(c) && !is_digit(c) && c != '_') break;
      ++q;
    }
    id = dorn::detail::ZelIdCheck{}(p_, static_cast<std::size_t>(q - p_));
    p_ = q;
    return true;
  }

  // Matrix: "[" "]", or "[" rows separated by ";" "]"; a row is expressions
  // separated by "," or nothing.
  bool matrix(Node& out) {
    Nest nest(*this);
    char const* const start = p_;
    if (lit('[') && lit(']')) {
      out.e.emplace(g_.empty_matrix);
      out.depth = 1;
      return true;
    }
    p_ = start;
    lit('[');
    Expressions<Row> rows;
    std::size_t depth = 0;
    do {
      Expressions<Expr> row;
      sequence(row, depth);
      rows.push_back(Row(row));
    } while (lit(';'));
    if (!lit(']')) return false;
    out.e.emplace(MatrixExpr(rows));
    out.depth = check_depth(depth + 1);
    return true;
  }

  // One or more expressions separated by ","; or none.
  void sequence(Expressions<Expr>& items, std::size_t& depth) {
    char const* before = p_;
    Node n;
    if (!expr(n)) {
      p_ = before;
      return;
    }
    for (;;) {
      depth = std::max(depth, n.depth);
      items.push_back(std::move(*n.e));
      before = p_;
      if (!lit(',') || !expr(n)) {
        p_ = before;
        return;
      }
    }
  }

  // Entries separated by "."; each an identifier with an optional argument list.
  bool variable(Node& out) {
    Expressions<VarEntry> entries;
    std::size_t depth = 0;
    if (!entry(entries, depth)) return false;
    for (;;) {
      char const* const before = p_;
      if (!lit('.') || !entry(entries, depth)) {
        p_ = before;
        break;
      }
    }
    out.e.emplace(VarExpr(Expressions1<VarEntry>(std::move(entries))));
    out.depth = check_depth(depth + 1);
    return true;
  }

  bool entry(Expressions<VarEntry>& entries, std::size_t& depth) {
    dorn::ZelId id;
    if (!identifier(id)) return false;
    char const* const before = p_;
    if (lit('(')) {
      Nest nest(*this);
      Arguments args;
      arguments(args, depth);
      if (lit(')')) {
        entries.push_back(VarEntry(id, args));
        return true;
      }
    }
    p_ = before;
    entries.push_back(VarEntry(id, boost::optional<Arguments>()));
    return true;
  }

  // One or more arguments separated by ","; or none.
  void arguments(Arguments& args, std::size_t& depth) {
    char const* before = p_;
    if (!argument(args, depth)) {
      p_ = before;
      return;
    }
    for (;;) {
      before = p_;
      if (!lit(',') || !argument(args, depth)) {
        p_ = before;
        return;
      }
    }
  }

  // An expression, or else the colon keyword.
  bool argument(Arguments& args, std::size_t& depth) {
    char const* const before = p_;
    Node n;
    if (expr(n)) {
      depth = std::max(depth, n.depth);
      args.push_back(Argument(std::move(*n.e)));
      return true;
    }
    p_ = before;
    if (keyword(g_.colon_keyword)) {
      args.push_back(Argument(Colon()));
      return true;
    }
    p_ = before;
    return false;
  }

  // "{" Expr "," UnitText "}".
  bool unit_binding(Node& out) {
    Nest nest(*this);
    lit('{');
    Node inner;
    if (!expr(inner) || !lit(',')) return false;
    // UnitText: blanks before and right after the opening quote are skipped;
    // then at least one character other than a quote, up to the closing one.
    if (!lit('\'')) return false;
    skip();
    if (p_ == end_ || *p_ == '\'') return false;
    char const* const close = std::find(p_ + 1, end_, '\'');
    if (close == end_) return false;
    std::string const checked = units2::core::detail::CheckExprString(
        std::string_view(p_, static_cast<std::size_t>(close - p_)));
    p_ = close + 1;
    if (!lit('}')) return false;
    out.e.emplace(UnitBindExpr(*inner.e, units2::core::ExprString(checked)));
    out.depth = check_depth(inner.depth + 1);
    return true;
  }

  Grammar const& g_;
  std::string const text_;
  char const* p_;
  char const* const end_;
  std::size_t nesting_ = 0;
  std::vector<Frame> frames_;
  std::vector<op::Id> prefixes_;
};

}  // namespace

Expr parse_expr(std::string const& text) {
  Grammar const& g = grammar();
  return Parser(g, spaced(text)).run();
}

}  // namespace data2::core
