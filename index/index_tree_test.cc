#include "index/index_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index/batch_insertion.h"
#include "index/index_node.h"
#include "index/node_insertion.h"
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

// `count` numbered phrases ascending, descending and shuffled.
std::vector<std::vector<std::string>> threeOrders(int count, unsigned seed) {
  std::vector<std::string> sorted = numbered(count);
  std::vector<std::string> descending(sorted.rbegin(), sorted.rend());
  std::vector<std::string> shuffled = sorted;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
  return {sorted, descending, shuffled};
}

TEST(IndexTreeTest, FirstInsertCreatesRootLeaf) {
  IndexTree tree;
  EXPECT_FALSE(findEntry(tree, IndexEntry("x", "")).present);
  EXPECT_EQ(findEntry(tree, IndexEntry("x", "")).node, nullptr);
  ASSERT_TRUE(tree.insertEntry(IndexEntry("only", "C")));
  ASSERT_NE(rootNode(tree), nullptr);
  EXPECT_EQ(rootNode(tree)->count, 1);
  EXPECT_TRUE(rootNode(tree)->isLeaf());
  auto found = findEntry(tree, IndexEntry("only", ""));
  EXPECT_TRUE(found.present);
  EXPECT_EQ(found.node, rootNode(tree));
  EXPECT_EQ(found.position, 0);
}

