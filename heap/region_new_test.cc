// Runs the executable's operator new and delete, linked here as they are
// there.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <new>

#include "heap/region_heap.h"

// Declared by <new> only where sized deallocation is on, which clang leaves
// off by default; the executable defines them in any case.
void operator delete(void* p, std::size_t size) noexcept;
void operator delete[](void* p, std::size_t size) noexcept;
void operator delete[](void* p, std::size_t size, std::align_val_t) noexcept;
void operator delete(void* p, std::size_t size, std::align_val_t) noexcept;

namespace bruntel {
namespace {

constexpr std::size_t kSize = 40;
constexpr std::align_val_t kHeapAlignment{16};
constexpr std::align_val_t kWide{64};

TEST(RegionNewTest, EveryFormReachesTheHeapAndBack) {
  // Each allocating form with a deallocating form that takes its blocks:
  // up to 16-byte alignment the heap serves, and a freed block comes back
  // for the next request of its size; wider alignments come from the
  // system.
  struct Row {
    const char* forms;
    std::function<void*()> allocate;
    std::function<void(void*)> release;
    std::align_val_t alignment;
  };
  const Row rows[] = {
      {"new, delete", [] { return ::operator new(kSize); },
       [](void* p) { ::operator delete(p); }, kHeapAlignment},
      {"new, sized delete", [] { return ::operator new(kSize); },
       [](void* p) { ::operator delete(p, kSize); }, kHeapAlignment},
      {"new[], delete[]", [] { return ::operator new[](kSize); },
       [](void* p) { ::operator delete[](p); }, kHeapAlignment},
      {"new[], sized delete[]", [] { return ::operator new[](kSize); },
       [](void* p) { ::operator delete[](p, kSize); }, kHeapAlignment},
      {"nothrow new, nothrow delete",
       [] { return ::operator new(kSize, std::nothrow); },
       [](void* p) { ::operator delete(p, std::nothrow); }, kHeapAlignment},
      {"nothrow new[], nothrow delete[]",
       [] { return ::operator new[](kSize, std::nothrow); },
       [](void* p) { ::operator delete[](p, std::nothrow); }, kHeapAlignment},
      {"aligned new, aligned delete",
       [] { return ::operator new(kSize, kHeapAlignment); },
       [](void* p) { ::operator delete(p, kHeapAlignment); }, kHeapAlignment},
      {"aligned new[], sized aligned delete[]",
       [] { return ::operator new[](kSize, kHeapAlignment); },
       [](void* p) { ::operator delete[](p, kSize, kHeapAlignment); },
       kHeapAlignment},
      {"wide new, sized wide delete",
       [] { return ::operator new(kSize, kWide); },
       [](void* p) { ::operator delete(p, kSize, kWide); }, kWide},
      {"wide new[], wide delete[]",
       [] { return ::operator new[](kSize, kWide); },
       [](void* p) { ::operator delete[](p, kWide); }, kWide},
      {"nothrow wide new, nothrow wide delete",
       [] { return ::operator new(kSize, kWide, std::nothrow); },
       [](void* p) { ::operator delete(p, kWide, std::nothrow); }, kWide},
      {"nothrow wide new[], nothrow wide delete[]",
       [] { return ::operator new[](kSize, kWide, std::nothrow); },
       [](void* p) { ::operator delete[](p, kWide, std::nothrow); }, kWide},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.forms);
    void* block = row.allocate();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) %
                  static_cast<std::size_t>(row.alignment),
              0u);
    bool fromHeap = row.alignment == kHeapAlignment;
    EXPECT_EQ(regionOwns(block), fromHeap);
    row.release(block);
    if (!fromHeap) continue;
    void* again = regionAllocate(kSize);
    EXPECT_EQ(again, block);
    regionFree(again);
  }
}

// Allocated by a static initializer, as the run-time's and the libraries'
// own may allocate, before or after the heap's file is initialized.
void* const earlyBlock = ::operator new(kSize);

TEST(RegionNewTest, ABlockFromAStaticInitializerStaysTheHeaps) {
  EXPECT_TRUE(regionOwns(earlyBlock));
  ::operator delete(earlyBlock);
  void* again = regionAllocate(kSize);
  EXPECT_EQ(again, earlyBlock);
  regionFree(again);
}

TEST(RegionNewTest, AFailedAllocationRunsTheNewHandlerUntilItGivesUp) {
  // Too large to have, and would wrap if rounded up to the alignment;
  // volatile, so that the compiler does not refuse the call itself.
  volatile std::size_t hugeSize = std::numeric_limits<std::size_t>::max() - 8;
  const std::size_t huge = hugeSize;
  static int calls = 0;
  const auto removeOnSecondCall = [] {
    if (++calls == 2) std::set_new_handler(nullptr);
  };
  const auto throwBadAlloc = [] {
    ++calls;
    throw std::bad_alloc();
  };

  calls = 0;
  std::set_new_handler(removeOnSecondCall);
  void* block = nullptr;
  EXPECT_THROW(block = ::operator new(huge), std::bad_alloc);
  EXPECT_EQ(calls, 2);
  ::operator delete(block);

  calls = 0;
  std::set_new_handler(removeOnSecondCall);
  block = ::operator new[](huge, kWide, std::nothrow);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(calls, 2);
  ::operator delete[](block, kWide, std::nothrow);

  // The nothrow forms give null where the handler throws.
  calls = 0;
  std::set_new_handler(throwBadAlloc);
  block = ::operator new(huge, std::nothrow);
  EXPECT_EQ(block, nullptr);
  ::operator delete(block, std::nothrow);
  EXPECT_EQ(calls, 1);
  std::set_new_handler(nullptr);
}

}  // namespace
}  // namespace bruntel
