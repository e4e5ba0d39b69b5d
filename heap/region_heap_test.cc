#include "heap/region_heap.h"

#include <gtest/gtest.h>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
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
  // Many blocks of the small classes, and some large ones.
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

#ifdef __linux__
// The flags the kernel shows for the mapping that holds `address` ("rd wr
// hg ...", each followed by a space), or empty.
std::string pageFlags(const void* address) {
  auto target = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  std::string line;
  while (std::getline(smaps, line)) {
    // A mapping starts with "start-end perms ...", in hexadecimal.
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    const char* stop = line.data() + line.size();
    auto first = std::from_chars(line.data(), stop, start, 16);
    if (first.ec == std::errc() && first.ptr != stop && *first.ptr == '-') {
      auto second = std::from_chars(first.ptr + 1, stop, end, 16);
      if (second.ec == std::errc() && second.ptr != stop &&
          *second.ptr == ' ') {
        inside = start <= target && target < end;
        continue;
      }
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line.substr(8) + " ";
  }
  return "";
}

// Whether the system shows huge-page advice taken: qemu-user, for one,
// accepts it and does nothing.
bool adviceShows() {
  constexpr std::size_t kSize = std::size_t{4} << 20;
  void* probe = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  bool shows = ::madvise(probe, kSize, MADV_HUGEPAGE) == 0 &&
               pageFlags(probe).find(" hg ") != std::string::npos;
  (void)::munmap(probe, kSize);
  return shows;
}
#endif

// Run in a fresh process, so that no other test has taken the heap's
// start: the first block of the heap then begins its range's first chunk,
// 256 KiB before the range's first 2 MiB boundary.
constexpr std::size_t kSmallStart = std::size_t{256} << 10;
constexpr std::size_t kRegion = std::size_t{2} << 20;

#ifdef __linux__
// Whether each block lies in pages with the huge-page advice its place
// asks for: 0 when all do.
int checkHugePageAdvice() {
  // The page `offset` bytes into the heap, which 512-byte blocks fill
  // from its first byte on (with a red zone after each where a checker
  // watches).
  struct Row {
    std::size_t offset;
    bool hugePages;
  };
  const Row rows[] = {
      {.offset = 0, .hugePages = false},
      {.offset = kSmallStart - 512, .hugePages = false},
      {.offset = kSmallStart, .hugePages = true},
      {.offset = kSmallStart + kRegion - 512, .hugePages = true},
      {.offset = kSmallStart + kRegion, .hugePages = true},
      {.offset = kSmallStart + 2 * kRegion + 512, .hugePages = true},
  };
  std::vector<char*> blocks;
  const std::size_t needed = (kSmallStart + 2 * kRegion + 1024) / 512;
  for (std::size_t i = 0; i < needed; ++i) {
    blocks.push_back(static_cast<char*>(regionAllocate(512)));
    if (!regionOwns(blocks.back()) || blocks.back() < blocks.front()) return 2;
  }
  int wrong = 0;
  for (const Row& row : rows) {
    const std::string flags = pageFlags(blocks.front() + row.offset);
    const bool huge = flags.find(" hg ") != std::string::npos;
    (void)std::fprintf(stderr, "%zu: %s\n", row.offset, flags.c_str());
    if (flags.empty() || huge != row.hugePages) ++wrong;
  }
  return wrong == 0 ? 0 : 1;
}
#endif

TEST(RegionHeapTest, HugePagesAreAskedForFromTheBlockJustPastTheSmallStart) {
#ifndef __linux__
  GTEST_SKIP() << "huge pages are asked for on Linux only";
#else
  if (!adviceShows())
    GTEST_SKIP() << "the system does not show huge-page advice (emulated?)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(checkHugePageAdvice()), ::testing::ExitedWithCode(0),
              "");
#endif
}

// Whether the heap's range is `reserve` bytes from its first chunk's
// region on, and all of it reserved: 0 when it is.
int checkReserve(std::size_t reserve) {
  char* first = static_cast<char*>(regionAllocate(16));
  if (!regionOwns(first)) return 2;
  char* base = first - (kRegion - kSmallStart);
  if (!regionOwns(base) || regionOwns(base - 1) ||
      !regionOwns(base + (reserve - 1)) || regionOwns(base + reserve)) {
    return 1;
  }
#ifdef __linux__
  // Where the system shows the mappings (an emulator may not), the last
  // byte is mapped too.
  if (!pageFlags(first).empty() && pageFlags(base + (reserve - 1)).empty())
    return 1;
#endif
  return 0;
}

TEST(RegionHeapTest, TheReservedRangeIsSixteenGibibytesOnA64BitSystem) {
  // On a 32-bit system a quarter of the address space, which leaves the
  // rest to malloc, the stacks and the libraries.
  struct Row {
    std::size_t pointerBytes;
    std::uint64_t reserve;
  };
  const Row rows[] = {
      {.pointerBytes = 8, .reserve = std::uint64_t{16} << 30},
      {.pointerBytes = 4, .reserve = std::uint64_t{1} << 30},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Row& row : rows) {
    if (row.pointerBytes != sizeof(void*)) continue;
    EXPECT_EXIT(std::_Exit(checkReserve(static_cast<std::size_t>(row.reserve))),
                ::testing::ExitedWithCode(0), "");
  }
}

TEST(RegionHeapTest, CountsItsLiveBlocks) {
  const std::size_t before = regionLiveBlocks();
  void* small = regionAllocate(24);
  void* large = regionAllocate(4000);  // the system's, not counted
  EXPECT_EQ(regionLiveBlocks(), before + 1);
  regionFree(small);
  regionFree(large);
  EXPECT_EQ(regionLiveBlocks(), before);
}

}  // namespace
}  // namespace bruntel
