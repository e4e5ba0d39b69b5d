#include <algorithm>
#include <cstddef>

#include "heap/region_memory.h"
#include "heap/replacement_new.h"
#include "testing/failing_new.h"

namespace bruntel::test {
namespace {

// The system's blocks, through the heap's own seam to them, so that every
// alignment has one free on every system.
void* systemAllocate(std::size_t size, std::size_t alignment) noexcept {
  return allocateAligned(size, std::max(alignment, alignof(std::max_align_t)));
}
void systemFree(void* block) noexcept { freeAligned(block); }

bool armed = false;
bool triggered = false;
std::size_t countdown = 0;
std::size_t live = 0;

}  // namespace

void failAllocation(std::size_t n) {
  armed = n > 0;
  triggered = false;
  countdown = n;
}

void disarmAllocationFailure() { armed = false; }
bool allocationFailureTriggered() { return triggered; }
std::size_t liveAllocations() { return live; }

}  // namespace bruntel::test

// Every allocation of a test binary passes here, through the forms of
// heap/replacement_new.h.
namespace bruntel {

void* replacementAllocate(std::size_t size, std::size_t alignment) noexcept {
  if (test::armed && --test::countdown == 0) {
    test::armed = false;
    test::triggered = true;
    return nullptr;
  }
  void* block = test::systemAllocate(size, alignment);
  if (block != nullptr) ++test::live;
  return block;
}

void replacementFree(void* block) noexcept {
  if (block == nullptr) return;
  --test::live;
  test::systemFree(block);
}

}  // namespace bruntel
