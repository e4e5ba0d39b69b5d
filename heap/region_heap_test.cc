#include "heap/region_heap.h"

#include <gtest/gtest.h>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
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

TEST(RegionHeapTest, TheFirstBlocksLieInSmallPagesAndTheRestAsksForHugePages) {
#ifndef __linux__
  GTEST_SKIP() << "huge pages are asked for on Linux only";
#else
  if (!adviceShows())
    GTEST_SKIP() << "the system does not show huge-page advice (emulated?)";
  // In a fresh process, so that no other test has taken the heap's start:
  // 8 MiB of blocks, the first in small pages, the last asking for huge
  // pages.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::vector<void*> blocks;
        for (int i = 0; i < 16384; ++i) {
          blocks.push_back(regionAllocate(512));
          if (!regionOwns(blocks.back())) std::_Exit(2);
        }
        const std::string first = pageFlags(blocks.front());
        const std::string last = pageFlags(blocks.back());
        (void)std::fprintf(stderr, "first: %s\nlast: %s\n", first.c_str(),
                           last.c_str());
        bool right = !first.empty() &&
                     first.find(" hg ") == std::string::npos &&
                     last.find(" hg ") != std::string::npos;
        std::_Exit(right ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

#ifdef __linux__
// The heap's first block, taken before any test runs: it starts the first
// memory the heap backed.
void* const firstBlock = regionAllocate(512);
#endif

TEST(RegionHeapTest, BacksWholePagesOfTheSizeTheSystemReports) {
#ifndef __linux__
  GTEST_SKIP() << "the page size is read on Linux only";
#else
  const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // qemu-user reports the page size QEMU_PAGESIZE asks for: a run that asks
  // for 64 KiB pages must get them, or it tests nothing the first did not.
  if (const char* asked = std::getenv("QEMU_PAGESIZE")) {
    ASSERT_EQ(pageSize, std::strtoul(asked, nullptr, 10));
  }
  ASSERT_TRUE(regionOwns(firstBlock));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(firstBlock) % pageSize, 0U)
      << "the heap backs memory from inside a page of " << pageSize;
  // 8 MiB of blocks reach past the small start into the regions after it;
  // each comes from the heap's range, none from the fallback a failed
  // commit would take.
  std::vector<void*> blocks;
  for (int i = 0; i < 16384; ++i) {
    blocks.push_back(regionAllocate(512));
    ASSERT_TRUE(regionOwns(blocks.back())) << "block " << i;
  }
  for (void* block : blocks) regionFree(block);
#endif
}

}  // namespace
}  // namespace bruntel
