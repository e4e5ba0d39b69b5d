// A fresh tree's batches, which it takes in without nodes and builds into
// them when first read, against a plain model.
#include "index/collected_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "index/index_tree.h"
#include "testing/alloc_fail.h"
#include "testing/tree_check.h"

namespace bruntel {
namespace {

// A phrase as offered: none for an entry without one.
using Phrase = std::optional<std::string>;
using Contents = std::vector<std::pair<Phrase, std::string>>;

Contents contentsOf(const IndexTree& tree) {
  Contents contents;
  tree.forEachEntry([&](const IndexEntry& entry) {
    contents.emplace_back(entry.text ? Phrase(entry.text.get()) : Phrase(),
                          entry.context);
  });
  return contents;
}

std::vector<std::string> contextsOf(const IndexTree& tree) {
  std::vector<std::string> contexts;
  tree.forEachContext(
      [&](const char* context) { contexts.emplace_back(context); });
  return contexts;
}

// Appends an entry named `context`; one without a phrase is named too, so
// that what becomes of its name shows.
void addEntry(std::vector<IndexEntry>& entries, const Phrase& phrase,
              const std::string& context) {
  if (phrase) {
    entries.emplace_back(*phrase, context);
    return;
  }
  IndexEntry& entry = entries.emplace_back();
  std::memcpy(entry.context, context.data(),
              std::min(context.size(), IndexEntry::kContextLength));
}

// `count` distinct phrases in a random order, of bytes of every value but
// NUL: many share their first bytes, up to 31 of them, and differ after,
// and short ones from a small alphabet are often the start of others.
std::vector<std::string> distinctPhrases(std::size_t count,
                                         std::mt19937& random) {
  const std::string stem = "a stem of thirty-two bytes, all ";
  const char small[] = {'a', 'b', ' ', '\x7f', '\x80', '\xff'};
  std::unordered_set<std::string> seen;
  std::vector<std::string> phrases;
  while (phrases.size() < count) {
    std::string phrase = stem.substr(0, random() % 2 ? 0 : random() % 32);
    for (std::size_t n = random() % 7; n > 0; --n) {
      phrase += random() % 2 != 0 ? small[random() % std::size(small)]
                                  : static_cast<char>(1 + random() % 255);
    }
    if (seen.insert(phrase).second) phrases.push_back(std::move(phrase));
  }
  return phrases;
}

// Names that change every entry or few, some the full 32 characters.
std::vector<std::string> contextNames(std::size_t count, std::mt19937& random) {
  std::vector<std::string> names;
  std::string name;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == 0 || random() % 3 == 0) {
      name = "topic " + std::to_string(i);
      if (random() % 4 == 0) name.resize(IndexEntry::kContextLength, '#');
    }
    names.push_back(name);
  }
  return names;
}

// The fewest levels that hold `count` entries, nodes of 6 entries and 7
// children.
int leastHeight(std::size_t count) {
  int height = 0;
  for (std::size_t most = 0; most < count; most = most * 7 + 6) ++height;
  return height;
}

TEST(CollectedEntriesTest,
     PhrasesMadeToCollideUnderOneKeyProbeLittleUnderAnother) {
  // Phrases whose hashes under a known key begin with the same 11 bits,
  // found by trying numbered phrases, as someone who knew the key could:
  // in the table of 2^11 slots that a first batch of 1,000 gets, each
  // would look for its slot where all before it did, and probe past them.
  const HashKey known{.low = 0x0123456789abcdefu, .high = 0xfedcba9876543210u};
  std::vector<std::string> planted;
  for (std::uint64_t n = 0; planted.size() < 1000; ++n) {
    const std::string phrase = "collide " + std::to_string(n);
    if (phraseHash(known, phrase.data(), phrase.size()) >> 53 == 0)
      planted.push_back(phrase);
  }
  auto probesPerPhrase = [&planted](const HashKey& key) {
    CollectedEntries collection(key);
    std::vector<IndexEntry> batch;
    for (const std::string& phrase : planted) batch.emplace_back(phrase, "c");
    EXPECT_EQ(collection.add(batch), nullptr);
    return static_cast<double>(collection.probes()) /
           static_cast<double>(planted.size());
  };
  // The planted phrases do collide under the key they were made for.
  EXPECT_GT(probesPerPhrase(known), 100);
  // Under any other, as under the run's own, they spread.
  EXPECT_LT(probesPerPhrase({.low = 1, .high = 2}), 3);
  EXPECT_LT(probesPerPhrase(HashKey::fresh()), 3);
}

