// The shared core of the d2 tool: output and line buffers, the session's error
// reporting, inputs, and the texts of numbers, units and values.
#include "d2.hpp"

#include <data2/core/colon.hpp>
#include <data2/core/diagnose.hpp>
#include <data2/core/literal.hpp>
#include <data2/core/messages.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>
#include <data2/core/version.hpp>

#include <boost/lexical_cast.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>
#include <dorn/message.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace d2 {

namespace core = data2::core;

// ---------------------------------------------------------------- FdOut

FdOut::FdOut(int fd, std::size_t size) : fd_(fd), buf_(size) {
  setp(buf_.data(), buf_.data() + buf_.size());
}

FdOut::~FdOut() { flush(); }

void FdOut::write_all(char const* p, std::size_t n) {
  while (n != 0 && error_ == 0) {
    ssize_t const w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

bool FdOut::flush() {
  if (pptr() != pbase()) write_all(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(buf_.data(), buf_.data() + buf_.size());
  return error_ == 0;
}

FdOut::int_type FdOut::overflow(int_type c) {
  flush();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize FdOut::xsputn(char const* s, std::streamsize n) {
  auto const size = static_cast<std::size_t>(n);
  if (size > static_cast<std::size_t>(epptr() - pptr())) {
    flush();
    if (size >= buf_.size()) {
      write_all(s, size);  // too large to be worth copying
      return n;
    }
  }
  std::memcpy(pptr(), s, size);
  pbump(static_cast<int>(size));  // below the buffer's size
  return n;
}

int FdOut::sync() { return flush() ? 0 : -1; }

// ---------------------------------------------------------------- TextBuf

TextBuf::TextBuf() : buf_(256) { clear(); }

void TextBuf::clear() { setp(buf_.data(), buf_.data() + buf_.size()); }

std::string_view TextBuf::view() const noexcept {
  return {pbase(), static_cast<std::size_t>(pptr() - pbase())};
}

void TextBuf::reserve(std::size_t more) {
  std::size_t const used = static_cast<std::size_t>(pptr() - pbase());
  if (more <= buf_.size() - used) return;
  std::size_t size = buf_.size();
  while (size - used < more) size *= 2;
  buf_.resize(size);
  setp(buf_.data(), buf_.data() + buf_.size());
  // pbump takes an int: a text beyond 2 GiB moves in steps.
  for (std::size_t left = used; left != 0;) {
    int const step = static_cast<int>(std::min<std::size_t>(left, INT_MAX));
    pbump(step);
    left -= static_cast<std::size_t>(step);
  }
}

TextBuf::int_type TextBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  reserve(1);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize TextBuf::xsputn(char const* s, std::streamsize n) {
  auto const size = static_cast<std::size_t>(n);
  reserve(size);
  std::memcpy(pptr(), s, size);
  for (std::size_t left = size; left != 0;) {
    int const step = static_cast<int>(std::min<std::size_t>(left, INT_MAX));
    pbump(step);
    left -= static_cast<std::size_t>(step);
  }
  return n;
}

// ---------------------------------------------------------------- LineReader

LineReader::LineReader(int fd) : fd_(fd), buf_(std::size_t{1} << 16) {}

bool LineReader::fill() {
  if (eof_) return false;
  for (;;) {
    ssize_t const n = ::read(fd_, buf_.data(), buf_.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category());
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    eof_ = n == 0;
    return n != 0;
  }
}

bool LineReader::next(std::string& line) {
  line.clear();
  start_ = consumed_;
  bool any = false;
  for (;;) {
    if (pos_ == end_ && !fill()) break;
    any = true;
    char const* const b = buf_.data() + pos_;
    auto const* nl = static_cast<char const*>(std::memchr(b, '\n', end_ - pos_));
    if (nl != nullptr) {
      std::size_t const n = static_cast<std::size_t>(nl - b);
      line.append(b, n);
      pos_ += n + 1;
      consumed_ += n + 1;
      newline_ = true;
      ++number_;
      return true;
    }
    line.append(b, end_ - pos_);
    consumed_ += end_ - pos_;
    pos_ = end_;
  }
  if (!any) return false;
  newline_ = false;
  ++number_;
  return true;
}

// ---------------------------------------------------------------- Session

Session::Session(bool json)
    : json_(json),
      outBuf_(STDOUT_FILENO),
      errBuf_(STDERR_FILENO, 4096),
      out_(&outBuf_),
      err_(&errBuf_) {}

Json Session::place(Where const& where) {
  Json j = Json::object();
  if (where.file.empty()) return j;
  j["file"] = where.file;
  if (where.line != 0) j["line"] = where.line;
  return j;
}

void Session::emit(Json const& object) {
  // Invalid UTF-8 in an input is replaced rather than thrown about.
  out_ << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

void Session::note(std::string_view text) {
  outBuf_.flush();
  err_.write(text.data(), static_cast<std::streamsize>(text.size()));
  errBuf_.flush();
}

void Session::error(Where const& where, std::string const& message, Json fields,
                    std::string_view excerpt) {
  failed_ = true;
  if (json_) {
    fields["error"] = message;
    emit(fields);
    return;
  }
  std::string text;
  if (where.file.empty() && !where.argument.empty()) {
    text.append(where.argument);
    if (where.column != 0)
      text += ':' + std::to_string(where.line) + ':' + std::to_string(where.column);
    text += ": ";
  } else if (!where.file.empty()) {
    text.append(where.file);
    if (where.line != 0) text += ':' + std::to_string(where.line);
    if (where.column != 0) text += ':' + std::to_string(where.column);
    text += ": ";
  }
  text += "error: " + message + '\n';
  text.append(excerpt);
  note(text);
}

void Session::error_in(Where const& where, std::string const& text, std::exception const& e,
                       Json fields, std::string const& suffix) {
  TextError const t = text_error(text, e);
  if (t.column == 0) return error(where, t.message + suffix, std::move(fields));
  // A file's line holds no line break, so the text's line is the file's.
  Where at = where;
  at.line = where.line == 0 ? t.line : where.line + t.line - 1;
  at.column = t.column;
  if (at.line != where.line) fields["line"] = at.line;
  fields["column"] = t.column;
  error(at, t.message + suffix, std::move(fields), caret_lines(text, t.line, t.column));
}

int Session::finish() {
  out_.flush();
  if (!outBuf_.flush()) {
    std::string const text =
        std::string("d2: error: cannot write the output: ") + std::strerror(outBuf_.error()) + '\n';
    err_.write(text.data(), static_cast<std::streamsize>(text.size()));
    errBuf_.flush();
    return kFailed;
  }
  errBuf_.flush();
  return failed_ ? kFailed : kOk;
}

// ---------------------------------------------------------------- options and inputs

void add_common(CLI::App& sub, Common& common) {
  sub.add_flag("--json", common.json, "Write one JSON object per input, one per line");
  sub.set_version_flag("--version", std::string("d2 ") + core::version(),
                       "Print the library version and exit");
}

namespace {
constexpr char kBracketMark = '\x1f';  // a control byte no one types
}

std::string without_marks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), kBracketMark), text.end());
  return text;
}

std::vector<std::string> keep_brackets(int argc, char const* const* argv) {
  std::vector<std::string> args;
  for (int i = argc - 1; i > 0; --i) {  // CLI11 takes its arguments last first
    std::string a = argv[i];
    if (a.size() >= 2 && a.front() == '[' && a.back() == ']') a.insert(a.begin(), kBracketMark);
    args.push_back(std::move(a));
  }
  return args;
}

CLI::Option* add_inputs(CLI::App& sub, std::string const& name, std::vector<std::string>& into,
                        std::string const& description) {
  return sub.add_option(name, into, description)->transform([](std::string a) {
    if (!a.empty() && a.front() == kBracketMark) a.erase(a.begin());
    return a;
  });
}

bool usage_instead_of_terminal(CLI::App const& sub) {
  if (::isatty(STDIN_FILENO) == 0) return false;
  std::string const parent = sub.get_parent() != nullptr ? sub.get_parent()->get_name() : "";
  std::cerr << sub.help(parent) << "\nNo input named, and standard input is a terminal.\n";
  return true;
}

void each_line(Session& s, std::vector<std::string> const& files,
               std::function<void(Where const&, std::string const&)> const& f) {
  static std::vector<std::string> const standardInput{"-"};
  std::string line;
  for (std::string const& name : files.empty() ? standardInput : files) {
    bool const standard = name == "-";
    std::string const shown = standard ? "<stdin>" : name;
    int fd = STDIN_FILENO;
    if (!standard) {
      fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        s.error(Where{shown}, "cannot open '" + name + "': " + std::strerror(errno),
                Json{{"file", shown}});
        continue;
      }
    }
    try {
      LineReader in(fd);
      while (in.next(line)) f(Where{shown, in.number()}, line);
    } catch (std::system_error const& e) {
      s.error(Where{shown}, "cannot read '" + name + "': " + std::strerror(e.code().value()),
              Json{{"file", shown}});
    }
    if (!standard) ::close(fd);
  }
}

