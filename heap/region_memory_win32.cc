#include <malloc.h>
#include <windows.h>

#include "heap/region_memory.h"

namespace bruntel {

char* reserveAddressRange(std::size_t size) noexcept {
  return static_cast<char*>(
      ::VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
}

// Large pages on Windows need a privilege ordinary users lack; the region
// is committed in small pages.
bool commitRegion(char* at, std::size_t size, bool) noexcept {
  return ::VirtualAlloc(at, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void* allocateAligned(std::size_t size, std::size_t alignment) noexcept {
  return ::_aligned_malloc(size, alignment);
}

void freeAligned(void* block) noexcept { ::_aligned_free(block); }

}  // namespace bruntel
