// The tool's own operator new and delete, on the region heap. Linked into
// the executable only: the tests replace these operators themselves.
#include <new>

#include "heap/region_heap.h"
#include "heap/region_memory.h"

namespace {

// Alignments up to 16 are the heap's own; wider ones come from the system
// and go back to it.
void* allocateWith(std::size_t size, std::size_t align) noexcept {
  if (align <= 16) return bruntel::regionAllocate(size);
  return bruntel::allocateAligned(size, align);
}

void releaseWith(void* block, std::align_val_t alignment) noexcept {
  if (static_cast<std::size_t>(alignment) <= 16) {
    bruntel::regionFree(block);
  } else {
    bruntel::freeAligned(block);
  }
}

// As the standard asks of every replacement: a failed allocation calls the
// new handler, which may make memory available or throw, and tries again;
// without a handler it throws std::bad_alloc.
void* allocateOrThrow(std::size_t size, std::size_t align) {
  while (true) {
    if (void* block = allocateWith(size, align)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// The same without throwing: a throw itself takes memory, which is just
// what may be missing.
void* allocateOrNull(std::size_t size, std::size_t align) noexcept {
  while (true) {
    if (void* block = allocateWith(size, align)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    try {
      handler();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
}

constexpr std::size_t kPlain = 16;

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, std::align_val_t a,
                   const std::nothrow_t&) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a,
                     const std::nothrow_t&) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(a));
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
  releaseWith(p, a);
}
void operator delete[](void* p, std::align_val_t a) noexcept {
  releaseWith(p, a);
}
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept {
  releaseWith(p, a);
}
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept {
  releaseWith(p, a);
}
void operator delete(void* p, std::align_val_t a,
                     const std::nothrow_t&) noexcept {
  releaseWith(p, a);
}
void operator delete[](void* p, std::align_val_t a,
                       const std::nothrow_t&) noexcept {
  releaseWith(p, a);
}
