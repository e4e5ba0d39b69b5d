#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "builder/check_report.h"
#include "builder/finding.h"

namespace bruntel {

// The options of bruntel-check, which stand before the value, in the
// spellings of compilers and linters: "-Wno-NAME" turns a warning kind
// off and "-WNAME" on again (the last one given wins), "--max-warnings=N"
// lets a run with at most N warnings and no error end with 0,
// "--format=github" writes workflow commands, "--help" and "--version"
// answer alone, and "--" ends the options. The value must begin with a
// digit, so no option can be taken for it.
struct CheckOptions {
  std::array<bool, kFindingKinds> off{};
  std::optional<std::size_t> maxWarnings;
  ReportForm form = ReportForm::plain;
  bool help = false;
  bool version = false;
  // Set when an option is wrong: the usage error, naming it.
  std::string error;
  // The index in the argument vector of the first argument after them.
  int operands = 1;
};

CheckOptions parseCheckOptions(int argc, const char* const* argv);

}  // namespace bruntel
