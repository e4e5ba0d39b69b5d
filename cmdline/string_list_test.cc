#include "cmdline/string_list.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "testing/alloc_fail.h"

namespace bruntel {
namespace {

TEST(StringListTest, KeepsOwnedCopiesInOrderAndIgnoresEmptyStrings) {
  StringList list;
  std::string text = "first";
  list.add(text);
  text[0] = 'X';
  list.add("");
  list.add("second");
  ASSERT_EQ(list.count(), 2u);
  EXPECT_STREQ(list.item(0), "first");
  EXPECT_STREQ(list.item(1), "second");
  EXPECT_EQ(list.item(-1), nullptr);
  EXPECT_EQ(list.item(2), nullptr);
}

TEST(StringListTest, GrowingKeepsEveryStringInPlace) {
  // The pointer array is replaced as it grows, past what a 16-bit count
  // could hold; the strings it points at must not move or change.
  StringList list;
  std::vector<const char*> handedOut;
  const int total = 40000;
  for (int i = 0; i < total; ++i) {
    list.add(std::to_string(i));
    handedOut.push_back(list.item(i));
  }
  ASSERT_EQ(list.count(), static_cast<std::size_t>(total));
  EXPECT_EQ(list.item(total), nullptr);
  for (int i = 0; i < total; ++i) {
    EXPECT_EQ(list.item(i), handedOut[static_cast<std::size_t>(i)]);
    EXPECT_EQ(list.item(i), std::to_string(i));
  }
}

TEST(StringListTest, ItsArrayGrowsByItsOwnSize) {
  // So that N items cost O(N): 10^5 items take their 10^5 copies and a few
  // dozen arrays at most, where growing by 16 slots would take 6,250. The
  // allocation after those fails, and must not be reached.
  constexpr std::size_t kItems = 100000;
  constexpr std::size_t kArrays = 40;
  StringList list;
  bool threw = false;
  test::failAllocation(kItems + kArrays + 1);
  try {
    for (std::size_t i = 0; i < kItems; ++i) list.add("x");
  } catch (const std::bad_alloc&) {
    threw = true;
  }
  const bool reached = test::allocationFailureTriggered();
  test::disarmAllocationFailure();
  EXPECT_FALSE(threw);
  EXPECT_FALSE(reached);
  EXPECT_EQ(list.count(), kItems);
}

}  // namespace
}  // namespace bruntel
