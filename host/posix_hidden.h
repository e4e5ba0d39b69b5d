#pragma once

#include <string_view>

namespace bruntel {

// The names a POSIX file system hides from directory searches, as DOS hides
// its hidden and system files: those that begin with a dot. The POSIX host
// lists by it, and so does the test host that behaves like one.
constexpr bool hiddenOnPosix(std::string_view name) {
  return !name.empty() && name[0] == '.';
}

}  // namespace bruntel
