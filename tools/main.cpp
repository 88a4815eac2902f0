// d2: checks, formats, inspects and converts parameter expressions of the
// array language with units, from a shell, an editor or a build script.
#include "d2.hpp"

#include <data2/core/version.hpp>

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

// Builds the command line, registers the subcommands, parses the arguments and runs the subcommand
// that was named, whose result is the exit status. Parsing and running have separate try blocks: a
// parse problem ends as kUsage, an exception that escapes a subcommand as kFailed.
int main(int argc, char** argv) {
  CLI::App app("Checks, formats, inspects and converts parameter expressions with units.", "d2");
  app.set_version_flag("--version", std::string("d2 ") + data2::core::version(),
                       "Print the library version and exit");
  // Zero is allowed so that a bare d2 passes parsing and reaches the help text at the end.
  app.require_subcommand(0, 1);
  app.failure_message([](CLI::App const* a, CLI::Error const& e) {
    return d2::without_marks(CLI::FailureMessage::simple(a, e));
  });
  app.footer(
      "Each subcommand has --help. Expressions are read one per line; a subcommand reads\n"
      "standard input when no file or value is named.");
  d2::Subcommand const subcommands[] = {
      d2::add_fmt(app),     d2::add_check(app), d2::add_tree(app),
      d2::add_ids(app),     d2::add_hash(app),  d2::add_units(app),
      d2::add_convert(app), d2::add_colon(app), d2::add_tokens(app),
  };
  try {
    std::vector<std::string> args = d2::keep_brackets(argc, argv);
    app.parse(args);
  } catch (CLI::ParseError const& e) {
    // CLI11 also throws for --help and --version; exit prints them and returns 0, while its
    // various error codes are folded into kUsage.
    int const status = app.exit(e);
    return status == 0 ? d2::kOk : d2::kUsage;
  }
  try {
    for (d2::Subcommand const& s : subcommands)
      if (s.app->parsed()) return s.run();
  } catch (std::bad_alloc const&) {
    std::cerr << "d2: error: out of memory\n";
    return d2::kFailed;
  } catch (std::exception const& e) {
    std::cerr << "d2: error: " << d2::describe(e) << '\n';
    return d2::kFailed;
  }
  std::cerr << app.help();
  return d2::kUsage;
}
