// The tool's own operator new and delete, on the region heap. Linked into
// the executable only: the tests replace these operators themselves.
#include <cstdlib>
#include <new>

#include "heap/region_heap.h"

namespace {

void* allocateOrThrow(std::size_t size) {
  void* block = bruntel::regionAllocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  auto align = static_cast<std::size_t>(alignment);
  if (align <= 16) return bruntel::regionAllocate(size);
  return std::aligned_alloc(align, (size + align - 1) / align * align);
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
void operator delete(void* p, std::align_val_t) noexcept {
  bruntel::regionFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  bruntel::regionFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  bruntel::regionFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  bruntel::regionFree(p);
}
void operator delete(void* p, std::align_val_t,
                     const std::nothrow_t&) noexcept {
  bruntel::regionFree(p);
}
void operator delete[](void* p, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  bruntel::regionFree(p);
}
