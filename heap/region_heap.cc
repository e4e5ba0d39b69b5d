#include "heap/region_heap.h"

#include <cstdint>

#include "heap/memory_checkers.h"
#include "heap/region_memory.h"

namespace bruntel {
namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargest = 512;
constexpr std::size_t kClasses = kLargest / kGranule;
// 16 GiB of a 64-bit address space; 512 MiB of a 32-bit one, which leaves
// malloc, the stacks and the libraries the rest even where a process has
// 2 GiB (MIPS o32), and qemu-user's guest stack sits at 1 GiB.
constexpr std::size_t kReserve = std::size_t{1}
                                 << (sizeof(void*) >= 8 ? 34 : 29);
// What a class takes of the range at a time, whatever the page size (a
// chunk is never backed alone): its blocks lie together, and a class barely
// used holds 4 KiB.
constexpr std::size_t kChunk = std::size_t{4} << 10;
constexpr std::size_t kChunks = kReserve / kChunk;
// What is backed at a time, in small pages (see reserveAddressRange): a
// whole number of pages of any size Linux uses (4 to 64 KiB). Only the
// pages touched take memory.
constexpr std::size_t kRegion = std::size_t{2} << 20;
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
};

struct Heap {
  char* base = nullptr;
  char* unused = nullptr;     // the first chunk no class has taken
  char* committed = nullptr;  // the end of what is backed
  // The class of each chunk, one byte each, just past the range and backed
  // with it: a table of this size in the program's own image would stop
  // the program from starting under a small memory limit.
  unsigned char* chunkClass = nullptr;
  std::size_t liveBlocks = 0;
  bool reserveTried = false;
  // Whether a memory checker watches the blocks; set once, before the
  // first block is carved.
  bool watched = false;
  SizeClass classes[kClasses] = {};
};

// Set before any code runs: blocks allocated by static initializers that run
// before this file's would otherwise be lost to a reset, and freed later as
// the system's.
constinit Heap heap;

bool reserve() {
  heap.reserveTried = true;
  // The system's large blocks, freed, go back to it: the heap's own never
  // do, so that what a run frees of the system's is all it can give back.
  returnLargeBlocksWhenFreed();
  // Over-reserve by one region to align the range to a region boundary;
  // the chunk table follows the range.
  char* range = reserveAddressRange(kReserve + kChunks + kRegion);
  if (range == nullptr) return false;
  auto address = reinterpret_cast<std::uintptr_t>(range);
  heap.base = reinterpret_cast<char*>((address + kRegion - 1) & ~(kRegion - 1));
  heap.chunkClass = reinterpret_cast<unsigned char*>(heap.base + kReserve);
  heap.unused = heap.base;
  heap.committed = heap.unused;
  if (checkers::watching()) {
    heap.watched = true;
    checkers::watchRange(heap.base, kReserve);
  }
  return true;
}

// What a block of class `index` takes of its chunk.
constexpr std::size_t span(std::size_t index, bool watched) {
  return (index + 1) * kGranule + (watched ? kRedZone : 0);
}

// Beyond the classes, blocks come from the system with the same alignment
// as the heap's own: malloc promises only 8 bytes on some 32-bit systems.
void* allocateElsewhere(std::size_t size) noexcept {
  return allocateAligned(size, kGranule);
}

// Backs one more region.
bool commitMore() {
  char* at = heap.committed;
  if (at == heap.base + kReserve) return false;
  // The table's entries for the chunks backed now, then the chunks.
  const auto first = static_cast<std::size_t>(at - heap.base) / kChunk;
  if (!commitRegion(reinterpret_cast<char*>(heap.chunkClass + first),
                    kRegion / kChunk) ||
      !commitRegion(at, kRegion)) {
    return false;
  }
  if (heap.watched) checkers::hide(at, kRegion);
  heap.committed += kRegion;
  return true;
}

bool addChunk(std::size_t index) {
  if (heap.base == nullptr && (heap.reserveTried || !reserve())) return false;
  if (heap.unused == heap.committed && !commitMore()) return false;
  char* chunk = heap.unused;
  heap.unused += kChunk;
  heap.chunkClass[static_cast<std::size_t>(chunk - heap.base) / kChunk] =
      static_cast<unsigned char>(index);
  heap.classes[index].next = chunk;
  heap.classes[index].end = chunk + kChunk;
  return true;
}

// Where a checker watches, the first byte of a block's red zone says
// whether the block is handed out, so that a second free of it is caught
// before it joins its free list twice. Fresh memory reads as neither.
constexpr unsigned char kHandedOut = 0xa5;
constexpr unsigned char kFreed = 0x5a;

unsigned char* stateOf(char* block, std::size_t index) {
  return reinterpret_cast<unsigned char*>(block + (index + 1) * kGranule);
}

unsigned char state(char* block, std::size_t index) {
  unsigned char* at = stateOf(block, index);
  checkers::showLink(at, 1);
  const unsigned char value = *at;
  checkers::hide(at, 1);
  return value;
}

void setState(char* block, std::size_t index, unsigned char value) {
  unsigned char* at = stateOf(block, index);
  checkers::showLink(at, 1);
  *at = value;
  checkers::hide(at, 1);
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
      if (!addChunk(index)) return allocateElsewhere((index + 1) * kGranule);
      // The first chunk reserves the range, and only then is it known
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
    setState(static_cast<char*>(block), index, kHandedOut);
    checkers::showBlock(block, size);
  }
  ++heap.liveBlocks;
  return block;
}

// Whether a checker-watched free of `block`, in a chunk of class `index`,
// is one the heap can take: the start of a block of its class, handed out
// and not freed since. Anything else would corrupt a free list.
bool freeable(char* block, std::size_t index) {
  const auto offset = static_cast<std::size_t>(block - heap.base) % kChunk;
  const std::size_t blockSpan = span(index, true);
  if (offset % blockSpan != 0 || offset + blockSpan > kChunk) return false;
  return state(block, index) == kHandedOut;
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
  // Past the chunks taken, the table may not even be backed.
  if (heap.watched && static_cast<char*>(block) >= heap.unused)
    checkers::reportBadFree(block);
  std::size_t index =
      heap.chunkClass[static_cast<std::size_t>(static_cast<char*>(block) -
                                               heap.base) /
                      kChunk];
  if (heap.watched) {
    if (!freeable(static_cast<char*>(block), index))
      checkers::reportBadFree(block);
    setState(static_cast<char*>(block), index, kFreed);
  }
  auto* freed = static_cast<FreeBlock*>(block);
  if (heap.watched) checkers::showLink(freed, sizeof(FreeBlock));
  freed->next = heap.classes[index].free;
  heap.classes[index].free = freed;
  if (heap.watched) checkers::hideFreedBlock(freed, span(index, true));
  --heap.liveBlocks;
}

std::size_t regionLiveBlocks() noexcept { return heap.liveBlocks; }

}  // namespace bruntel
