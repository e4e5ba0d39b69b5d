#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "heap/region_memory.h"

namespace bruntel {

char* reserveAddressRange(std::size_t size) noexcept {
  void* range = ::mmap(nullptr, size, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (range == MAP_FAILED) return nullptr;
  // Where the system gives huge pages to every mapping unasked.
  (void)::madvise(range, size, MADV_NOHUGEPAGE);
  return static_cast<char*>(range);
}

bool commitRegion(char* at, std::size_t size) noexcept {
  // mprotect takes whole pages, whose size only the system knows.
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
  size += reinterpret_cast<std::uintptr_t>(at) - start;
  at = reinterpret_cast<char*>(start);
  return ::mprotect(at, size, PROT_READ | PROT_WRITE) == 0;
}

void* allocateAligned(std::size_t size, std::size_t alignment) noexcept {
  // aligned_alloc takes whole multiples of the alignment only; a size that
  // would wrap when rounded up cannot be had anyway.
  if (size > SIZE_MAX - alignment) return nullptr;
  std::size_t rounded =
      size == 0 ? alignment : (size + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded);
}

void freeAligned(void* block) noexcept { std::free(block); }

void returnLargeBlocksWhenFreed() noexcept {
  // A threshold set once is glibc's for good: it no longer rises.
  (void)::mallopt(M_MMAP_THRESHOLD, 128 << 10);
}

}  // namespace bruntel
