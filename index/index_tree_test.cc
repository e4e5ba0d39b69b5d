#include "index/index_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index/index_node.h"
#include "testing/alloc_fail.h"
#include "testing/tree_check.h"

namespace bruntel {
namespace {

using test::entriesOf;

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

// `count` numbered phrases ascending, descending and shuffled.
std::vector<std::vector<std::string>> threeOrders(int count, unsigned seed) {
  std::vector<std::string> sorted = numbered(count);
  std::vector<std::string> descending(sorted.rbegin(), sorted.rend());
  std::vector<std::string> shuffled = sorted;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
  return {sorted, descending, shuffled};
}

// A tree of `phrases`, inserted one by one, so that it has nodes from its
// first entry on.
void fillOneByOne(IndexTree& tree, const std::vector<std::string>& phrases,
                  const std::string& context) {
  for (const std::string& p : phrases)
    ASSERT_TRUE(tree.insertEntry(IndexEntry(p, context)));
}

TEST(IndexTreeTest, FirstInsertCreatesRootLeaf) {
  IndexTree tree;
  EXPECT_EQ(tree.rootNode(), nullptr);
  EXPECT_FALSE(tree.contains(IndexEntry("only", "")));
  ASSERT_TRUE(tree.insertEntry(IndexEntry("only", "C")));
  const IndexNode* root = tree.rootNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->count, 1);
  EXPECT_TRUE(root->isLeaf());
  EXPECT_STREQ(root->entries[0].text.get(), "only");
  EXPECT_TRUE(tree.contains(IndexEntry("only", "")));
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

TEST(IndexTreeTest, SplitKeepsTheThreeSmallestAndMovesTheMedianUpFromAnySlot) {
  // A full leaf "b d f h j l" takes one more phrase before each, or after
  // the last: the seven halve the same way whichever slot the new one had.
  const char* const added[] = {"a", "c", "e", "g", "i", "k", "m"};
  for (const char* key : added) {
    SCOPED_TRACE(key);
    IndexTree tree;
    for (const char* p : {"b", "d", "f", "h", "j", "l"})
      ASSERT_TRUE(tree.insertEntry(IndexEntry(p, p)));
    ASSERT_TRUE(tree.insertEntry(IndexEntry(key, key)));

    std::vector<std::string> all = {"b", "d", "f", "h", "j", "l", key};
    std::sort(all.begin(), all.end());
    const IndexNode* root = tree.rootNode();
    ASSERT_EQ(root->count, 1);
    EXPECT_EQ(root->entries[0].text.get(), all[3]);
    EXPECT_EQ(root->entries[0].context, all[3]);
    for (std::size_t half = 0; half < 2; ++half) {
      const IndexNode* leaf = root->children[half].get();
      ASSERT_NE(leaf, nullptr);
      ASSERT_EQ(leaf->count, 3);
      EXPECT_EQ(leaf->parent, root);
      for (std::size_t i = 0; i < 3; ++i) {
        const std::string& want = all[half * 4 + i];
        EXPECT_EQ(leaf->entries[i].text.get(), want);
        EXPECT_EQ(leaf->entries[i].context, want);
      }
    }
    checkTree(tree);
  }
}

TEST(IndexTreeTest, SearchGivesTheLeafAndSlotWhereAnAbsentKeyBelongs) {
  // The search on nodes alone, as the tree holds them: ten numbered
  // phrases, whose root splits, with every other one missing.
  std::unique_ptr<IndexNode> root;
  EXPECT_EQ(findEntry(root.get(), IndexEntry("x", "")).node, nullptr);
  const std::vector<std::string> phrases = numbered(20);
  for (std::size_t i = 0; i < phrases.size(); i += 2) {
    IndexEntry carry(phrases[i], "");
    insertAt(root, carry, findEntry(root.get(), carry));
  }
  ASSERT_EQ(test::checkNodes(root.get()), "");
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    SCOPED_TRACE(phrases[i]);
    const FindResult found = findEntry(root.get(), IndexEntry(phrases[i], ""));
    ASSERT_NE(found.node, nullptr);
    EXPECT_EQ(found.present, i % 2 == 0);
    const IndexEntry* begin = found.node->entries;
    const IndexEntry* end = begin + found.node->count;
    if (found.present) {
      EXPECT_EQ(begin[found.position].text.get(), phrases[i]);
      continue;
    }
    // A leaf, and the slot between the phrases it falls between.
    EXPECT_TRUE(found.node->isLeaf());
    const IndexEntry key(phrases[i], "");
    EXPECT_EQ(std::lower_bound(begin, end, key, sortsBefore) - begin,
              found.position);
  }
}

TEST(IndexTreeTest, DuplicateIsRefusedWhateverTheContextAndTreeUnchanged) {
  IndexTree tree;
  std::vector<std::string> phrases = numbered(50);
  fillOneByOne(tree, phrases, "FIRST");
  const test::Entries before = entriesOf(tree);
  IndexEntry again("phrase 00017", "OTHER");
  EXPECT_FALSE(tree.insertEntry(again));
  EXPECT_FALSE(tree.insertEntry(IndexEntry("phrase 00017", "FIRST")));
  EXPECT_STREQ(again.text.get(), "phrase 00017");  // the caller keeps its key
  EXPECT_EQ(entriesOf(tree), before);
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
  for (const std::vector<std::string>& order : threeOrders(3000, 20261222)) {
    IndexTree tree;
    std::set<std::string> model;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::string& phrase = order[i];
      ASSERT_TRUE(tree.insertEntry(IndexEntry(phrase, "C")));
      model.insert(phrase);
      // A full walk after each insertion of the first few hundred, then
      // every so often, keeps the test quick while covering every shape.
      if (i < 300 || i % 97 == 0) {
        checkTree(tree);
        if (::testing::Test::HasFailure()) return;
      }
      // Re-inserting any earlier phrase must be refused.
      ASSERT_FALSE(tree.insertEntry(IndexEntry(order[i / 2], "D")));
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
  // The path of a phrase above all others is the last link of each node.
  auto fullPathHeight = [&tree] {
    int height = 0;
    for (const IndexNode* n = tree.rootNode(); n != nullptr;
         n = n->children[n->count].get()) {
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

// Inserts `batch` into `tree` with insertEntries, and into `twin`, which
// holds the same entries, one by one; both must end alike.
void expectSameAsOneByOne(IndexTree& tree, IndexTree& twin,
                          const std::vector<std::string>& batch,
                          std::size_t expectedAdded) {
  std::vector<IndexEntry> entries;
  for (std::size_t i = 0; i < batch.size(); ++i)
    entries.emplace_back(batch[i], "b" + std::to_string(i));
  std::size_t oneByOne = 0;
  while (oneByOne < batch.size() &&
         twin.insertEntry(
             IndexEntry(batch[oneByOne], "b" + std::to_string(oneByOne)))) {
    ++oneByOne;
  }
  ASSERT_EQ(oneByOne, expectedAdded);
  const IndexEntry* refused = tree.insertEntries(entries);
  if (expectedAdded < entries.size()) {
    EXPECT_EQ(refused, &entries[expectedAdded]);
  } else {
    EXPECT_EQ(refused, nullptr);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    if (i < expectedAdded) {
      EXPECT_EQ(entries[i].text, nullptr);  // handed over to the tree
      EXPECT_EQ(entries[i].length, 0u);
    } else {
      ASSERT_NE(entries[i].text, nullptr);  // left as it was
      EXPECT_EQ(entries[i].phrase(), batch[i]);
    }
  }
  EXPECT_EQ(entriesOf(tree), entriesOf(twin));
  checkTree(tree);
}

TEST(IndexTreeTest, InsertEntriesAddsWhatInsertingOneByOneAddsUpToARefusal) {
  struct Row {
    const char* name;
    std::vector<std::string> batch;
    std::size_t added;
  };
  const Row rows[] = {
      {"all new, any order", {"b", "phrase 00003x", "a", "c"}, 4},
      {"empty batch", {}, 0},
      {"present in the tree", {"x", "phrase 00003", "a"}, 1},
      {"equal in the batch: the later refused", {"m", "b", "m", "a"}, 2},
      {"the later refusal sorts first", {"z", "q", "z", "a", "a"}, 2},
      {"a refusal in the tree before one in the batch",
       {"c", "phrase 00005", "b", "b"},
       1},
      {"a refusal in the batch before one in the tree",
       {"c", "c", "phrase 00005", "b"},
       1},
      {"first entry refused", {"phrase 00000", "a"}, 0},
  };
  // A tree with nodes, low and a few levels high, takes each entry in one
  // by one (a fresh tree's collection has tests of its own).
  for (int filled : {10, 400}) {
    std::vector<std::string> phrases = numbered(filled);
    std::shuffle(phrases.begin(), phrases.end(), std::mt19937(5));
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " / " + std::to_string(filled));
      IndexTree tree;
      IndexTree twin;
      fillOneByOne(tree, phrases, "T");
      fillOneByOne(twin, phrases, "T");
      expectSameAsOneByOne(tree, twin, row.batch, row.added);
    }
  }
}

TEST(IndexTreeTest, RunningOutOfMemoryInABatchLeavesWholeInsertionsOnly) {
  // A tree with nodes, and a batch that crowds into a few of its leaves,
  // so that it splits many nodes, one insertion after another.
  const std::vector<std::string> phrases = numbered(1000);
  std::vector<std::string> batch;
  for (int i = 0; i < 300; ++i)
    batch.push_back("phrase 00500 " + std::to_string(i * 7919 % 300));
  std::set<std::string> allowed(phrases.begin(), phrases.end());
  allowed.insert(batch.begin(), batch.end());

  std::optional<IndexTree> tree;
  std::vector<IndexEntry> entries;
  entries.reserve(batch.size());
  std::size_t injected = test::sweepKeepingWhatIsWhole(
      [&] {
        tree.emplace();
        fillOneByOne(*tree, phrases, "T");
        entries.clear();
        for (const std::string& p : batch) entries.emplace_back(p, "B");
      },
      [&] { EXPECT_EQ(tree->insertEntries(entries), nullptr); },
      [&](bool) {
        checkTree(*tree);
        const std::vector<std::string> held = phrasesOf(*tree);
        EXPECT_GE(held.size(), phrases.size());
        for (const std::string& p : held) EXPECT_EQ(allowed.count(p), 1u) << p;
        // Each entry is in the tree or, the one that met the failure and
        // those after it, still holds its phrase.
        const auto kept = std::count_if(
            entries.begin(), entries.end(),
            [](const IndexEntry& e) { return e.text != nullptr; });
        EXPECT_EQ(held.size() - phrases.size() + static_cast<std::size_t>(kept),
                  batch.size());
      },
      [&] {
        tree.reset();
        entries.clear();
      });
  RecordProperty("failed_allocations", static_cast<int>(injected));
  EXPECT_GT(injected, 50u);
}

}  // namespace
}  // namespace bruntel
