#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bruntel::test {

// How the child is set up before it runs the program.
struct ProcessLimits {
  long fileSize = -1;      // RLIMIT_FSIZE in bytes
  long addressSpace = -1;  // RLIMIT_AS in bytes
  long data = -1;          // RLIMIT_DATA in bytes
  long openFiles = -1;     // RLIMIT_NOFILE: descriptors 0 to openFiles - 1
  long stack = -1;         // RLIMIT_STACK in bytes
  // Standard output a pipe whose reading end is closed before the run, so
  // nothing is captured.
  bool outputClosed = false;
  // As root, which ignores permission bits, run as the unprivileged user
  // and group 65534 instead.
  bool unprivileged = false;
  // Standard error discarded (what the loader says when it fails).
  bool quiet = false;
  // SIGINT, SIGTERM and SIGHUP ignored, as nohup leaves them.
  bool interruptsIgnored = false;
};

struct ProcessResult {
  int status = -1;  // the exit status, or 128 plus the signal that ended it
  std::string output;
};

// A started child, for the test to act on while it runs.
struct RunningProcess {
  int pid = -1;
  void signal(int number) const;
  // The size of the file the child is writing below `directory` under no
  // name or a scratch name of its own, as its open descriptors show; -1
  // while it has none open.
  long writingSize(const std::string& directory) const;
};

// Whether the system enforces ProcessLimits::addressSpace. qemu-user
// accepts the limit and ignores it, so under emulation this is false.
bool addressSpaceLimitsHold();

// Runs `argv` in `directory` with its standard output read through a pipe
// and no standard input. The signals the program may handle start with
// their default action (unless `interruptsIgnored`), whatever the test
// process does with them.
// `whileRunning`, if given, is called once the child has started.
ProcessResult runProcess(
    const std::vector<std::string>& argv, const std::string& directory,
    const ProcessLimits& limits = {},
    const std::function<void(const RunningProcess&)>& whileRunning = {});

}  // namespace bruntel::test
