// Times a command as a whole process:
//   measure RUNS DIRECTORY COMMAND [ARGS...]
// Runs it once to warm up, then RUNS times in DIRECTORY with standard output
// thrown away, and prints the median wall time in seconds and the largest
// peak resident size of the process itself (its own ru_maxrss) in KiB.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Sample {
  double seconds;
  long maxRssKiB;
  int status;
};

Sample runOnce(char** command, const char* directory) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = fork();
  if (child == 0) {
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    if (chdir(directory) != 0) _exit(126);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: measure RUNS DIRECTORY COMMAND [ARGS...]\n");
    return 2;
  }
  int runs = std::atoi(argv[1]);
  const char* directory = argv[2];
  char** command = argv + 3;
  Sample warm = runOnce(command, directory);
  if (warm.status != 0) {
    std::fprintf(stderr, "measure: %s exited with %d\n", command[0],
                 warm.status);
    return 1;
  }
  std::vector<double> times;
  long maxRss = 0;
  for (int i = 0; i < runs; ++i) {
    Sample s = runOnce(command, directory);
    times.push_back(s.seconds);
    maxRss = std::max(maxRss, s.maxRssKiB);
  }
  std::sort(times.begin(), times.end());
  double median = runs % 2 == 1
                      ? times[static_cast<std::size_t>(runs / 2)]
                      : (times[static_cast<std::size_t>(runs / 2 - 1)] +
                         times[static_cast<std::size_t>(runs / 2)]) /
                            2;
  std::printf("%.6f %ld\n", median, maxRss);
  return 0;
}