void each_item(Session& s, std::vector<std::string> const& args,
               std::function<void(Where const&, std::string const&)> const& f) {
  if (args.empty()) {
    each_line(s, {}, [&](Where const& where, std::string const& line) {
      if (!blank(line)) f(where, line);
    });
    return;
  }
  for (std::string const& a : args) f(Where{{}, 0, 0, a}, a);
}

Subcommand add_per_expression(CLI::App& d2, std::string const& name, std::string const& description,
                              ShowExpression show) {
  struct Options {
    Common common;
    std::vector<std::string> files;
  };
  CLI::App* sub = d2.add_subcommand(name, description);
  auto o = std::make_shared<Options>();
  add_common(*sub, o->common);
  add_inputs(*sub, "files", o->files,
             "Files of one expression per line (- or none: standard input)");
  auto run = [sub, o, show = std::move(show)] {
    if (o->files.empty() && usage_instead_of_terminal(*sub)) return kUsage;
    Session s(o->common.json);
    each_line(s, o->files, [&](Where const& where, std::string const& line) {
      if (blank(line)) return;
      core::Expr e;
      try {
        e = core::parse_expr(line);
      } catch (dorn::MessageException const& x) {
        return s.error_in(where, line, x, Session::place(where));
      }
      show(s, where, line, e);
    });
    return s.finish();
  };
  return {sub, run};
}

