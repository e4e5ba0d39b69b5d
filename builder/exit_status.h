#pragma once

namespace bruntel {

// The exit statuses of both commands. bruntel ends with 0 once INDEX.TXT
// is written, bruntel-check with 0 when it has nothing to tell and 1 for
// warnings alone; every other status is the same for the same cause in
// both.
enum ExitStatus : int {
  kWritten = 0,
  kClean = 0,
  kWarnings = 1,
  kUsage = 2,
  kDuplicate = 4,
  kOutOfMemory = 4,
  kCannotOpen = 10,
  kCannotWrite = 11,
};

}  // namespace bruntel
