// The own heap against a model: sequences of allocations, frees and
// resizes of any sizes. Every block is 16-byte aligned, the heap's own up
// to 512 bytes, apart from every other live block, and keeps its bytes
// until freed; each input gives back all it took. Built with the checkers
// watching, the heap itself stops a second free, and a block it still
// counts as live after the last free is a leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "heap/region_heap.h"

namespace {

using bruntel::regionAllocate;
using bruntel::regionFree;

struct Block {
  unsigned char* data;
  std::size_t size;
  unsigned char fill;
};

// Enough live blocks to fill a few chunks of one class and reuse them.
constexpr std::size_t kMaxLive = 300;
constexpr std::size_t kMaxSteps = 2000;

[[noreturn]] void fail(const char* what) {
  (void)std::fprintf(stderr, "heap model: %s\n", what);
  std::abort();
}

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
  bool empty() const { return used == size; }
  unsigned next() { return used < size ? data[used++] : 0u; }

 private:
  const std::uint8_t* data;
  std::size_t size;
  std::size_t used = 0;
};

// Mostly the heap's sizes, often at a class's edges; now and then the
// system's.
std::size_t sizeFrom(Bytes& bytes) {
  const unsigned pick = bytes.next();
  const unsigned low = bytes.next();
  if (pick < 16) return 513 + low * 16 + bytes.next();
  if (pick < 64) return (low % 33) * 16 + (pick & 1 ? 1 : 0);  // edges
  return (pick & 1) * 256 + low;                               // 0 to 511
}

bool overlaps(const Block& a, const unsigned char* data, std::size_t size) {
  const std::size_t aSize = a.size == 0 ? 1 : a.size;
  const std::size_t bSize = size == 0 ? 1 : size;
  return a.data < data + bSize && data < a.data + aSize;
}

void checkBytes(const Block& block) {
  for (std::size_t i = 0; i < block.size; ++i) {
    if (block.data[i] != block.fill) fail("a live block lost its bytes");
  }
}

Block take(const std::vector<Block>& live, std::size_t size,
           unsigned char fill) {
  auto* data = static_cast<unsigned char*>(regionAllocate(size));
  if (data == nullptr) fail("no block");
  if (reinterpret_cast<std::uintptr_t>(data) % 16 != 0) fail("misaligned");
  if (bruntel::regionOwns(data) != (size <= 512))
    fail("a block from the wrong source");
  for (const Block& other : live) {
    if (overlaps(other, data, size)) fail("a block overlaps a live one");
  }
  std::memset(data, fill, size);
  return {data, size, fill};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  Bytes bytes(data, size);
  const std::size_t liveBefore = bruntel::regionLiveBlocks();
  std::vector<Block> live;
  unsigned char fill = 1;
  for (std::size_t step = 0; step < kMaxSteps && !bytes.empty(); ++step) {
    const unsigned op = bytes.next() % 4;
    if (live.empty() || (op < 2 && live.size() < kMaxLive)) {
      live.push_back(take(live, sizeFrom(bytes), fill++));
      continue;
    }
    const std::size_t at = bytes.next() % live.size();
    Block block = live[at];
    checkBytes(block);
    live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
    if (op == 3) {
      // A resize as realloc does it: a new block with the old bytes.
      Block moved = take(live, sizeFrom(bytes), block.fill);
      std::memcpy(moved.data, block.data,
                  moved.size < block.size ? moved.size : block.size);
      checkBytes(moved);
      regionFree(block.data);
      live.push_back(moved);
    } else {
      regionFree(block.data);
    }
  }
  for (const Block& block : live) {
    checkBytes(block);
    regionFree(block.data);
  }
  if (bruntel::regionLiveBlocks() != liveBefore)
    fail("a leak: blocks still live after every block was freed");
  return 0;
}
