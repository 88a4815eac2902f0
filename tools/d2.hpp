// The shared core of the d2 tool: buffered output to a file descriptor, a line
// reader, the per-run session that reports errors as text or JSON, the inputs
// of the line-based subcommands, and the texts of numbers, units and values.
// Each subcommand lives in its own source and registers itself with add_*().
#pragma once

#include <data2/core/expr.hpp>
#include <data2/core/value.hpp>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <units2/core/unit.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace d2 {

using Json = nlohmann::ordered_json;

// Exit statuses: success, a problem in the input (or a "no" answer), a bad
// command line.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// A stream buffer that writes to a file descriptor in large blocks. A failed
// write is remembered (errno) and the rest of the output is dropped, so that
// the run can report it at the end instead of pretending success.
class FdOut : public std::streambuf {
 public:
  explicit FdOut(int fd, std::size_t size = std::size_t{1} << 16);
  FdOut(FdOut const&) = delete;
  FdOut& operator=(FdOut const&) = delete;
  ~FdOut() override;

  // Writes out what is buffered; false once any write has failed.
  bool flush();
  int error() const noexcept { return error_; }
  int fd() const noexcept { return fd_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(char const* s, std::streamsize n) override;
  int sync() override;

 private:
  void write_all(char const* p, std::size_t n);

  int fd_;
  std::vector<char> buf_;
  int error_ = 0;
};

// A stream buffer over a growing block of memory, reused line after line so
// that printing a line allocates nothing once the block is large enough.
class TextBuf : public std::streambuf {
 public:
  TextBuf();
  void clear();
  std::string_view view() const noexcept;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(char const* s, std::streamsize n) override;

 private:
  void reserve(std::size_t more);
  std::vector<char> buf_;
};

// Lines of a file descriptor, read in large blocks. A line is handed out
// without its '\n'; a last line without one still counts.
class LineReader {
 public:
  explicit LineReader(int fd);
  // False at the end. A failed read throws std::system_error.
  bool next(std::string& line);
  // The one-based number of the line last read.
  unsigned long number() const noexcept { return number_; }
  // The byte offset at which the line last read starts.
  std::uint64_t offset() const noexcept { return start_; }
  // Whether the line last read ended with '\n'.
  bool newline() const noexcept { return newline_; }

 private:
  bool fill();

  int fd_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  unsigned long number_ = 0;
  std::uint64_t consumed_ = 0;
  std::uint64_t start_ = 0;
  bool newline_ = false;
};

// Where an input item comes from: a file (or "<stdin>") and a line, or a
// command-line argument (no file), which its own text then names.
struct Where {
  std::string_view file;
  unsigned long line = 0;
  unsigned long column = 0;
  std::string_view argument = {};
};

// The state of one run of a subcommand: its output streams, whether output is
// JSON, and whether anything failed.
class Session {
 public:
  explicit Session(bool json);
  Session(Session const&) = delete;
  Session& operator=(Session const&) = delete;

  bool json() const noexcept { return json_; }
  std::ostream& out() noexcept { return out_; }

  // Marks the run as failed without reporting anything (a "no" answer).
  void fail() noexcept { failed_ = true; }
  // Reports an error about an input item: "file:line[:column]: error: text"
  // (for an argument "argument[:line:column]: error: text") on standard error,
  // then `excerpt`; or in JSON mode an object on standard output made of
  // `fields` and "error".
  void error(Where const& where, std::string const& message, Json fields = Json::object(),
             std::string_view excerpt = {});
  // Reports an exception thrown while reading `text`, the item's text: a
  // syntax error at its line and column, with the line and a caret under the
  // column (and "column" in the JSON object); anything else as error() does.
  // `suffix` follows the message.
  void error_in(Where const& where, std::string const& text, std::exception const& e,
                Json fields = Json::object(), std::string const& suffix = {});
  // A JSON object of the item's place: "file" and "line" when it comes from a
  // file or standard input, empty for a command-line argument.
  static Json place(Where const& where);
  // Writes one JSON object as a line.
  void emit(Json const& object);
  // Writes a text straight to standard error, after what standard output
  // holds so far, so that the two keep their order on one terminal.
  void note(std::string_view text);

  // The exit status: kFailed if anything failed or output could not be written
  // (which is then reported).
  int finish();

