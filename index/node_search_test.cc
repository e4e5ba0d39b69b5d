#include "index/node_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "index/index_tree.h"

namespace bruntel {
namespace {

// Phrase number n; the tree holds the even ones, so odd ones fall between.
std::string phrase(int n) {
  std::string digits = std::to_string(n);
  return "key " + std::string(4 - digits.size(), '0') + digits;
}

TEST(NodeSearchTest, SearchAfterAKeyFindsWhatTheSearchFromTheRootFinds) {
  // Keys taken in order of phrase: each search starts at the node where an
  // earlier key's search ended, present or not, or at any node above it.
  constexpr int kTotal = 400;  // four levels
  std::vector<int> order;
  for (int i = 1; i <= kTotal; ++i) order.push_back(2 * i);
  std::shuffle(order.begin(), order.end(), std::mt19937(17));
  IndexTree tree;
  for (int n : order) ASSERT_TRUE(tree.insertEntry(IndexEntry(phrase(n), "")));
  std::vector<IndexEntry> keys;
  keys.emplace_back("", "");
  for (int n = 0; n <= 2 * kTotal + 1; ++n) keys.emplace_back(phrase(n), "");
  keys.emplace_back("zzz", "");

  constexpr std::size_t kReach = 40;  // later keys tried from each start
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (IndexNode* start = findEntry(tree, keys[i]).node; start != nullptr;
         start = start->parent) {
      for (std::size_t j = i + 1; j < std::min(keys.size(), i + kReach); ++j) {
        FindResult expected = findEntry(tree, keys[j]);
        FindResult found = findEntryAfter(*start, keys[j]);
        EXPECT_EQ(found.present, expected.present) << keys[j].text.get();
        EXPECT_EQ(found.node, expected.node) << keys[j].text.get();
        EXPECT_EQ(found.position, expected.position) << keys[j].text.get();
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace bruntel
