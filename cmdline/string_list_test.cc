#include "cmdline/string_list.h"

#include <gtest/gtest.h>

#include <string>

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
  list.clear();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(list.item(0), nullptr);
}

TEST(StringListTest, GrowsSixteenSlotsAtATimeKeepingEarlierStrings) {
  StringList list;
  for (int i = 0; i < 16; ++i) list.add(std::to_string(i));
  EXPECT_EQ(list.capacity(), 16u);
  const char* first = list.item(0);
  list.add("16");
  EXPECT_EQ(list.capacity(), 32u);
  EXPECT_EQ(list.item(0), first);
  for (int i = 0; i <= 16; ++i) EXPECT_EQ(list.item(i), std::to_string(i));
}

TEST(StringListTest, HoldsMoreItemsThanASixteenBitCount) {
  StringList list;
  const int total = 40000;
  for (int i = 0; i < total; ++i) list.add("item" + std::to_string(i));
  ASSERT_EQ(list.count(), static_cast<std::size_t>(total));
  EXPECT_STREQ(list.item(32767), "item32767");
  EXPECT_STREQ(list.item(32768), "item32768");
  EXPECT_STREQ(list.item(total - 1), "item39999");
  EXPECT_EQ(list.item(total), nullptr);
}

}  // namespace
}  // namespace bruntel
