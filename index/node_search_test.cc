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

void collectNodes(IndexNode& node, std::vector<IndexNode*>& nodes) {
  nodes.push_back(&node);
  for (int i = 0; i <= node.count; ++i) {
    if (node.children[i]) collectNodes(*node.children[i], nodes);
  }
}

TEST(NodeSearchTest, SearchFromAnyNodeFindsWhatTheSearchFromTheRootFinds) {
  struct Row {
    const char* name;
    std::size_t before;  // entries present when the starts are taken
    std::size_t after;   // entries inserted afterwards, splitting nodes
  };
  const Row rows[] = {
      {.name = "root leaf", .before = 5, .after = 0},
      {.name = "two levels", .before = 30, .after = 0},
      {.name = "four levels", .before = 400, .after = 0},
      {.name = "stale starts in a growing tree", .before = 40, .after = 360},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int total = static_cast<int>(row.before + row.after);
    std::vector<int> order;
    for (int i = 1; i <= total; ++i) order.push_back(2 * i);
    std::shuffle(order.begin(), order.end(), std::mt19937(13));
    // Every present key, every gap between them, and both ends.
    std::vector<IndexEntry> keys;
    for (int n = 0; n <= 2 * total + 1; ++n) keys.emplace_back(phrase(n), "");
    keys.emplace_back("", "");
    keys.emplace_back("zzz", "");

    IndexTree tree;
    for (std::size_t i = 0; i < row.before; ++i)
      ASSERT_TRUE(tree.insertEntry(IndexEntry(phrase(order[i]), "")));
    std::vector<IndexNode*> staleStarts;
    for (const IndexEntry& key : keys)
      staleStarts.push_back(tree.findEntry(key).node);
    for (std::size_t i = row.before; i < order.size(); ++i)
      ASSERT_TRUE(tree.insertEntry(IndexEntry(phrase(order[i]), "")));

    IndexNode* root = tree.findEntry(keys[0]).node;
    while (root->parent != nullptr) root = root->parent;
    std::vector<IndexNode*> nodes;
    collectNodes(*root, nodes);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const IndexEntry& key = keys[k];
      IndexTree::FindResult expected = tree.findEntry(key);
      std::vector<IndexNode*> starts = nodes;
      starts.push_back(staleStarts[k]);
      for (IndexNode* start : starts) {
        IndexTree::FindResult found = findEntryFrom(*start, key);
        EXPECT_EQ(found.present, expected.present) << key.text.get();
        EXPECT_EQ(found.node, expected.node) << key.text.get();
        EXPECT_EQ(found.position, expected.position) << key.text.get();
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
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
    for (IndexNode* start = tree.findEntry(keys[i]).node; start != nullptr;
         start = start->parent) {
      for (std::size_t j = i + 1; j < std::min(keys.size(), i + kReach); ++j) {
        IndexTree::FindResult expected = tree.findEntry(keys[j]);
        IndexTree::FindResult found = findEntryAfter(*start, keys[j]);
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
