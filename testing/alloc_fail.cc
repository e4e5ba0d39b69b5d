#include "testing/alloc_fail.h"

#include <cstdlib>
#include <new>
#ifdef _WIN32
#include <malloc.h>
#endif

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

void* allocate(std::size_t size, std::size_t alignment) noexcept {
  if (armed && --countdown == 0) {
    armed = false;
    triggered = true;
    return nullptr;
  }
  void* block = systemAllocate(size, alignment);
  if (block != nullptr) ++live;
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  --live;
  systemFree(block);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
  void* block = allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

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

using bruntel::test::allocate;
using bruntel::test::allocateOrThrow;
using bruntel::test::release;

constexpr std::size_t kPlain = alignof(std::max_align_t);

void* operator new(std::size_t size) { return allocateOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, std::align_val_t a,
                   const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a,
                     const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t,
                     const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  release(p);
}
