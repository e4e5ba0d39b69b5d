#include "heap/region_heap.h"

#include <cstdint>

#include "heap/memory_checkers.h"
#include "heap/region_memory.h"

namespace bruntel {
namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargest = 512;
constexpr std::size_t kClasses = kLargest / kGranule;
constexpr std::size_t kRegion = std::size_t{2} << 20;
// 16 GiB of a 64-bit address space; a quarter of a 32-bit one, which leaves
// malloc, the stacks and the libraries the rest.
constexpr std::size_t kReserve = std::size_t{1}
                                 << (sizeof(void*) >= 8 ? 34 : 30);
constexpr std::size_t kRegions = kReserve / kRegion;
// A class's first regions stay in small pages, so that a small run does not
// pay for whole huge pages it barely touches.
constexpr int kSmallPageRegions = 2;
// Where a memory checker watches, each block has this much after it that
// no one may touch.
constexpr std::size_t kRedZone = kGranule;

struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  char* next = nullptr;
  char* end = nullptr;
  FreeBlock* free = nullptr;
  int regions = 0;
};

struct Heap {
  char* base = nullptr;
  char* unused = nullptr;
  bool reserveTried = false;
  // Whether a memory checker watches the blocks; set once, before the
  // first block is carved.
  bool watched = false;
  SizeClass classes[kClasses] = {};
  unsigned char regionClass[kRegions] = {};
};

// Set before any code runs: blocks allocated by static initializers that run
// before this file's would otherwise be lost to a reset, and freed later as
// the system's.
constinit Heap heap;

bool reserve() {
  heap.reserveTried = true;
  // Over-reserve by one region to align the range to a region boundary.
  char* range = reserveAddressRange(kReserve + kRegion);
  if (range == nullptr) return false;
  auto address = reinterpret_cast<std::uintptr_t>(range);
  heap.base = reinterpret_cast<char*>((address + kRegion - 1) & ~(kRegion - 1));
  heap.unused = heap.base;
  if (checkers::watching()) {
    heap.watched = true;
    checkers::watchRange(heap.base, kReserve);
  }
  return true;
}

// What a block of class `index` takes of its region.
constexpr std::size_t span(std::size_t index, bool watched) {
  return (index + 1) * kGranule + (watched ? kRedZone : 0);
}

// Beyond the regions, blocks come from the system with the same alignment
// as the heap's own: malloc promises only 8 bytes on some 32-bit systems.
void* allocateElsewhere(std::size_t size) noexcept {
  return allocateAligned(size, kGranule);
}

bool addRegion(std::size_t index) {
  if (heap.base == nullptr && (heap.reserveTried || !reserve())) return false;
  if (heap.unused == heap.base + kReserve) return false;
  char* region = heap.unused;
  SizeClass& sizeClass = heap.classes[index];
  if (!commitRegion(region, kRegion, sizeClass.regions >= kSmallPageRegions))
    return false;
  if (heap.watched) checkers::hide(region, kRegion);
  ++sizeClass.regions;
  heap.unused += kRegion;
  heap.regionClass[static_cast<std::size_t>(region - heap.base) / kRegion] =
      static_cast<unsigned char>(index);
  sizeClass.next = region;
  sizeClass.end = region + kRegion;
  return true;
}

// A block of class `index`, reused or carved. The watched form keeps the
// red zones and tells the checkers; the plain one pays for neither.
template <bool kWatched>
void* allocateIn(std::size_t index, std::size_t size) noexcept {
  SizeClass& sizeClass = heap.classes[index];
  void* block = sizeClass.free;
  if (block != nullptr) {
    if constexpr (kWatched) checkers::showLink(block, sizeof(FreeBlock));
    sizeClass.free = sizeClass.free->next;
  } else {
    if (static_cast<std::size_t>(sizeClass.end - sizeClass.next) <
        span(index, kWatched)) {
      if (!addRegion(index)) return allocateElsewhere((index + 1) * kGranule);
      // The first region reserves the range, and only then is it known
      // whether a checker watches.
      if constexpr (!kWatched) {
        if (heap.watched) return allocateIn<true>(index, size);
      }
    }
    block = sizeClass.next;
    sizeClass.next += span(index, kWatched);
  }
  if constexpr (kWatched) {
    checkers::hide(block, span(index, true));
    checkers::showBlock(block, size);
  }
  return block;
}

}  // namespace

void* regionAllocate(std::size_t size) noexcept {
  if (size > kLargest) return allocateElsewhere(size);
  std::size_t index = size == 0 ? 0 : (size - 1) / kGranule;
  return heap.watched ? allocateIn<true>(index, size)
                      : allocateIn<false>(index, size);
}

bool regionOwns(const void* block) noexcept {
  auto* p = static_cast<const char*>(block);
  return heap.base != nullptr && p >= heap.base && p < heap.base + kReserve;
}

void regionFree(void* block) noexcept {
  if (!regionOwns(block)) {
    freeAligned(block);
    return;
  }
  std::size_t index =
      heap.regionClass[static_cast<std::size_t>(static_cast<char*>(block) -
                                                heap.base) /
                       kRegion];
  auto* freed = static_cast<FreeBlock*>(block);
  if (heap.watched) checkers::showLink(freed, sizeof(FreeBlock));
  freed->next = heap.classes[index].free;
  heap.classes[index].free = freed;
  if (heap.watched) checkers::hideFreedBlock(freed, span(index, true));
}

}  // namespace bruntel
