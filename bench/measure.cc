// Times a command as a whole process, started directly (no shell):
//   measure [--cold PROGRAM [ARGS...] --] [--to FILE] [--creates FILE]
//           RUNS DIRECTORY COMMAND [ARGS...]
// Runs it once to warm up, then RUNS times in DIRECTORY with standard output
// thrown away, and prints the median wall time in seconds and the largest
// peak resident size of the process itself (its own ru_maxrss) in KiB.
// --to FILE sends standard output to FILE in DIRECTORY instead, a new file
// each run; --creates FILE names a file the command creates there. Either
// file is removed before each run, untimed, so that no run pays for
// truncating the one before's.
// With --cold, each of the RUNS times is a pair: a warm run right after a
// run of the command itself, then PROGRAM (untimed), then a cold run; it
// prints the warm median and peak, then the cold median and peak. A run
// must end with status 0, or with MEASURE_STATUS where that is set (the
// checker ends with 1 on a corpus it has warnings for).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Sample {
  double seconds;
  long maxRssKiB;
  int status;
};

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// Where a run writes: its standard output, and the file it creates.
struct Output {
  const char* to = nullptr;       // standard output's file, or /dev/null
  const char* creates = nullptr;  // a file the command itself creates
};

void removeIn(const char* directory, const char* name) {
  if (name == nullptr) return;
  int dir = open(directory, O_RDONLY | O_DIRECTORY);
  if (dir < 0) return;
  (void)unlinkat(dir, name, 0);
  close(dir);
}

Sample runOnce(char** command, const char* directory, const Output& output) {
  removeIn(directory, output.to);
  removeIn(directory, output.creates);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = fork();
  if (child == 0) {
    if (chdir(directory) != 0) _exit(126);
    int out = output.to != nullptr
                  ? open(output.to, O_WRONLY | O_CREAT | O_EXCL, 0644)
                  : open("/dev/null", O_WRONLY);
    if (out < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                   static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  return {seconds, usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : 128};
}

// The times and the largest peak of one way of running.
struct Series {
  std::vector<double> times;
  long maxRssKiB = 0;

  int expected = 0;

  bool add(const Sample& s, char** command) {
    if (s.status != expected) {
      std::fprintf(stderr, "measure: %s exited with %d\n", command[0],
                   s.status);
      return false;
    }
    times.push_back(s.seconds);
    maxRssKiB = std::max(maxRssKiB, s.maxRssKiB);
    return true;
  }
};

int usage() {
  std::fprintf(stderr,
               "usage: measure [--cold PROGRAM [ARGS...] --] [--to FILE] "
               "[--creates FILE] RUNS DIRECTORY COMMAND [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  char** cold = nullptr;
  if (argc > 1 && std::strcmp(argv[1], "--cold") == 0) {
    int end = 2;
    while (end < argc && std::strcmp(argv[end], "--") != 0) ++end;
    if (end == argc || end == 2) return usage();
    cold = argv + 2;
    argv[end] = nullptr;  // ends the cold program's arguments
    argv += end;
    argc -= end;
  }
  Output output;
  while (argc > 2 && (std::strcmp(argv[1], "--to") == 0 ||
                      std::strcmp(argv[1], "--creates") == 0)) {
    (argv[1][2] == 't' ? output.to : output.creates) = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc < 4) return usage();
  const int runs = std::atoi(argv[1]);
  const char* directory = argv[2];
  char** command = argv + 3;
  const char* expected = std::getenv("MEASURE_STATUS");
  Series warm;
  Series cooled;
  Series warmUp;
  warm.expected = cooled.expected = warmUp.expected =
      expected != nullptr ? std::atoi(expected) : 0;
  // The warm-up run reads the sources into the page cache; it is not kept.
  if (!warmUp.add(runOnce(command, directory, output), command)) return 1;
  for (int i = 0; i < runs; ++i) {
    if (!warm.add(runOnce(command, directory, output), command)) return 1;
    if (cold == nullptr) continue;
    if (runOnce(cold, ".", {}).status != 0) {
      std::fprintf(stderr, "measure: %s failed\n", cold[0]);
      return 1;
    }
    if (!cooled.add(runOnce(command, directory, output), command)) return 1;
  }
  std::printf("%.6f %ld", median(warm.times), warm.maxRssKiB);
  if (cold != nullptr)
    std::printf(" %.6f %ld", median(cooled.times), cooled.maxRssKiB);
  std::printf("\n");
  return 0;
}