void each_pair(Session& s, std::vector<std::string> const& args,
               std::function<void(Where const&, std::string const&, std::string const&)> const& f) {
  if (args.size() == 2) {
    std::string const both = args[0] + ' ' + args[1];
    return f(Where{{}, 0, 0, both}, args[0], args[1]);
  }
  each_item(s, {}, [&](Where const& where, std::string const& line) {
    std::pair<std::string, std::string> words;
    try {
      words = split_last_word(line);
    } catch (std::invalid_argument const& e) {
      Json j = Session::place(where);
      j["input"] = line;
      return s.error(where, e.what(), j);
    }
    f(where, words.first, words.second);
  });
}

// ---------------------------------------------------------------- texts

std::string describe(std::exception const& e) {
  if (auto const* m = dynamic_cast<dorn::MessageException const*>(&e))
    return m->message().formatted();
  if (dynamic_cast<core::ColonRec::NonFiniteValue const*>(&e))
    return "a range of doubles needs a finite start, step and stop";
  if (dynamic_cast<core::ColonRec::LogicalValue const*>(&e)) return "a range cannot be logical";
  if (dynamic_cast<core::ColonRec::InconsistentTypes const*>(&e))
    return "start, step and stop of a range must have one element type";
  if (dynamic_cast<boost::numeric::bad_numeric_cast const*>(&e))
    return "the range has more elements than 64 bits count";
  if (dynamic_cast<boost::bad_lexical_cast const*>(&e))
    return "a text does not read as a number of the kind its place needs";
  if (dynamic_cast<std::bad_alloc const*>(&e)) return "out of memory";
  return e.what();
}

TextError text_error(std::string const& text, std::exception const& e) {
  auto const* m = dynamic_cast<dorn::MessageException const*>(&e);
  if (m != nullptr && m->key() == "SyntaxError" &&
      m->component() == tarvon::common::data2::core::kExprComponent) {
    // Nothing when the error was about another text than this one.
    if (std::optional<core::SyntaxProblem> const p = core::diagnose_expr(text))
      return {p->message(), p->line, p->column};
  }
  return {describe(e)};
}

