/*
 * Starts a program in a forked child under chosen limits, gathers what it prints and folds its end
 * into one number. The argument array is built before the fork, because the child may not
 * allocate; the child then redirects, resets signals, drops privileges, sets limits and calls
 * execv. The parent closes its writing end, runs the callback, reads to end of file and only then
 * reaps the child, so the pid given to the callback still names that child. A set-up step that
 * ends the child shows as exit status 124 to 127.
 */
#include "testing/run_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace bruntel::test {
namespace {

constexpr uid_t kNobody = 65534;

// In the child after fork: only async-signal-safe calls.
void setLimit(int resource, long value) {
  // A negative value keeps the inherited limit; 0 is a real one, so a fileSize of 0 refuses the
  // first byte.
  if (value < 0) return;
  rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  if (::setrlimit(resource, &limit) != 0) ::_exit(125);
}

}  // namespace

void RunningProcess::signal(int number) const { (void)::kill(pid, number); }

long RunningProcess::writingSize(const std::string& directory) const {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
    std::string target = std::filesystem::read_symlink(entry, ignored);
    if (!target.starts_with(directory + "/")) continue;
    // A file without a name shows as a path ending in " (deleted)"; files open under ordinary
    // names, such as a source being read, are passed over.
    if (!target.ends_with(" (deleted)") &&
        target.find("/.bruntel-") == std::string::npos)
      continue;
    struct stat status {};
    if (::stat(entry.path().c_str(), &status) == 0)
      return static_cast<long>(status.st_size);
  }
  return -1;
}

bool addressSpaceLimitsHold() {
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Far more address space than the limit: refused where it holds.
    setLimit(RLIMIT_AS, 64L << 20);
    // PROT_NONE and MAP_NORESERVE ask for address space alone, so a shortage of memory is not
    // taken for the limit.
    void* range = ::mmap(nullptr, std::size_t{256} << 20, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ::_exit(range == MAP_FAILED ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ProcessResult runProcess(
    const std::vector<std::string>& argv, const std::string& directory,
    const ProcessLimits& limits,
    const std::function<void(const RunningProcess&)>& whileRunning) {
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (limits.outputClosed) {
    ::close(pipeFds[0]);
    // Makes the read loop and the final close skip the pipe.
    pipeFds[0] = -1;
  }
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    ::dup2(pipeFds[1], STDOUT_FILENO);
    int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    int devNullOut =
        limits.quiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    if (devNullOut >= 0) ::dup2(devNullOut, STDERR_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    // Nothing else of the test process stays open, so that a limit on
    // descriptors means the same in every run.
    (void)::close_range(3, ~0u, 0);
    for (int number : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP})
      (void)::signal(number, SIG_DFL);
    if (limits.interruptsIgnored) {
      for (int number : {SIGINT, SIGTERM, SIGHUP})
        (void)::signal(number, SIG_IGN);
    }
    sigset_t none;
    sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (limits.unprivileged && ::geteuid() == 0) {
      // setuid comes last: without root the group calls would be refused.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
          ::setuid(kNobody) != 0)
        ::_exit(124);
    }
    // Set after the redirections, so a low openFiles cannot make those opens fail.
    setLimit(RLIMIT_FSIZE, limits.fileSize);
    setLimit(RLIMIT_AS, limits.addressSpace);
    setLimit(RLIMIT_DATA, limits.data);
    setLimit(RLIMIT_NOFILE, limits.openFiles);
    setLimit(RLIMIT_STACK, limits.stack);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // Nothing is read until the callback returns, so a child that fills the pipe waits for it.
  if (whileRunning) whileRunning(RunningProcess{child});
  ProcessResult result;
  char buffer[4096];
  while (pipeFds[0] >= 0) {
    ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  if (pipeFds[0] >= 0) ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by SIGKILL, signal 9, gives 137, the same as a plain exit with 137.
  result.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace bruntel::test
