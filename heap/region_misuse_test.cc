// Misuses one block of the heap as the argument says, for a memory checker
// to report: "overrun" writes the byte after a block, "after-free" writes
// into a freed one, "double-free" frees one twice, "none" only uses blocks
// as it may, and leaves a block of malloc's that only a heap block points
// to. Exits 2 when the blocks are not the heap's, so that nothing else can
// be what was checked.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "heap/region_heap.h"

namespace {

// Kept to the exit: the leak checkers must find the system's block through
// the heap's.
void** holder = nullptr;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fputs(
        "usage: region_misuse_test overrun|after-free|double-free|none\n",
        stderr);
    return 2;
  }
  const char* misuse = argv[1];
  // A block of a size that is no multiple of 16, so that its class holds
  // more than was asked for, with another carved after it; volatile, so
  // that the compiler keeps every write. The checkers must watch the byte
  // after the size asked for, not after the class's.
  constexpr std::size_t kSize = 20;
  auto* block = static_cast<volatile char*>(bruntel::regionAllocate(kSize));
  void* neighbour = bruntel::regionAllocate(kSize);
  if (!bruntel::regionOwns(const_cast<char*>(block)) ||
      !bruntel::regionOwns(neighbour)) {
    (void)std::fputs("the blocks are not the heap's\n", stderr);
    return 2;
  }
  for (std::size_t i = 0; i < kSize; ++i) block[i] = 'a';
  if (std::strcmp(misuse, "overrun") == 0) block[kSize] = 'b';
  bruntel::regionFree(const_cast<char*>(block));
  if (std::strcmp(misuse, "after-free") == 0) block[0] = 'c';
  if (std::strcmp(misuse, "double-free") == 0)
    bruntel::regionFree(const_cast<char*>(block));
  // Reused, the block may be written again.
  auto* again = static_cast<char*>(bruntel::regionAllocate(kSize));
  std::memset(again, 'd', kSize);
  bruntel::regionFree(again);
  bruntel::regionFree(neighbour);
  holder = static_cast<void**>(bruntel::regionAllocate(sizeof(void*)));
  *holder = std::malloc(600);
  return 0;
}