std::string caret_lines(std::string_view text, unsigned long line, unsigned long column) {
  std::size_t begin = 0;
  for (unsigned long n = 1; n < line && begin != std::string_view::npos; ++n) {
    begin = text.find('\n', begin);
    if (begin != std::string_view::npos) ++begin;
  }
  if (begin == std::string_view::npos) begin = text.size();
  std::string_view const shown = text.substr(begin, text.find('\n', begin) - begin);
  std::string out(shown);
  out += '\n';
  for (std::size_t i = 0; i + 1 < column && i < shown.size(); ++i) {
    auto const c = static_cast<unsigned char>(shown[i]);
    if ((c & 0xc0) == 0x80) continue;  // inside a UTF-8 character
    out += c == '\t' ? '\t' : ' ';
  }
  return out + "^\n";
}

bool blank(std::string_view line) noexcept {
  for (char c : line)
    if (c != ' ' && (c < '\t' || c > '\r')) return false;
  return true;
}

std::string number_text(double x) {
  if (std::isnan(x)) return std::signbit(x) ? "-nan" : "nan";
  char buf[64];
  auto const r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

units2::core::Expr resolve_unit(std::string const& text) {
  units2::core::Expr u{units2::core::ContextGetter(), units2::core::Factors(text)};
  if (!u.isValid()) throw units2::core::InvalidUnit(u);
  return u;
}

std::string value_text(core::Value const& v) {
  auto const* a = get_if<lang::core::Array<double>>(&v.data());
  lang::core::ArraySize const& size = v.data().size();
  // A literal holds two dimensions, and an empty one only as [] (0x0).
  bool const literal = a != nullptr && size.size() == 2 && (size(0) == 0) == (size(1) == 0);
  if (!literal) {
    std::ostringstream os;
    os << v;
    return os.str();
  }
  unsigned long const rows = size(0);
  unsigned long const cols = size(1);
  double const* x = a->begin();
  std::string s;
  if (rows == 1 && cols == 1) {
    s = number_text(x[0]);
  } else {
    s = "[";
    for (unsigned long r = 0; r < rows; ++r) {
      if (r != 0) s += "; ";
      for (unsigned long c = 0; c < cols; ++c) {
        if (c != 0) s += ", ";
        s += number_text(x[r + c * rows]);  // column-major
      }
    }
    s += ']';
  }
  if (v.unit().info().factors().empty()) return s;
  return '{' + s + ", '" + std::string(v.unit().info().factors()) + "'}";
}

core::Value read_value(std::string const& text) {
  core::LiteralReader const read;
  try {
    return read(core::parse_expr(text));
  } catch (dorn::MessageException const& e) {
    if (e.key() != "SyntaxError") throw;
    // "5 km/h": the first split at a blank where the text before it reads as
    // an expression and the rest as a unit text.
    for (std::size_t i = text.find_first_of(" \t"); i != std::string::npos;
         i = text.find_first_of(" \t", i + 1)) {
      std::size_t const unit = text.find_first_not_of(" \t", i);
      if (unit == std::string::npos) break;
      core::Expr literal;
      std::string checked;
      try {
        literal = core::parse_expr(text.substr(0, i));
        checked = units2::core::detail::CheckExprString(text.substr(unit));
      } catch (dorn::MessageException const&) {
        continue;
      }
      return read(core::UnitBindExpr(literal, units2::core::ExprString(checked)));
    }
    throw;
  }
}

std::pair<std::string, std::string> split_last_word(std::string const& line) {
  std::size_t const end = line.find_last_not_of(" \t\r");
  std::size_t const gap = end == std::string::npos ? end : line.find_last_of(" \t", end);
  std::size_t const before = gap == std::string::npos ? gap : line.find_last_not_of(" \t", gap);
  if (before == std::string::npos)
    throw std::invalid_argument("the line needs a value or unit and then a target unit");
  return {line.substr(0, before + 1), line.substr(gap + 1, end - gap)};
}

}  // namespace d2
