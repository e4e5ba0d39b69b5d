/*
 * Turns the arguments before the value into a CheckOptions. parseCheckOptions walks them in order
 * and hands each to take, which writes its effect straight into the struct, so that of two options
 * on the same setting the later one holds. A wrong option leaves its message in `error` and ends
 * the walk.
 */
#include "builder/check_options.h"

#include <string_view>

#include "dos/ascii.h"

namespace bruntel {
namespace {

// The count of "--max-warnings=", digits only; nothing for anything else.
std::optional<std::size_t> countOf(std::string_view digits) {
  // Nine digits at most keep the count within 999999999, which fits a 32-bit size_t. "25" goes 2,
  // then 2 * 10 + 5.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::size_t count = 0;
  for (char c : digits) {
    if (!isDigit(c)) return std::nullopt;
    count = count * 10 + static_cast<std::size_t>(c - '0');
  }
  return count;
}

// Takes one option; false, with `options.error` set, when it is wrong.
bool take(std::string_view option, CheckOptions& options) {
  if (option == "--help") {
    options.help = true;
  } else if (option == "--version") {
    options.version = true;
  } else if (option.starts_with("--max-warnings=")) {
    options.maxWarnings = countOf(option.substr(15));
    if (!options.maxWarnings) {
      options.error = "the option " + quoted(option) +
                      " needs a count of warnings: digits, such as 0 or 25";
      return false;
    }
  } else if (option.starts_with("--format=")) {
    std::string_view form = option.substr(9);
    if (form == "plain") {
      options.form = ReportForm::plain;
    } else if (form == "github") {
      options.form = ReportForm::github;
    } else {
      options.error = "unknown format " + quoted(form) + " in " +
                      quoted(option) + " (formats: plain, github)";
      return false;
    }
  } else if (option.starts_with("-W")) {
    std::string_view name = option.substr(2);
    // Both forms look up the same name once "no-" is gone; `off` records which form it was.
    const bool off = name.starts_with("no-");
    if (off) name.remove_prefix(3);
    std::optional<FindingKind> kind = warningNamed(name);
    if (!kind) {
      options.error = "unknown warning kind " + quoted(name) + " in " +
                      quoted(option) + " (bruntel-check --help lists them)";
      return false;
    }
    options.off[static_cast<std::size_t>(*kind)] = off;
  } else {
    options.error = "unknown option " + quoted(option);
    return false;
  }
  return true;
}

}  // namespace

CheckOptions parseCheckOptions(int argc, const char* const* argv) {
  CheckOptions options;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    std::string_view option = argv[i];
    // Steps past "--" itself, so that what follows is an operand even if it begins with "-".
    if (option == "--") {
      ++i;
      break;
    }
    if (!take(option, options)) break;
  }
  options.operands = i;
  return options;
}

}  // namespace bruntel
