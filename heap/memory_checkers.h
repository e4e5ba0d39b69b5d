#pragma once

// What the memory checkers are told of the heap's blocks, so that an
// overrun or a use after free inside a region is reported as it would be
// in malloc's blocks: AddressSanitizer when the heap is built with it, and
// valgrind's memcheck when the program runs under it (where its header was
// found at build time). A region is hidden when committed; a block shows
// its requested bytes while allocated, never the rest of its class or the
// red zone after them, and hides again when freed, until reused. A second
// free, which the checkers cannot see in the heap's blocks, the heap
// reports itself (reportBadFree). The heap asks watching() once, when
// it reserves its range, and makes the other calls only if so: elsewhere
// each costs one predictable branch.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define BRUNTEL_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRUNTEL_HEAP_ASAN 1
#endif
#endif

#include <cstdio>
#include <cstdlib>

#ifdef BRUNTEL_HEAP_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define BRUNTEL_HEAP_VALGRIND 1
#endif

namespace bruntel::checkers {

// Always under AddressSanitizer; under valgrind when the program runs in it.
inline bool watching() noexcept {
#if defined(BRUNTEL_HEAP_ASAN)
  return true;
#elif defined(BRUNTEL_HEAP_VALGRIND)
  return RUNNING_ON_VALGRIND != 0;
#else
  return false;
#endif
}

// The whole reserved range, once: the leak checker is to look for pointers
// in the heap's blocks as it does in malloc's.
inline void watchRange(char* range, std::size_t size) noexcept {
#ifdef BRUNTEL_HEAP_ASAN
  __lsan_register_root_region(range, size);
#else
  (void)range;
  (void)size;
#endif
}

inline void hide(void* at, std::size_t size) noexcept {
#ifdef BRUNTEL_HEAP_ASAN
  __asan_poison_memory_region(at, size);
#endif
#ifdef BRUNTEL_HEAP_VALGRIND
  (void)VALGRIND_MAKE_MEM_NOACCESS(at, size);
#endif
  (void)at;
  (void)size;
}

// The link a freed block keeps in its first bytes, for the heap alone to
// read or write.
inline void showLink(void* block, std::size_t size) noexcept {
#ifdef BRUNTEL_HEAP_ASAN
  __asan_unpoison_memory_region(block, size);
#endif
#ifdef BRUNTEL_HEAP_VALGRIND
  (void)VALGRIND_MAKE_MEM_DEFINED(block, size);
#endif
  (void)block;
  (void)size;
}

// A block handed out with `size` usable bytes, their contents undefined.
inline void showBlock(void* block, std::size_t size) noexcept {
#ifdef BRUNTEL_HEAP_ASAN
  __asan_unpoison_memory_region(block, size);
#endif
#ifdef BRUNTEL_HEAP_VALGRIND
  VALGRIND_MALLOCLIKE_BLOCK(block, size, 0, 0);
#endif
  (void)block;
  (void)size;
}

// A block given back; `span` covers it and its red zone.
inline void hideFreedBlock(void* block, std::size_t span) noexcept {
#ifdef BRUNTEL_HEAP_VALGRIND
  VALGRIND_FREELIKE_BLOCK(block, 0);
#endif
  hide(block, span);
}

// A free the heap cannot take: reported with where it came from, and the
// program ends before the free list is corrupted.
[[noreturn]] inline void reportBadFree(const void* block) noexcept {
  (void)std::fprintf(stderr,
                     "bruntel heap: double free or bad free of %p, which "
                     "is no block handed out\n",
                     block);
#ifdef BRUNTEL_HEAP_ASAN
  __sanitizer_print_stack_trace();
#endif
#ifdef BRUNTEL_HEAP_VALGRIND
  VALGRIND_PRINTF_BACKTRACE("bruntel heap: bad free\n");
#endif
  std::abort();
}

}  // namespace bruntel::checkers
