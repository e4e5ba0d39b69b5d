// The tool's own operator new and delete, on the region heap. Linked into
// the executable only: the tests replace these operators themselves.
#include <cstdlib>
#include <new>

#include "heap/region_heap.h"
#include "heap/region_memory.h"

namespace {

void* allocateOrThrow(std::size_t size) {
  void* block = bruntel::regionAllocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// Alignments up to 16 are the heap's own; wider ones come from the system
// and go back to it.
void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  auto align = static_cast<std::size_t>(alignment);
  if (align <= 16) return bruntel::regionAllocate(size);
  return bruntel::allocateAligned(size, align);
}

void freeAligned(void* block, std::align_val_t alignment) noexcept {
  if (static_cast<std::size_t>(alignment) <= 16) {
    bruntel::regionFree(block);
  } else {
    bruntel::freeAligned(block);
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return bruntel::regionAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return bruntel::regionAllocate(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
  void* block = allocateAligned(size, a);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return operator new(size, a);
}
void* operator new(std::size_t size, std::align_val_t a,
                   const std::nothrow_t&) noexcept {
  return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a,
                     const std::nothrow_t&) noexcept {
  return allocateAligned(size, a);
}
void operator delete(void* p) noexcept { bruntel::regionFree(p); }
void operator delete[](void* p) noexcept { bruntel::regionFree(p); }
void operator delete(void* p, std::size_t) noexcept { bruntel::regionFree(p); }
void operator delete[](void* p, std::size_t) noexcept {
  bruntel::regionFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  bruntel::regionFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  bruntel::regionFree(p);
}
void operator delete(void* p, std::align_val_t a) noexcept {
  freeAligned(p, a);
}
void operator delete[](void* p, std::align_val_t a) noexcept {
  freeAligned(p, a);
}
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept {
  freeAligned(p, a);
}
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept {
  freeAligned(p, a);
}
void operator delete(void* p, std::align_val_t a,
                     const std::nothrow_t&) noexcept {
  freeAligned(p, a);
}
void operator delete[](void* p, std::align_val_t a,
                       const std::nothrow_t&) noexcept {
  freeAligned(p, a);
}
