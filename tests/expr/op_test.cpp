// The operator table: every row, the tokens and fixities taken from the formats, printed
// names read back, host-language names, and ids outside the table.
#include <data2/core/op.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace {

namespace op = data2::core::op;

// The fields after the id are the answers expected from the op functions. Token and fixity follow
// from the format: "%0 .* %1" without operands and blanks leaves ".*", which stands between
// operands and so is infix, while "%0:%1:%2" gives a single ":".
struct Row {
  op::Id id;
  char const* name;
  char const* zel;  // "" for none
  char const* format;
  char const* text;
  unsigned long precedence, arity;
  op::Fixity fixity;
};

constexpr auto kPre = op::Fixity::PREFIX, kPost = op::Fixity::POSTFIX, kIn = op::Fixity::INFIX;

// Rows stand in the order of the ids, from 0, since EveryRow compares each id with its index. A
// lower precedence binds tighter: mul has 3 and add 4, so a + b * c groups b * c first.
constexpr Row kRows[] = {
    {op::POWER, "power", "mpower", "%0^%1", "^", 1, 2, kIn},
    {op::DOTPOWER, "dotpower", "power", "%0.^%1", ".^", 1, 2, kIn},
    {op::TRANS, "trans", "ctranspose", "%0'", "'", 1, 1, kPost},
    {op::DOTTRANS, "dottrans", "transpose", "%0.'", ".'", 1, 1, kPost},
    {op::NOT, "not", "not", "~%0", "~", 2, 1, kPre},
    {op::UPLUS, "uplus", "uplus", "+%0", "+", 2, 1, kPre},
    {op::UMINUS, "uminus", "uminus", "-%0", "-", 2, 1, kPre},
    {op::MUL, "mul", "mtimes", "%0 * %1", "*", 3, 2, kIn},
    {op::DOTMUL, "dotmul", "times", "%0 .* %1", ".*", 3, 2, kIn},
    {op::DIV, "div", "mrdivide", "%0 / %1", "/", 3, 2, kIn},
    {op::DOTDIV, "dotdiv", "rdivide", "%0 ./ %1", "./", 3, 2, kIn},
    {op::RDIV, "rdiv", "mldivide", "%0 \\ %1", "\\", 3, 2, kIn},
    {op::DOTRDIV, "dotrdiv", "ldivide", "%0 .\\ %1", ".\\", 3, 2, kIn},
    {op::ADD, "add", "plus", "%0 + %1", "+", 4, 2, kIn},
    {op::SUB, "sub", "minus", "%0 - %1", "-", 4, 2, kIn},
    {op::COLON3, "colon3", "colon", "%0:%1:%2", ":", 5, 3, kIn},
    {op::COLON2, "colon2", "colon", "%0:%1", ":", 5, 2, kIn},
    {op::LT, "lt", "lt", "%0 < %1", "<", 6, 2, kIn},
    {op::LE, "le", "le", "%0 <= %1", "<=", 6, 2, kIn},
    {op::GT, "gt", "gt", "%0 > %1", ">", 6, 2, kIn},
    {op::GE, "ge", "ge", "%0 >= %1", ">=", 6, 2, kIn},
    {op::EQ, "eq", "eq", "%0 == %1", "==", 6, 2, kIn},
    {op::NE, "ne", "ne", "%0 ~= %1", "~=", 6, 2, kIn},
    {op::AND, "and", "and", "%0 & %1", "&", 7, 2, kIn},
    {op::OR, "or", "or", "%0 | %1", "|", 8, 2, kIn},
    {op::ANDAND, "andand", "", "%0 && %1", "&&", 9, 2, kIn},
    {op::OROR, "oror", "", "%0 || %1", "||", 10, 2, kIn},
};