TEST(CollectedEntriesTest, BuiltTreeKeepsEveryRuleAndTheModelsOrderAtAnySize) {
  // Every size of one to three levels and the first few of four, samples
  // of four and every size about the edge to five; and two large trees of
  // six and seven levels, whose records and names fill many chunks.
  std::vector<std::size_t> sizes;
  for (std::size_t n = 1; n <= 420; ++n) sizes.push_back(n);
  for (std::size_t n = 421; n < 2380; n += 53) sizes.push_back(n);
  for (std::size_t n = 2395; n <= 2405; ++n) sizes.push_back(n);
  sizes.insert(sizes.end(), {20000, 120000});
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::mt19937 random(static_cast<unsigned>(size));
    const std::vector<std::string> phrases = distinctPhrases(size, random);
    const std::vector<std::string> names = contextNames(size, random);
    IndexTree tree;
    for (std::size_t at = 0; at < size;) {
      // Batches of a few entries to a third of them, an empty one now and
      // then.
      const std::size_t length = std::min(size - at, random() % (size / 3 + 2));
      std::vector<IndexEntry> batch;
      batch.reserve(length);
      for (std::size_t i = at; i < at + length; ++i)
        batch.emplace_back(phrases[i], names[i]);
      ASSERT_EQ(tree.insertEntries(batch), nullptr);
      for (const IndexEntry& entry : batch) ASSERT_EQ(entry.text, nullptr);
      at += length;
    }
    for (const std::string& phrase : phrases)
      ASSERT_TRUE(tree.contains(IndexEntry(phrase, ""))) << phrase;

    Contents model;
    for (std::size_t i = 0; i < size; ++i)
      model.emplace_back(phrases[i], names[i]);
    std::sort(model.begin(), model.end());
    std::vector<std::string> modelNames;
    for (const auto& [phrase, name] : model) modelNames.push_back(name);
    ASSERT_EQ(test::checkTree(tree), "");
    EXPECT_EQ(test::treeHeight(tree), leastHeight(size));
    ASSERT_EQ(contentsOf(tree), model);
    ASSERT_EQ(contextsOf(tree), modelNames);
  }
}

// Offers `phrases` to `tree` as one batch and to `twin`, which holds what
// `tree` holds, one by one, with names that tell each offer apart. Both
// must take the entries up to the same refusal; `tree`'s entries before it
// are left without their phrases and the refused one and those after it
// untouched. Returns how many went in.
std::size_t offerToBoth(IndexTree& tree, IndexTree& twin,
                        const std::vector<Phrase>& phrases,
                        const std::string& name) {
  // Room for all at once: an entry without a phrase, moved, loses its name.
  std::vector<IndexEntry> entries;
  entries.reserve(phrases.size());
  for (std::size_t i = 0; i < phrases.size(); ++i)
    addEntry(entries, phrases[i], name + "." + std::to_string(i));
  std::size_t added = 0;
  while (added < entries.size() && twin.insertEntry(entries[added])) ++added;
  const IndexEntry* refused = tree.insertEntries(entries);
  EXPECT_EQ(refused, added < entries.size() ? &entries[added] : nullptr);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    if (i < added) {
      EXPECT_EQ(entries[i].text, nullptr);
      continue;
    }
    const char* text = entries[i].text.get();
    EXPECT_EQ(text ? Phrase(text) : Phrase(), phrases[i]);
    EXPECT_EQ(entries[i].context, name + "." + std::to_string(i));
  }
  return added;
}

void expectSameContains(const IndexTree& tree, const IndexTree& twin,
                        const std::vector<Phrase>& keys) {
  for (const Phrase& key : keys) {
    SCOPED_TRACE(key ? "\"" + *key + "\"" : "no phrase");
    const IndexEntry entry = key ? IndexEntry(*key, "") : IndexEntry();
    EXPECT_EQ(tree.contains(entry), twin.contains(entry));
  }
}

void expectSameContents(const IndexTree& tree, const IndexTree& twin) {
  EXPECT_EQ(test::checkTree(tree, twin.contains(IndexEntry())), "");
  EXPECT_EQ(contentsOf(tree), contentsOf(twin));
  EXPECT_EQ(contextsOf(tree), contextsOf(twin));
}