 private:
  bool json_;
  bool failed_ = false;
  FdOut outBuf_;
  FdOut errBuf_;
  std::ostream out_;
  std::ostream err_;
};

// CLI11 reads an argument in brackets ("[1, 2]") as a list and splits it at
// its commas. main() marks such arguments before parsing (keep_brackets), and
// the positional inputs of a subcommand (add_inputs) take the mark off again,
// so that every input arrives as written.
std::vector<std::string> keep_brackets(int argc, char const* const* argv);
// A text (an error message of CLI11's) with the marks taken out.
std::string without_marks(std::string text);
CLI::Option* add_inputs(CLI::App& sub, std::string const& name, std::vector<std::string>& into,
                        std::string const& description);

// The options every subcommand has.
struct Common {
  bool json = false;
};
void add_common(CLI::App& sub, Common& common);

// Standard input is read when no input is named; on a terminal that would wait
// for typing without a word, so the subcommand's usage is printed instead.
// True when that happened (the caller exits with kUsage).
bool usage_instead_of_terminal(CLI::App const& sub);

// Calls f(where, line) for every line of every named file ("-" or no name at
// all: standard input). A file that cannot be opened or read is reported and
// the run goes on with the next one.
void each_line(Session& s, std::vector<std::string> const& files,
               std::function<void(Where const&, std::string const&)> const& f);

// The text of an error for users: the message text of a message exception,
// a plain sentence for the library's structural errors, what() otherwise.
std::string describe(std::exception const& e);

// An error in a text, with its place when the library can tell one.
struct TextError {
  std::string message;
  unsigned long line = 0;    // 1-based in the text; 0 when there is no place
  unsigned long column = 0;  // 1-based, in bytes
};
// The error of an exception thrown while reading `text`: for a syntax error,
// the parser's diagnosis of the text (what was expected there and what was
// found, at its line and column); otherwise describe(e) with no place.
TextError text_error(std::string const& text, std::exception const& e);
// Line `line` of `text` and, below it, a caret under `column`: the bytes
// before the column become blanks, one per character, tabs staying tabs, so
// that the caret lines up on a terminal. Each line ends with '\n'.
std::string caret_lines(std::string_view text, unsigned long line, unsigned long column);

// True for a line of blanks only (the parser's six whitespace characters).
bool blank(std::string_view line) noexcept;

// The shortest text that reads back as the same double ("0.1", "1e+300",
// "-inf", "nan"); it is also a number literal of the expression language.
std::string number_text(double x);

// A unit resolved against the built-in unit table; a text the unit library
// cannot read, an unknown name or a unit that is not valid (an affine unit in
// a compound) throws the unit library's exception.
units2::core::Expr resolve_unit(std::string const& text);

// A value written as text: a double matrix as the literal that reads back to
// it ("{[1, 2; 3, 4], 'm'}", "2.5"), anything else as the library prints it.
std::string value_text(data2::core::Value const& v);

// A value from its literal text ("{[0, 37, 100], 'degC'}", "-2.5"), or from a
// literal followed by a unit ("5 km/h", "[1, 2] m"). Throws the parser's and
// the literal reader's exceptions.
data2::core::Value read_value(std::string const& text);

// The words of a line, split at its last run of blanks: everything before it
// and the last word ("5 km/h m/s" gives "5 km/h" and "m/s"). Throws
// std::invalid_argument when the line has a single word.
std::pair<std::string, std::string> split_last_word(std::string const& line);

// A subcommand: its CLI11 app and what runs when it was chosen.
struct Subcommand {
  CLI::App* app;
  std::function<int()> run;
};

// What a subcommand that looks at each expression of its files does with one.
using ShowExpression =
    std::function<void(Session&, Where const&, std::string const& line, data2::core::Expr const&)>;

// A subcommand over the expressions of files (standard input when none are
// named): blank lines are skipped, a line that does not parse is reported and
// the others go on.
Subcommand add_per_expression(CLI::App& d2, std::string const& name, std::string const& description,
                              ShowExpression show);

Subcommand add_fmt(CLI::App& d2);
Subcommand add_check(CLI::App& d2);
Subcommand add_tree(CLI::App& d2);
Subcommand add_ids(CLI::App& d2);
Subcommand add_hash(CLI::App& d2);
Subcommand add_units(CLI::App& d2);
Subcommand add_convert(CLI::App& d2);
Subcommand add_colon(CLI::App& d2);
Subcommand add_tokens(CLI::App& d2);

// For the value subcommands: the items named on the command line, or the lines
// of standard input when there are none; f(where, text) for each.
void each_item(Session& s, std::vector<std::string> const& args,
               std::function<void(Where const&, std::string const&)> const& f);

// For the subcommands of two arguments (units FROM TO, convert VALUE TO): the
// pair named on the command line, or each line of standard input split at its
// last blank; f(where, first, second) for each. A line of one word is reported.
void each_pair(Session& s, std::vector<std::string> const& args,
               std::function<void(Where const&, std::string const&, std::string const&)> const& f);

}  // namespace d2
