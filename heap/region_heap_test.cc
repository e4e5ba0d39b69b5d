#include "heap/region_heap.h"

#include <gtest/gtest.h>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "heap/region_memory.h"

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
  bool shows = ::madvise(probe, kSize, MADV_NOHUGEPAGE) == 0 &&
               pageFlags(probe).find(" nh ") != std::string::npos;
  (void)::munmap(probe, kSize);
  return shows;
}

// The bytes of this process in memory, or 0 where the system does not say.
[[maybe_unused]] std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}
#endif

constexpr std::size_t kRegion = std::size_t{2} << 20;

// The heap's first block, taken before any test runs.
void* const firstBlock = regionAllocate(512);

TEST(RegionHeapTest, KeepsItsRangeFromHugePages) {
#ifndef __linux__
  GTEST_SKIP() << "huge pages are advised against on Linux only";
#else
  if (!adviceShows())
    GTEST_SKIP() << "the system does not show huge-page advice (emulated?)";
  // The first region and one past it, which the heap backs later.
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < (kRegion + kRegion / 2) / 512; ++i)
    blocks.push_back(regionAllocate(512));
  for (const void* block : {firstBlock, blocks.back()}) {
    ASSERT_TRUE(regionOwns(block));
    const std::string flags = pageFlags(block);
    EXPECT_NE(flags.find(" nh "), std::string::npos) << flags;
    EXPECT_EQ(flags.find(" hg "), std::string::npos) << flags;
  }
  for (void* block : blocks) regionFree(block);
#endif
}

TEST(RegionHeapTest, TheSystemsLargeBlocksGoBackWhenFreed) {
#if !defined(__linux__)
  GTEST_SKIP() << "the C library's threshold is set on Linux only";
#elif defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the system's allocator is AddressSanitizer's here";
#else
  if (residentBytes() == 0) GTEST_SKIP() << "the system shows no resident size";
  // The heap has started (firstBlock), and with it the rule. A large block
  // freed first is what would raise the C library's threshold above the
  // ones after it, which small blocks between them would then keep.
  constexpr std::size_t kLarge = std::size_t{384} << 10;
  constexpr std::size_t kBlocks = 16;
  auto touched = [] {
    auto* block = static_cast<char*>(allocateAligned(kLarge, 16));
    if (block != nullptr) std::memset(block, 1, kLarge);
    return block;
  };
  freeAligned(touched());
  std::vector<void*> large;
  std::vector<void*> small;
  for (std::size_t i = 0; i < kBlocks; ++i) {
    large.push_back(touched());
    ASSERT_NE(large.back(), nullptr);
    small.push_back(allocateAligned(64, 16));
  }
  const std::size_t before = residentBytes();
  for (void* block : large) freeAligned(block);
  const std::size_t after = residentBytes();
  EXPECT_GE(before - std::min(before, after), kBlocks * kLarge * 9 / 10)
      << before << " bytes resident before, " << after << " after";
  for (void* block : small) freeAligned(block);
#endif
}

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
  // 8 MiB of blocks reach into the regions after the first; each comes
  // from the heap's range, none from the fallback a failed commit would
  // take.
  std::vector<void*> blocks;
  for (int i = 0; i < 16384; ++i) {
    blocks.push_back(regionAllocate(512));
    ASSERT_TRUE(regionOwns(blocks.back())) << "block " << i;
  }
  for (void* block : blocks) regionFree(block);
#endif
}

TEST(RegionHeapTest, TheReservedRangeIsSixteenGibibytesOnA64BitSystem) {
  // On a 32-bit system an eighth of the address space, which leaves the
  // rest to malloc, the stacks and the libraries, and which a MIPS o32
  // process (2 GiB) can spare.
  struct Row {
    std::size_t pointerBytes;
    std::uint64_t reserve;
  };
  const Row rows[] = {
      {.pointerBytes = 8, .reserve = std::uint64_t{16} << 30},
      {.pointerBytes = 4, .reserve = std::uint64_t{512} << 20},
  };
  ASSERT_TRUE(regionOwns(firstBlock));
  // The first block begins the range.
  char* base = static_cast<char*>(firstBlock);
  for (const Row& row : rows) {
    if (row.pointerBytes != sizeof(void*)) continue;
    const auto reserve = static_cast<std::size_t>(row.reserve);
    EXPECT_TRUE(regionOwns(base));
    EXPECT_FALSE(regionOwns(base - 1));
    EXPECT_TRUE(regionOwns(base + (reserve - 1)));
    EXPECT_FALSE(regionOwns(base + reserve));
#ifdef __linux__
    // Where the system shows the mappings (an emulator may not), the last
    // byte is mapped too.
    if (!pageFlags(firstBlock).empty()) {
      EXPECT_FALSE(pageFlags(base + (reserve - 1)).empty());
    }
#endif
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