TEST(CollectedEntriesTest, RefusesWhatInsertingOneByOneRefuses) {
  struct Row {
    const char* name;
    std::vector<std::vector<Phrase>> batches;
    // What each batch takes in before its refusal.
    std::vector<std::size_t> added;
  };
  const Phrase none;
  const std::string long16 = "0123456789abcdef";
  const std::string long40 = long16 + long16 + "01234567";
  std::vector<Row> rows = {
      {"a repeat within one batch", {{"m", "b", "m", "a"}}, {2}},
      {"a repeat of an earlier batch", {{"b", "a"}, {"c", "a", "d"}}, {2, 1}},
      {"the first entry refused", {{"a", "b"}, {"b", "c"}}, {2, 0}},
      {"empty batches first, between and last",
       {{}, {"a"}, {}, {"b"}, {}},
       {0, 1, 0, 1, 0}},
      {"only an empty batch", {{}}, {0}},
      {"the empty phrase, and again", {{"a", "", "b"}, {"c", ""}}, {3, 1}},
      {"no phrase sorts before the empty one, and is taken once",
       {{"a", none, "", "\x01"}, {"b", none}},
       {4, 1}},
      {"no phrase twice in one batch", {{none, "a", none}}, {2}},
      {"no phrase alone", {{none}}, {1}},
      {"eight bytes alike, then apart",
       {{"abcdefgh1", "abcdefgh0", "abcdefgh", "abcdefgh\xff", "abcdefgh10",
         "abcdefgi", "abcdefg", "abcdefgh\x01"},
        {"abcdefgh1"}},
       {8, 0}},
      {"sixteen and more bytes alike, then apart",
       {{long16 + "b", long16, long16 + "a", long40 + "z", long40 + "y", long40,
         long40 + "y1", long16.substr(0, 15), long16 + "\x80",
         long40.substr(0, 24), long40.substr(0, 24) + "x",
         long16.substr(0, 15) + "Ya", long16.substr(0, 15) + "Xb",
         long40.substr(0, 23) + "Ya", long40.substr(0, 23) + "Xb"},
        {long40 + "y1", long16}},
       {15, 0}},
      {"a repeat alike in its first 40 bytes",
       {{long40 + "a", long40 + "b", long40 + "a", long40 + "c"}},
       {2}},
      {"bytes above 127 after ASCII",
       {{"\x80", "z", "\xff", "\x7f", "a\xe9", "a~", "\xc3\xa9", "\x01"},
        {"\xe9", "\xff"}},
       {8, 1}},
      {"prefixes of others",
       {{"abc", "ab", "abcd", "a", "abcdefghij", "abcdefghi", "abcdefgh",
         "abcdefg"},
        {"abcdefghijk", "ab"}},
       {8, 1}},
  };
  // Enough for a tree of several levels, with a repeat late in a batch.
  std::mt19937 random(11);
  std::vector<Phrase> many;
  for (const std::string& p : distinctPhrases(400, random)) many.push_back(p);
  std::vector<Phrase> moreWithRepeat(many.begin() + 300, many.end());
  moreWithRepeat.insert(moreWithRepeat.begin() + 90, many[7]);
  rows.push_back(
      {"hundreds, and a repeat late in the last batch",
       {std::vector<Phrase>(many.begin(), many.begin() + 300), moreWithRepeat},
       {300, 90}});

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(row.batches.size(), row.added.size());
    IndexTree tree;
    IndexTree twin;
    std::vector<Phrase> offered = {"absent", none, ""};
    for (std::size_t b = 0; b < row.batches.size(); ++b) {
      SCOPED_TRACE(b);
      EXPECT_EQ(
          offerToBoth(tree, twin, row.batches[b], "b" + std::to_string(b)),
          row.added[b]);
      offered.insert(offered.end(), row.batches[b].begin(),
                     row.batches[b].end());
      // Answered by what the tree took in, before it has nodes.
      expectSameContains(tree, twin, offered);
    }
    expectSameContents(tree, twin);
    expectSameContains(tree, twin, offered);

    // Read: further batches and single entries, which take the tree's own
    // path once it has nodes.
    std::vector<Phrase> later = {"later", "\xfe later"};
    later.insert(later.end(), offered.begin(), offered.end());
    offerToBoth(tree, twin, later, "later");
    for (const Phrase& phrase : later) {
      std::vector<IndexEntry> entries;
      addEntry(entries, phrase, "single");
      EXPECT_EQ(tree.insertEntry(entries[0]), twin.insertEntry(entries[0]));
    }
    expectSameContents(tree, twin);
    expectSameContains(tree, twin, later);
  }
}

