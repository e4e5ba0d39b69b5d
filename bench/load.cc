// A busy machine's memory load, for the benchmark's busy runs:
//   load WORKERS MIB
// Runs WORKERS threads until it is killed, or until the process that
// started it has ended, however it ended, so that a benchmark stopped
// short leaves no load behind on the machine. Each takes MIB mebibytes from
// the system, writes every page of them (so that the kernel must find,
// clear and map fresh pages, as compilers and test runs make it do),
// streams over them twice more, and gives them back, again and again: it
// keeps memory bandwidth, the caches and the kernel's page allocator busy,
// and leaves free memory in pieces, as a developer's machine in use has it.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

void work(std::size_t bytes) {
  for (unsigned round = 1;; ++round) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {  // memory short for now: wait, not spin
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    auto* bytesOf = static_cast<unsigned char*>(block);
    for (std::size_t at = 0; at < bytes; at += 4096)
      bytesOf[at] = static_cast<unsigned char>(round);
    for (unsigned pass = 0; pass < 2; ++pass)
      std::memset(block, static_cast<int>((round + pass) & 0xffu), bytes);
    munmap(block, bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: load WORKERS MIB\n");
    return 2;
  }
  const auto workers = std::strtoul(argv[1], nullptr, 10);
  const std::size_t bytes = std::strtoull(argv[2], nullptr, 10) << 20;
  const pid_t starter = getppid();
  std::vector<std::thread> threads;
  for (unsigned long i = 0; i < workers; ++i) threads.emplace_back(work, bytes);
  // An orphan is taken by another process.
  while (getppid() == starter)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::_Exit(0);
}