TEST(OpTable, EveryRow) {
  // The compile stops when an operator is added without its row, so the loop below cannot miss
  // one.
  static_assert(std::size(kRows) == 27 && op::count == 27);
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    Row const& r = kRows[i];
    EXPECT_EQ(static_cast<std::size_t>(r.id), i) << r.name;
    std::ostringstream os;
    os << r.id;
    EXPECT_EQ(os.str(), r.name);
    EXPECT_EQ(op::format(r.id), r.format) << r.name;
    EXPECT_EQ(op::text(r.id), r.text) << r.name;
    EXPECT_EQ(op::precedence(r.id), r.precedence) << r.name;
    EXPECT_EQ(op::arity(r.id), r.arity) << r.name;
    EXPECT_EQ(op::fixity(r.id), r.fixity) << r.name;
    auto const& z = op::zel_name(r.id);
    // Only andand and oror have no host-language name; the result for them tests false and must
    // not be dereferenced.
    if (*r.zel == '\0') {
      EXPECT_FALSE(z) << r.name;
    } else {
      ASSERT_TRUE(z) << r.name;
      EXPECT_EQ(z->view(), r.zel) << r.name;
    }
    // The references point into tables that are built once.
    EXPECT_EQ(&op::text(r.id), &op::text(r.id));
    EXPECT_EQ(&op::zel_name(r.id), &op::zel_name(r.id));
  }
  // The largest precedence in the table is 10, that of oror, and max_precedence is one above it.
  // The second call checks that the answer does not change when asked again.
  EXPECT_EQ(op::max_precedence(), 11u);
  EXPECT_EQ(op::max_precedence(), 11u);
}

// A token alone does not identify an operator. Arity tells the sharers apart: ADD takes 2 operands
// and UPLUS 1, COLON3 takes 3 and COLON2 takes 2.
TEST(OpTable, SharedTokensAndNames) {
  EXPECT_EQ(op::text(op::ADD), op::text(op::UPLUS));
  EXPECT_EQ(op::text(op::SUB), op::text(op::UMINUS));
  EXPECT_EQ(op::text(op::COLON3), op::text(op::COLON2));
  EXPECT_EQ(*op::zel_name(op::COLON3), *op::zel_name(op::COLON2));
  EXPECT_EQ(op::text(op::RDIV).size(), 1u);
}

TEST(OpTable, ReadingNames) {
  struct Case {
    char const* input;
    std::int32_t expected;
    bool fail;  // the stream's fail state afterwards
  };
  // Reading takes one word, up to the next blank. An unknown word gives -1 but leaves the stream
  // good; the stream fails only when there is no word. A caller has to check the id as well as the
  // stream.
  Case cases[] = {
      {"dotpower", op::DOTPOWER, false},
      {"  \t colon3 rest", op::COLON3, false},
      {"oror", op::OROR, false},
      {"DOTPOWER", -1, false},  // names are lower case only
      {"plus", -1, false},      // a host-language name is not a printed name
      {"+", -1, false},
      {"", -1, true},  // nothing to read
  };
  for (auto const& c : cases) {
    std::istringstream is(c.input);
    op::Id id = op::ADD;
    is >> id;
    EXPECT_EQ(static_cast<std::int32_t>(id), c.expected) << c.input;
    EXPECT_EQ(is.fail(), c.fail) << c.input;
  }
  std::istringstream two("not uminus");
  op::Id a, b;
  two >> a >> b;
  EXPECT_EQ(a, op::NOT);
  EXPECT_EQ(b, op::UMINUS);
}

TEST(OpTable, WritingThenReadingEveryName) {
  for (Row const& r : kRows) {
    std::stringstream ss;
    ss << r.id;
    // Starts outside the table, so a read that stored nothing could not pass for a row.
    op::Id back = op::Id(-1);
    ss >> back;
    EXPECT_EQ(back, r.id) << r.name;
  }
}

// Ids outside the enumeration are outside the table's contract; they are
// refused rather than read past the tables.
TEST(OpTable, IdsOutsideTheTableAreRefused) {
  // One below the first id, the first number past the last (27), and one far beyond.
  for (std::int32_t bad : {-1, op::count, 1000}) {
    op::Id id = op::Id(bad);
    EXPECT_THROW(op::arity(id), std::out_of_range) << bad;
    EXPECT_THROW(op::precedence(id), std::out_of_range) << bad;
    EXPECT_THROW(op::text(id), std::out_of_range) << bad;
    EXPECT_THROW(op::format(id), std::out_of_range) << bad;
    EXPECT_THROW(op::zel_name(id), std::out_of_range) << bad;
    EXPECT_THROW(op::fixity(id), std::out_of_range) << bad;
    std::ostringstream os;
    EXPECT_THROW(os << id, std::out_of_range) << bad;
    try {
      // The checks above already require the throw; this call is for the text, such as "op::Id
      // 1000 is out of range: there are 27 operators".
      op::arity(id);
    } catch (std::out_of_range const& e) {
      EXPECT_EQ(e.what(), "op::Id " + std::to_string(bad) + " is out of range: there are " +
                              std::to_string(op::count) + " operators");
    }
  }
}

}  // namespace
