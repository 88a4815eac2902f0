// Process-wide locales for the tests that show texts do not depend on them:
// a scope that installs a global locale and restores the previous one, and
// the grouping locales worth trying.
#pragma once

#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

namespace d2test {

// Digits grouped in threes with ",", built here so that it exists everywhere.
struct CommaGrouping : std::numpunct<char> {
  char do_thousands_sep() const override { return ','; }
  std::string do_grouping() const override { return "\3"; }
};

struct NamedLocale {
  std::string name;
  std::locale locale;
};

// The comma-grouping locale, and de_DE.UTF-8 ("." groups thousands, "," is the
// decimal point) where the machine has it.
inline std::vector<NamedLocale> grouping_locales() {
  std::vector<NamedLocale> out;
  out.push_back({"comma grouping", std::locale(std::locale::classic(), new CommaGrouping)});
  try {
    out.push_back({"de_DE.UTF-8", std::locale("de_DE.UTF-8")});
  } catch (std::runtime_error const&) {
    // Not generated on this machine; the comma-grouping locale still runs.
  }
  return out;
}

// Installs a global locale (and, for a named one, the C library's locale with
// it) for the life of the scope.
class GlobalLocale {
 public:
  explicit GlobalLocale(std::locale const& l) : previous_(std::locale::global(l)) {}
  ~GlobalLocale() { std::locale::global(previous_); }
  GlobalLocale(GlobalLocale const&) = delete;
  GlobalLocale& operator=(GlobalLocale const&) = delete;

 private:
  std::locale previous_;
};

}  // namespace d2test
