#pragma once

// The twenty replaceable forms of the global operator new and delete,
// written once over two functions. Exactly one source file of a program
// includes this header and defines both:
//
//   // Null when `size` bytes at `alignment` cannot be had.
//   void* bruntel::replacementAllocate(std::size_t size,
//                                      std::size_t alignment) noexcept;
//   // Takes null and every block replacementAllocate gave, whatever its
//   // alignment.
//   void bruntel::replacementFree(void* block) noexcept;
//
// A failed allocation calls the new handler, which may make memory
// available or throw, and tries again, as the standard asks of every
// replacement; without a handler the throwing forms throw std::bad_alloc
// and the others give null.

#include <cstddef>
#include <new>

namespace bruntel {

void* replacementAllocate(std::size_t size, std::size_t alignment) noexcept;
void replacementFree(void* block) noexcept;

namespace replacement {

inline void* allocateOrThrow(std::size_t size, std::size_t alignment) {
  while (true) {
    if (void* block = replacementAllocate(size, alignment)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// The same without throwing: a throw itself takes memory, which is just
// what may be missing.
inline void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  while (true) {
    if (void* block = replacementAllocate(size, alignment)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    try {
      handler();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
}

constexpr std::size_t kPlain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

inline std::size_t bytes(std::align_val_t alignment) {
  return static_cast<std::size_t>(alignment);
}

}  // namespace replacement
}  // namespace bruntel

void* operator new(std::size_t size) {
  return bruntel::replacement::allocateOrThrow(size,
                                               bruntel::replacement::kPlain);
}
void* operator new[](std::size_t size) {
  return bruntel::replacement::allocateOrThrow(size,
                                               bruntel::replacement::kPlain);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return bruntel::replacement::allocateOrNull(size,
                                              bruntel::replacement::kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return bruntel::replacement::allocateOrNull(size,
                                              bruntel::replacement::kPlain);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return bruntel::replacement::allocateOrThrow(size,
                                               bruntel::replacement::bytes(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return bruntel::replacement::allocateOrThrow(size,
                                               bruntel::replacement::bytes(a));
}
void* operator new(std::size_t size, std::align_val_t a,
                   const std::nothrow_t&) noexcept {
  return bruntel::replacement::allocateOrNull(size,
                                              bruntel::replacement::bytes(a));
}
void* operator new[](std::size_t size, std::align_val_t a,
                     const std::nothrow_t&) noexcept {
  return bruntel::replacement::allocateOrNull(size,
                                              bruntel::replacement::bytes(a));
}
void operator delete(void* p) noexcept { bruntel::replacementFree(p); }
void operator delete[](void* p) noexcept { bruntel::replacementFree(p); }
void operator delete(void* p, std::size_t) noexcept {
  bruntel::replacementFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  bruntel::replacementFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  bruntel::replacementFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  bruntel::replacementFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  bruntel::replacementFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  bruntel::replacementFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  bruntel::replacementFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  bruntel::replacementFree(p);
}
void operator delete(void* p, std::align_val_t,
                     const std::nothrow_t&) noexcept {
  bruntel::replacementFree(p);
}
void operator delete[](void* p, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  bruntel::replacementFree(p);
}
