#include <sys/mman.h>

#include <cstdlib>

#include "heap/region_memory.h"

namespace bruntel {

char* reserveAddressRange(std::size_t size) noexcept {
  void* range = ::mmap(nullptr, size, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return range == MAP_FAILED ? nullptr : static_cast<char*>(range);
}

bool commitRegion(char* at, std::size_t size, bool hugePages) noexcept {
  if (::mprotect(at, size, PROT_READ | PROT_WRITE) != 0) return false;
  if (hugePages) (void)::madvise(at, size, MADV_HUGEPAGE);
  return true;
}

void* allocateAligned(std::size_t size, std::size_t alignment) noexcept {
  return std::aligned_alloc(alignment,
                            (size + alignment - 1) / alignment * alignment);
}

void freeAligned(void* block) noexcept { std::free(block); }

}  // namespace bruntel
