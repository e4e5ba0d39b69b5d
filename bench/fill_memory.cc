// Leaves the machine's memory as a busy machine has it, for the cold runs
// of the benchmark:
//   fill_memory MIB
// Allocates MIB mebibytes in small blocks of mixed sizes, writes to each,
// then frees them all. The memory that the run before handed back (its huge
// pages among it) is then taken in small pages by another program first,
// so that the next run does not simply get it back, as on a machine in use.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fill_memory MIB\n");
    return 2;
  }
  const std::size_t total = std::strtoull(argv[1], nullptr, 10) << 20;
  std::mt19937 random(1);
  std::vector<void*> blocks;
  blocks.reserve(total / 1024);
  for (std::size_t filled = 0; filled < total;) {
    // 64 bytes to 4 KiB: small enough to come from the program's heap in
    // small pages.
    const std::size_t size = 64 + (random() % 63) * 64;
    void* block = std::malloc(size);
    if (block == nullptr) break;
    // One byte a block is enough: each block is smaller than a page, so
    // every page gets written.
    *static_cast<unsigned char*>(block) = static_cast<unsigned char>(size);
    blocks.push_back(block);
    filled += size;
  }
  for (void* block : blocks) std::free(block);
  return 0;
}
