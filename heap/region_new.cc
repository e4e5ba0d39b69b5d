// The tool's own operator new and delete, on the region heap. Linked into
// the executable only: the tests replace these operators themselves.
#include "heap/region_heap.h"
#include "heap/region_memory.h"
#include "heap/replacement_new.h"

namespace bruntel {

// Alignments up to 16 are the heap's own; wider ones come from the system,
// and regionFree gives those back to it too.
void* replacementAllocate(std::size_t size, std::size_t alignment) noexcept {
  if (alignment <= 16) return regionAllocate(size);
  return allocateAligned(size, alignment);
}

void replacementFree(void* block) noexcept { regionFree(block); }

}  // namespace bruntel
