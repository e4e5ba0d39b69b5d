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

bool aligned(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block) % 16 == 0;
}

TEST(RegionHeapTest, BlocksAreAlignedDisjointAndKeepTheirBytes) {
  std::mt19937 random(11);
  std::vector<Block> blocks;
  // Enough of the small classes to need several regions each, so that the
  // huge-page regions are exercised too, and some large blocks.
  for (int i = 0; i < 200000; ++i) {
    std::size_t size = i % 1000 == 0 ? 600 + random() % 5000 : random() % 400;
    auto* data = static_cast<unsigned char*>(regionAllocate(size));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(aligned(data));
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

TEST(RegionHeapTest, SizeClassEdges) {
  // Each size with the smallest and largest size of its class: a freed
  // block comes back for either, never for the next class up, and blocks
  // of the class's largest size side by side do not overlap. Above 512
  // bytes the system serves, still 16-byte aligned.
  struct Row {
    std::size_t size;
    std::size_t classFirst;
    std::size_t classLast;
  };
  const Row rows[] = {
      {.size = 0, .classFirst = 0, .classLast = 16},
      {.size = 1, .classFirst = 0, .classLast = 16},
      {.size = 16, .classFirst = 0, .classLast = 16},
      {.size = 17, .classFirst = 17, .classLast = 32},
      {.size = 496, .classFirst = 481, .classLast = 496},
      {.size = 497, .classFirst = 497, .classLast = 512},
      {.size = 512, .classFirst = 497, .classLast = 512},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    void* block = regionAllocate(row.size);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(regionOwns(block));
    EXPECT_TRUE(aligned(block));
    regionFree(block);
    EXPECT_EQ(regionAllocate(row.classFirst), block);
    regionFree(block);
    EXPECT_EQ(regionAllocate(row.classLast), block);
    regionFree(block);
    if (row.classLast < 512) {
      void* nextClass = regionAllocate(row.classLast + 1);
      EXPECT_NE(nextClass, block);
      regionFree(nextClass);
    }
    std::vector<unsigned char*> neighbours;
    for (unsigned char fill = 0; fill < 3; ++fill) {
      auto* data = static_cast<unsigned char*>(regionAllocate(row.classLast));
      ASSERT_NE(data, nullptr);
      std::memset(data, fill, row.classLast);
      neighbours.push_back(data);
    }
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
      for (std::size_t j = 0; j < row.classLast; ++j)
        ASSERT_EQ(neighbours[i][j], i) << "byte " << j << " of block " << i;
    }
    for (unsigned char* data : neighbours) regionFree(data);
  }
  for (std::size_t size : {std::size_t{513}, std::size_t{4000}}) {
    SCOPED_TRACE(size);
    void* block = regionAllocate(size);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(regionOwns(block));
    EXPECT_TRUE(aligned(block));
    regionFree(block);
  }
  regionFree(nullptr);
}

}  // namespace
}  // namespace bruntel
