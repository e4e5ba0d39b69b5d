#include "index/index_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testing/alloc_fail.h"
#include "testing/tree_check.h"

namespace bruntel {
namespace {

std::vector<std::string> phrasesOf(const IndexTree& tree) {
  std::vector<std::string> phrases;
  tree.forEachEntry(
      [](const IndexEntry& entry, void* data) {
        static_cast<std::vector<std::string>*>(data)->push_back(
            entry.text.get());
      },
      &phrases);
  return phrases;
}

void checkTree(const IndexTree& tree) { EXPECT_EQ(test::checkTree(tree), ""); }

std::vector<std::string> numbered(int count) {
  std::vector<std::string> phrases;
  for (int i = 0; i < count; ++i) {
    std::string digits = std::to_string(i);
    phrases.push_back("phrase " + std::string(5 - digits.size(), '0') + digits);
  }
  return phrases;
}

TEST(IndexTreeTest, FirstInsertCreatesRootLeaf) {
  IndexTree tree;
  EXPECT_FALSE(tree.findEntry(IndexEntry("x", "")).present);
  EXPECT_EQ(tree.findEntry(IndexEntry("x", "")).node, nullptr);
  ASSERT_TRUE(tree.insertEntry(IndexEntry("only", "C")));
  ASSERT_NE(tree.rootNode(), nullptr);
  EXPECT_EQ(tree.rootNode()->count, 1);
  EXPECT_TRUE(tree.rootNode()->isLeaf());
  auto found = tree.findEntry(IndexEntry("only", ""));
  EXPECT_TRUE(found.present);
  EXPECT_EQ(found.node, tree.rootNode());
  EXPECT_EQ(found.position, 0);
}

TEST(IndexTreeTest, SeventhInsertSplitsRoot) {
  IndexTree tree;
  for (const char* p : {"g", "c", "e", "a", "f", "b"})
    ASSERT_TRUE(tree.insertEntry(IndexEntry(p, p)));
  EXPECT_EQ(tree.rootNode()->count, 6);
  EXPECT_TRUE(tree.rootNode()->isLeaf());
  ASSERT_TRUE(tree.insertEntry(IndexEntry("d", "d")));

  const IndexNode* root = tree.rootNode();
  ASSERT_EQ(root->count, 1);
  EXPECT_STREQ(root->entries[0].text.get(), "d");
  EXPECT_STREQ(root->entries[0].context, "d");
  ASSERT_NE(root->children[0], nullptr);
  ASSERT_NE(root->children[1], nullptr);
  EXPECT_EQ(root->children[0]->count, 3);
  EXPECT_EQ(root->children[1]->count, 3);
  EXPECT_STREQ(root->children[0]->entries[2].text.get(), "c");
  EXPECT_STREQ(root->children[1]->entries[0].text.get(), "e");
  checkTree(tree);
}

TEST(IndexTreeTest, AbsentKeyGivesLeafAndSlotWhereItBelongs) {
  IndexTree tree;
  for (const char* p : {"b", "d", "f"})
    ASSERT_TRUE(tree.insertEntry(IndexEntry(p, "")));
  struct Row {
    const char* key;
    bool present;
    int position;
  };
  const Row rows[] = {{"a", false, 0},
                      {"b", true, 0},
                      {"c", false, 1},
                      {"f", true, 2},
                      {"g", false, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    auto found = tree.findEntry(IndexEntry(row.key, ""));
    EXPECT_EQ(found.present, row.present);
    EXPECT_EQ(found.position, row.position);
  }
}

TEST(IndexTreeTest, DuplicateIsRefusedWhateverTheContextAndTreeUnchanged) {
  IndexTree tree;
  std::vector<std::string> phrases = numbered(50);
  for (const auto& p : phrases)
    ASSERT_TRUE(tree.insertEntry(IndexEntry(p, "FIRST")));
  IndexEntry again("phrase 00017", "OTHER");
  EXPECT_FALSE(tree.insertEntry(again));
  EXPECT_FALSE(tree.insertEntry(IndexEntry("phrase 00017", "FIRST")));
  EXPECT_STREQ(again.text.get(), "phrase 00017");  // the caller keeps its key
  EXPECT_EQ(phrasesOf(tree), phrases);
  auto found = tree.findEntry(again);
  ASSERT_TRUE(found.present);
  EXPECT_STREQ(found.node->entries[found.position].context, "FIRST");
}

TEST(IndexTreeTest, CaseVariantsAreDistinctPhrases) {
  IndexTree tree;
  for (const char* p :
       {"index", "Index", "INDEX", "apple pie", "apple", "Banana", "42nd"}) {
    ASSERT_TRUE(tree.insertEntry(IndexEntry(p, "")));
  }
  EXPECT_EQ(phrasesOf(tree),
            (std::vector<std::string>{"42nd", "Banana", "INDEX", "Index",
                                      "apple", "apple pie", "index"}));
}

TEST(IndexTreeTest, KeepsEveryInvariantAfterEachInsertionInAnyOrder) {
  const std::vector<std::string> sorted = numbered(3000);
  std::vector<std::string> descending(sorted.rbegin(), sorted.rend());
  std::vector<std::string> shuffled = sorted;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20261222));

  const std::vector<std::string>* orders[] = {&sorted, &descending, &shuffled};
  for (const std::vector<std::string>* order : orders) {
    IndexTree tree;
    std::set<std::string> model;
    for (std::size_t i = 0; i < order->size(); ++i) {
      const std::string& phrase = (*order)[i];
      ASSERT_TRUE(tree.insertEntry(IndexEntry(phrase, "C")));
      model.insert(phrase);
      // A full walk after each insertion of the first few hundred, then
      // every so often, keeps the test quick while covering every shape.
      if (i < 300 || i % 97 == 0) {
        checkTree(tree);
        if (::testing::Test::HasFailure()) return;
      }
      // Re-inserting any earlier phrase must be refused.
      ASSERT_FALSE(tree.insertEntry(IndexEntry((*order)[i / 2], "D")));
    }
    checkTree(tree);
    EXPECT_EQ(phrasesOf(tree),
              std::vector<std::string>(model.begin(), model.end()));
  }
}

TEST(IndexTreeTest, RunningOutOfMemoryLeavesTheTreeAsItWas) {
  // Grow the tree until inserting a phrase above all others must split a
  // leaf, every node above it and the root, then fail each allocation that
  // insertion makes in turn.
  IndexTree tree;
  const IndexEntry key("zzz", "C");
  auto fullPathHeight = [&tree, &key] {
    int height = 0;
    for (const IndexNode* n = tree.findEntry(key).node; n != nullptr;
         n = n->parent) {
      if (n->count != 6) return 0;
      ++height;
    }
    return height;
  };
  std::vector<std::string> phrases = numbered(5000);
  std::size_t used = 0;
  while (fullPathHeight() < 3) {
    ASSERT_LT(used, phrases.size());
    ASSERT_TRUE(tree.insertEntry(IndexEntry(phrases[used++], "C")));
  }
  const std::vector<std::string> before = phrasesOf(tree);
  bool added = false;
  std::size_t injected = test::sweepExpectingBadAlloc(
      [] {}, [&] { added = tree.insertEntry(key); },
      [&] {
        EXPECT_EQ(phrasesOf(tree), before);
        checkTree(tree);
      });
  RecordProperty("failed_allocations", static_cast<int>(injected));
  EXPECT_EQ(injected, 1u + 4u);  // the phrase copy, three splits and a root
  EXPECT_TRUE(added);
  checkTree(tree);
}

}  // namespace
}  // namespace bruntel