// Each entry `tree` holds is one offered, whole, and no longer in the batch
// that offered it; those still there are as offered, but for repeats
// named "again".
void expectOnlyWholeOffered(const IndexTree& tree,
                            const std::vector<std::vector<IndexEntry>>& batches,
                            const std::map<std::string, std::string>& offered) {
  std::set<std::string> held;
  for (const auto& [phrase, name] : contentsOf(tree)) {
    auto at = offered.find(*phrase);
    ASSERT_NE(at, offered.end()) << *phrase;
    EXPECT_EQ(name, at->second) << *phrase;
    held.insert(*phrase);
  }
  for (const std::vector<IndexEntry>& batch : batches) {
    for (const IndexEntry& entry : batch) {
      if (!entry.text || entry.context == std::string("again")) continue;
      auto at = offered.find(entry.text.get());
      ASSERT_NE(at, offered.end()) << entry.text.get();
      EXPECT_EQ(entry.context, at->second);
      EXPECT_EQ(held.count(at->first), 0u) << at->first;
    }
  }
}

TEST(CollectedEntriesTest, RunningOutOfMemoryKeepsWholeEntriesAndLeaksNothing) {
  // Batches that grow the hash, refuse a repeat as the first entry and one
  // midway, and a build of over a hundred nodes.
  std::mt19937 random(3);
  const std::vector<std::string> phrases = distinctPhrases(650, random);
  const std::vector<std::string> names = contextNames(650, random);
  struct Batch {
    std::size_t from, to;                 // of `phrases`
    std::optional<std::size_t> repeatAt;  // where a repeat of phrases[10] goes
  };
  const Batch batches[] = {{.from = 0, .to = 260, .repeatAt = {}},
                           {.from = 0, .to = 0, .repeatAt = 0},
                           {.from = 260, .to = 470, .repeatAt = 120},
                           {.from = 470, .to = 650, .repeatAt = {}}};
  std::map<std::string, std::string> offered;
  Contents whole;  // all but those after the midway refusal
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    offered[phrases[i]] = names[i];
    if (i < 260 + 120 || i >= 470) whole.emplace_back(phrases[i], names[i]);
  }
  std::sort(whole.begin(), whole.end());

  std::optional<IndexTree> tree;
  std::vector<std::vector<IndexEntry>> entries;
  std::size_t injected = test::sweepKeepingWhatIsWhole(
      [&] {
        tree.emplace();
        entries.clear();
        for (const Batch& batch : batches) {
          std::vector<IndexEntry>& some = entries.emplace_back();
          for (std::size_t i = batch.from; i < batch.to; ++i)
            some.emplace_back(phrases[i], names[i]);
          if (batch.repeatAt) {
            some.emplace(
                some.begin() + static_cast<std::ptrdiff_t>(*batch.repeatAt),
                phrases[10], "again");
          }
        }
      },
      [&] {
        for (std::size_t b = 0; b < entries.size(); ++b) {
          const IndexEntry* refused = tree->insertEntries(entries[b]);
          EXPECT_EQ(refused, batches[b].repeatAt
                                 ? &entries[b][*batches[b].repeatAt]
                                 : nullptr);
        }
        tree->complete();
      },
      [&](bool triggered) {
        EXPECT_EQ(test::checkTree(*tree), "");
        if (triggered) {
          expectOnlyWholeOffered(*tree, entries, offered);
          // The tree goes on as an ordinary one.
          EXPECT_TRUE(tree->insertEntry(IndexEntry("\x01 after", "A")));
          EXPECT_EQ(test::checkTree(*tree), "");
        } else {
          EXPECT_EQ(contentsOf(*tree), whole);
        }
      },
      [&] {
        tree.reset();
        entries = std::vector<std::vector<IndexEntry>>();
      });
  RecordProperty("failed_allocations", static_cast<int>(injected));
  // The build's nodes among them.
  EXPECT_GT(injected, 100u);
}

}  // namespace
}  // namespace bruntel
