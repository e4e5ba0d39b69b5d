#include "testing/alloc_fail.h"

#include <cstdlib>
#ifdef _WIN32
#include <malloc.h>
#endif

#include "heap/replacement_new.h"

namespace bruntel::test {
namespace {

#ifdef _WIN32
// msvcrt has no aligned_alloc, and its aligned blocks need their own free.
void* systemAllocate(std::size_t size, std::size_t alignment) noexcept {
  if (alignment < alignof(std::max_align_t))
    alignment = alignof(std::max_align_t);
  return ::_aligned_malloc(size == 0 ? 1 : size, alignment);
}
void systemFree(void* block) noexcept { ::_aligned_free(block); }
#else
void* systemAllocate(std::size_t size, std::size_t alignment) noexcept {
  return alignment > alignof(std::max_align_t)
             ? std::aligned_alloc(
                   alignment, (size + alignment - 1) / alignment * alignment)
             : std::malloc(size == 0 ? 1 : size);
}
void systemFree(void* block) noexcept { std::free(block); }
#endif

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