TEST(IndexTreeTest, SeventhInsertSplitsRoot) {
  IndexTree tree;
  for (const char* p : {"g", "c", "e", "a", "f", "b"})
    ASSERT_TRUE(tree.insertEntry(IndexEntry(p, p)));
  EXPECT_EQ(rootNode(tree)->count, 6);
  EXPECT_TRUE(rootNode(tree)->isLeaf());
  ASSERT_TRUE(tree.insertEntry(IndexEntry("d", "d")));

  const IndexNode* root = rootNode(tree);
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
    const IndexNode* root = rootNode(tree);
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
    auto found = findEntry(tree, IndexEntry(row.key, ""));
    EXPECT_EQ(found.present, row.present);
    EXPECT_EQ(found.position, row.position);
    EXPECT_EQ(tree.contains(IndexEntry(row.key, "")), row.present);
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
  auto found = findEntry(tree, again);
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
  for (const std::vector<std::string>& phrases : threeOrders(3000, 20261222)) {
    const std::vector<std::string>* order = &phrases;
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

TEST(IndexTreeTest, AnInsertionGivesTheNodeThatHoldsTheNewEntry) {
  // Ascending, descending and shuffled phrases split nodes with the new
  // entry in every slot: kept on the left, moved to the right, or going up
  // as the median, through one split or several.
  for (const std::vector<std::string>& order : threeOrders(2000, 7)) {
    IndexTree tree;
    for (const std::string& phrase : order) {
      IndexEntry entry(phrase, "C");
      const char* text = entry.text.get();
      const IndexNode* home = insertOwned(tree, entry, findEntry(tree, entry));
      ASSERT_NE(home, nullptr);
      const IndexEntry* begin = home->entries;
      EXPECT_NE(std::find_if(begin, begin + home->count,
                             [text](const IndexEntry& held) {
                               return held.text.get() == text;
                             }),
                begin + home->count)
          << phrase;
      if (::testing::Test::HasFailure()) return;
    }
    checkTree(tree);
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
    for (const IndexNode* n = findEntry(tree, key).node; n != nullptr;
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

using Contents = std::vector<std::pair<std::string, std::string>>;

Contents contentsOf(const IndexTree& tree) {
  Contents contents;
  tree.forEachEntry([&](const IndexEntry& e) {
    contents.emplace_back(e.text.get(), e.context);
  });
  return contents;
}

int heightOf(const IndexTree& tree) {
  int height = 0;
  for (const IndexNode* n = rootNode(tree); n; n = n->children[0].get())
    ++height;
  return height;
}

// Limits that send batches into a tree of a few hundred entries sorted, in
// small pieces and groups.
constexpr BatchLimits kSmallLimits{
    .sortedBatch = 16, .minGroupHeight = 3, .searchGroup = 5};

// Inserts `batch` into `tree` with `limits`, or with insertEntries when
// there are none, and into `twin`, which holds the same entries, one by
// one; both must end alike.
void expectSameAsOneByOne(IndexTree& tree, IndexTree& twin,
                          const std::vector<std::string>& batch,
                          std::size_t expectedAdded,
                          const std::optional<BatchLimits>& limits) {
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
  const IndexEntry* refused = limits ? insertBatch(tree, entries, *limits)
                                     : tree.insertEntries(entries);
  if (expectedAdded < entries.size()) {
    EXPECT_EQ(refused, &entries[expectedAdded]);
  } else {
    EXPECT_EQ(refused, nullptr);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    if (i < expectedAdded) {
      EXPECT_EQ(entries[i].text, nullptr);  // handed over to the tree
    } else {
      ASSERT_NE(entries[i].text, nullptr);  // left as it was
      EXPECT_EQ(entries[i].text.get(), batch[i]);
    }
  }
  EXPECT_EQ(contentsOf(tree), contentsOf(twin));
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
  // A low tree, in which each key's search starts where the one before it
  // ended, through the tree's own limits; and one high enough for small
  // limits to search in groups.
  struct Fill {
    int phrases;
    std::optional<BatchLimits> limits;
  };
  for (const Fill& fill : {Fill{10, {}}, Fill{400, kSmallLimits}}) {
    std::vector<std::string> phrases = numbered(fill.phrases);
    std::shuffle(phrases.begin(), phrases.end(), std::mt19937(5));
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " / " +
                   std::to_string(fill.phrases));
      IndexTree tree;
      IndexTree twin;
      for (const std::string& p : phrases) {
        ASSERT_TRUE(tree.insertEntry(IndexEntry(p, "T")));
        ASSERT_TRUE(twin.insertEntry(IndexEntry(p, "T")));
      }
      if (fill.limits) {
        ASSERT_GE(heightOf(tree), fill.limits->minGroupHeight);
      }
      expectSameAsOneByOne(tree, twin, row.batch, row.added, fill.limits);
    }
  }
}

TEST(IndexTreeTest, InsertEntriesMatchesOneByOneOnLargeBatches) {
  // Batches longer than one sort takes, with repeats planted at chosen
  // places: a repeat of a phrase in the tree, or of one earlier in the
  // batch. Positions are counted in sorted pieces.
  constexpr std::size_t kPiece = kSmallLimits.sortedBatch;
  struct Plant {
    std::size_t at;
    std::optional<std::size_t>
        of;  // an earlier batch position; else a tree phrase
  };
  struct Row {
    const char* name;
    std::size_t size;
    std::vector<Plant> plants;
    std::size_t added;
  };
  const Row rows[] = {
      {"no repeats", 4 * kPiece + 5, {}, 4 * kPiece + 5},
      {"a tree phrase late",
       3 * kPiece,
       {{.at = 3 * kPiece - 3, .of = {}}},
       3 * kPiece - 3},
      {"an early phrase again far on",
       3 * kPiece,
       {{.at = 2 * kPiece + 1, .of = 10}},
       2 * kPiece + 1},
      {"repeat across a sort's edge",
       kPiece + 1,
       {{.at = kPiece, .of = kPiece - 1}},
       kPiece},
      {"two repeats, the later-read sorts first",
       4 * kPiece,
       {{.at = 2 * kPiece + 3, .of = {}}, {.at = 3 * kPiece, .of = 5}},
       2 * kPiece + 3},
      {"one entry", 1, {}, 1},
      {"last of a few", 7, {{.at = 6, .of = 0}}, 6},
  };
  // The small limits, and the least that can be set: every piece and
  // every group of one entry, and a sorted path from the first entry on.
  const BatchLimits limitSets[] = {
      kSmallLimits,
      {.sortedBatch = 1, .minGroupHeight = 1, .searchGroup = 1},
      {.sortedBatch = kPiece, .minGroupHeight = 1, .searchGroup = kPiece}};
  for (const BatchLimits& limits : limitSets) {
    SCOPED_TRACE(limits.sortedBatch);
    std::mt19937 random(20261222);
    auto freshPhrase = [&random] {
      std::string p;
      for (int i = 0; i < 10; ++i) p += static_cast<char>('a' + random() % 26);
      return p;
    };
    IndexTree tree;
    IndexTree twin;
    std::vector<std::string> inTree;
    for (int i = 0; i < 2000; ++i) {
      inTree.push_back(freshPhrase());
      ASSERT_TRUE(tree.insertEntry(IndexEntry(inTree.back(), "T")));
      ASSERT_TRUE(twin.insertEntry(IndexEntry(inTree.back(), "T")));
    }
    ASSERT_GE(heightOf(tree), limits.minGroupHeight);
    const std::string largestInTree =
        *std::max_element(inTree.begin(), inTree.end());
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      std::vector<std::string> batch;
      for (std::size_t i = 0; i < row.size; ++i) batch.push_back(freshPhrase());
      // Position 5 sorts before every other phrase and a tree phrase after
      // them, so that a repeat of the one sorts before a repeat of the
      // other.
      if (row.size > 5) batch[5] = std::string("0") + row.name;
      for (const Plant& plant : row.plants)
        batch[plant.at] = plant.of ? batch[*plant.of] : largestInTree;
      expectSameAsOneByOne(tree, twin, batch, row.added, limits);
    }
  }
}

TEST(IndexTreeTest, PiecesOfTheTreesOwnSizeMatchOneByOne) {
  // Pieces of the default 2,048 keys and a shorter last one, whose sort
  // goes by first byte first: first bytes of every value but NUL, runs of
  // one first byte, phrases alike in their first eight bytes, and a repeat
  // read late of a phrase that sorts early.
  std::mt19937 random(7);
  std::vector<std::string> batch;
  for (int i = 0; i < 4000; ++i) {
    std::string p(1, static_cast<char>(1 + i % 255));
    if (i % 3 == 0) p = "shared prefix ";
    for (int n = 0; n < 5; ++n) p += static_cast<char>('a' + random() % 4);
    batch.push_back(p);
  }
  std::sort(batch.begin(), batch.end());
  batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
  std::shuffle(batch.begin(), batch.end(), random);
  ASSERT_GT(batch.size(), 2048u + 256u);
  const std::size_t repeatAt = batch.size() - 5;
  const std::string early = *std::min_element(batch.begin(), batch.end());
  std::vector<std::string> withRepeat = batch;
  withRepeat[repeatAt] = early;
  for (const std::vector<std::string>* rows : {&batch, &withRepeat}) {
    for (int inTree : {0, 500}) {
      SCOPED_TRACE(inTree);
      IndexTree tree;
      IndexTree twin;
      for (const std::string& p : numbered(inTree)) {
        ASSERT_TRUE(tree.insertEntry(IndexEntry(p, "T")));
        ASSERT_TRUE(twin.insertEntry(IndexEntry(p, "T")));
      }
      const std::size_t added = rows == &batch ? batch.size() : repeatAt;
      expectSameAsOneByOne(tree, twin, *rows, added, std::nullopt);
    }
  }
}

TEST(IndexTreeTest, RunningOutOfMemoryInABatchLeavesWholeInsertionsOnly) {
  // A tree of ascending phrases, and a batch that crowds into a few of its
  // leaves, so that it splits many nodes.
  const std::vector<std::string> phrases = numbered(1000);
  std::vector<std::string> batch;
  for (int i = 0; i < 300; ++i)
    batch.push_back("phrase 00500 " + std::to_string(i * 7919 % 300));
  std::set<std::string> allowed(phrases.begin(), phrases.end());
  allowed.insert(batch.begin(), batch.end());

  std::optional<IndexTree> tree;
  std::vector<IndexEntry> entries;
  entries.reserve(batch.size());
  std::size_t liveBefore = 0;
  bool threw = false;
  std::size_t injected = test::sweepAllocationFailures(
      [&] {
        liveBefore = test::liveAllocations();
        tree.emplace();
        for (const std::string& p : phrases)
          ASSERT_TRUE(tree->insertEntry(IndexEntry(p, "T")));
        ASSERT_GE(heightOf(*tree), kSmallLimits.minGroupHeight);
        entries.clear();
        for (const std::string& p : batch) entries.emplace_back(p, "B");
      },
      [&] {
        threw = false;
        try {
          EXPECT_EQ(insertBatch(*tree, entries, kSmallLimits), nullptr);
        } catch (const std::bad_alloc&) {
          threw = true;
        }
      },
      [&](bool triggered) {
        EXPECT_EQ(threw, triggered);
        checkTree(*tree);
        {
          std::vector<std::string> held = phrasesOf(*tree);
          EXPECT_GE(held.size(), phrases.size());
          for (const std::string& p : held)
            EXPECT_EQ(allowed.count(p), 1u) << p;
        }
        tree.reset();
        entries.clear();
        EXPECT_EQ(test::liveAllocations(), liveBefore);
      });
  RecordProperty("failed_allocations", static_cast<int>(injected));
  EXPECT_GT(injected, 50u);
}

}  // namespace
}  // namespace bruntel
