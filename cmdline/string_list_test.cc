#include "cmdline/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace bruntel
