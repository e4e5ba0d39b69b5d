#include "heap/region_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace bruntel {
namespace {

struct Block {
  unsigned char* data;
  std::size_t size;
  unsigned char fill;
};

TEST(RegionHeapTest, BlocksAreAlignedDisjointAndKeepTheirBytes) {
  std::mt19937 random(11);
  std::vector<Block> blocks;
  // Enough of the small classes to need several regions each, so that the
  // huge-page regions are exercised too, and some large blocks.
  for (int i = 0; i < 200000; ++i) {
    std::size_t size = i % 1000 == 0 ? 600 + random() % 5000 : random() % 400;
    auto* data = static_cast<unsigned char*>(regionAllocate(size));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 16, 0u);
    auto fill = static_cast<unsigned char>(i);
    std::memset(data, fill, size);
    blocks.push_back({data, size, fill});
  }
  // Free every other block and allocate again: the freed ones come back.
  for (std::size_t i = 0; i < blocks.size(); i += 2) regionFree(blocks[i].data);
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    blocks[i].data =
        static_cast<unsigned char*>(regionAllocate(blocks[i].size));
    ASSERT_NE(blocks[i].data, nullptr);
    blocks[i].fill = static_cast<unsigned char>(~blocks[i].fill);
    std::memset(blocks[i].data, blocks[i].fill, blocks[i].size);
  }
  for (const Block& block : blocks) {
    for (std::size_t j = 0; j < block.size; ++j) {
      ASSERT_EQ(block.data[j], block.fill)
          << "block of " << block.size << " overwritten";
    }
  }
  for (const Block& block : blocks) regionFree(block.data);
  regionFree(nullptr);
}

TEST(RegionHeapTest, FreedBlockIsReusedForItsOwnSizeClass) {
  void* first = regionAllocate(40);
  regionFree(first);
  EXPECT_EQ(regionAllocate(33), first);  // 33 to 48 bytes share a class
  void* other = regionAllocate(20);
  EXPECT_NE(other, first);
  regionFree(first);
  regionFree(other);
  void* empty = regionAllocate(0);
  EXPECT_NE(empty, nullptr);
  regionFree(empty);
}

}  // namespace
}  // namespace bruntel
