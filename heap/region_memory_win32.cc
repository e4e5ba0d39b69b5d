#include <malloc.h>
#include <windows.h>

#include <cstdint>

#include "heap/region_memory.h"

namespace bruntel {

char* reserveAddressRange(std::size_t size) noexcept {
  return static_cast<char*>(
      ::VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
}

// Large pages on Windows need a privilege ordinary users lack: the range
// is committed in small pages anyway.
bool commitRegion(char* at, std::size_t size) noexcept {
  return ::VirtualAlloc(at, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void* allocateAligned(std::size_t size, std::size_t alignment) noexcept {
  // msvcrt adds the alignment and a pointer to the size without checking
  // for a wrap, and would give a small block for a huge request.
  if (size > SIZE_MAX - alignment - sizeof(void*)) return nullptr;
  // A block of no bytes is still a block of its own.
  return ::_aligned_malloc(size == 0 ? 1 : size, alignment);
}

void freeAligned(void* block) noexcept { ::_aligned_free(block); }

// Nothing to set: msvcrt's heap has no such threshold, and takes blocks of
// about 512 KiB and more from the system directly, giving them back when
// they are freed.
void returnLargeBlocksWhenFreed() noexcept {}

}  // namespace bruntel
