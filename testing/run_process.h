#pragma once

#include <string>
#include <vector>

namespace bruntel::test {

struct ProcessLimits {
  long fileSize = -1;      // RLIMIT_FSIZE in bytes; SIGXFSZ is then ignored
  long addressSpace = -1;  // RLIMIT_AS in bytes
};

struct ProcessResult {
  int status = -1;  // the exit status, or 128 plus the signal that ended it
  std::string output;
};

// Runs `argv` in `directory` with its standard output read through a pipe
// and no standard input.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::string& directory,
                         const ProcessLimits& limits = {});

}  // namespace bruntel::test
