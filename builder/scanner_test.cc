/*
 * Feeds help-source text through a TextReader into the scanner and compares the index with the
 * expected pairs of phrase and context. Tables cover the line format and the refusal of repeats;
 * later tests plant repeats at the edges of small batches and make one allocation after another
 * fail. The rule behind those is that batching must not show: the outcome is as if each phrase had
 * entered the index when it was read.
 */
#include "builder/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/text_file.h"
#include "index/index_entry.h"
#include "index/index_tree.h"
#include "testing/alloc_fail.h"
#include "testing/memory_stream.h"

namespace bruntel {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Pairs come in the order the tree walks them and the tests compare whole lists, so phrase order
// is checked as well: "Mixed" stands before "lower", as capitals sort first.
Entries entriesOf(const IndexTree& tree) {
  Entries entries;
  tree.forEachEntry([&](const IndexEntry& e) {
    entries.emplace_back(e.text.get(), e.context);
  });
  return entries;
}

ScanOutcome scan(Scanner& scanner, const std::string& source, IndexTree& tree,
                 std::size_t pieceSize = 1 << 20) {
  TextReader reader(std::make_unique<test::MemorySource>(source, pieceSize));
  return scanner.scanSource(reader, tree);
}

// A new scanner gathers up to 4096 entries, so the short sources passed here reach the index in
// one batch.
ScanOutcome scan(const std::string& source, IndexTree& tree,
                 std::size_t pieceSize = 1 << 20) {
  Scanner scanner;
  return scan(scanner, source, tree, pieceSize);
}

TEST(ScannerTest, ReadsIndexLinesOfContextBlocks) {
  struct Row {
    const char* name;
    std::string source;
    Entries entries;
  };
  const std::string name40(40, 'n');
  const std::string longPhrase(300, 'p');
  // Each piece of 255 characters is judged as a line. ";INDEX " takes 7, so 248 of the 300 p's
  // make the phrase and the other 52 arrive as an ordinary line; run into the keyword, 249 still
  // fit (6 + 249 = 255). Keywords are compared by their own length alone, so ";INDEXES x" adds "ES
  // x". Texts holding a NUL carry an explicit length, as the string would otherwise stop at the
  // first one.
  const Row rows[] = {
      {"no blocks", "plain text\n;INDEX outside\n", {}},
      {"block without index lines", ";CONTEXT a\nbody\n;ENDCONTEXT\n", {}},
      {"keyword case ignored",
       ";context one\n;index lower\n;Index Mixed\n;INDEX upper\n;endcontext\n",
       {{"Mixed", "one"}, {"lower", "one"}, {"upper", "one"}}},
      {"longer keywords count",
       ";CONTEXTUAL x\n;INDEXES x\n;ENDCONTEXTS\n;INDEX after\n",
       {{"ES x", "UAL"}}},
      {"name holding the digits 0 and 9",
       ";CONTEXT a0z9\n;INDEX b\n",
       {{"b", "a0z9"}}},
      {"name of letters, digits and underscores",
       ";CONTEXT   help_topic2 = 17\n;INDEX a\n",
       {{"a", "help_topic2"}}},
      {"bare context gives the empty name",
       ";CONTEXT\n;INDEX a\n",
       {{"a", ""}}},
      {"name cut to 32",
       ";CONTEXT " + name40 + "\n;INDEX a\n",
       {{"a", name40.substr(0, 32)}}},
      {"leading blank makes an ordinary line",
       ";CONTEXT c\n ;INDEX no\n\t;INDEX no2\n",
       {}},
      {"index line outside any block",
       ";INDEX before\n;CONTEXT c\n;ENDCONTEXT\n;INDEX after\n",
       {}},
      {"second context inside a block is ignored",
       ";CONTEXT first\n;CONTEXT second\n;INDEX a\n;ENDCONTEXT\n;CONTEXT "
       "third\n;INDEX b\n",
       {{"a", "first"}, {"b", "third"}}},
      {"white space after the keyword is skipped, trailing kept",
       ";CONTEXT c\n;INDEX \t\v\f  spaced out  \n",
       {{"spaced out  ", "c"}}},
      {"empty phrase", ";CONTEXT c\n;INDEX\n", {{"", "c"}}},
      {"nul ends the line",
       std::string(";CONTEXT c\n;INDEX ab\0cd\n;IN\0DEX x\n", 30),
       {{"ab", "c"}}},
      {"nul in a name, after a keyword, in and after an end keyword",
       std::string(";CONTEXT na\0me\n;INDEX\0hidden\n;END\0CONTEXT\n"
                   ";INDEX b\0c\n;ENDCONTEXT\0junk\n;INDEX out\n",
                   81),
       {{"", "na"}, {"b", "na"}}},
      {"cr in odd places",
       "\r;CONTEXT c\r\r\n;IN\rDEX odd\r\n;INDEX two\r\r\n",
       {{"odd", "c"}, {"two", "c"}}},
      {"ctrl-z ends the source",
       ";CONTEXT c\n;INDEX a\n\x1a;INDEX b\n",
       {{"a", "c"}}},
      {"last line without line feed",
       ";CONTEXT c\n;INDEX last",
       {{"last", "c"}}},
      {"block left open at the end",
       ";CONTEXT open\n;INDEX a",
       {{"a", "open"}}},
      {"line of 255 then lf, then an index line",
       ";CONTEXT c\n" + std::string(255, 'x') + "\n;INDEX next\n",
       {{"next", "c"}}},
      {"long line is read in pieces of 255",
       ";CONTEXT c\n;INDEX " + longPhrase + "\n",
       {{longPhrase.substr(0, 248), "c"}}},
      {"a piece of a long line can be an index line",
       ";CONTEXT c\n" + std::string(255, 'x') + ";INDEX piece\n",
       {{"piece", "c"}}},
      {"phrase of 249 characters run into the keyword is whole",
       ";CONTEXT c\n;INDEX" + std::string(249, 'q') + "\n",
       {{std::string(249, 'q'), "c"}}},
      {"phrase of 248 characters after the blank is whole",
       ";CONTEXT c\n;INDEX " + std::string(248, 'q') + "\n",
       {{std::string(248, 'q'), "c"}}},
  };
  for (const Row& row : rows) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{1} << 20}) {
      SCOPED_TRACE(row.name);
      // New for each piece size: the second pass would otherwise meet the phrases of the first and
      // be refused.
      IndexTree tree;
      ScanOutcome outcome = scan(row.source, tree, piece);
      EXPECT_EQ(outcome.result, ScanResult::done);
      EXPECT_EQ(entriesOf(tree), row.entries);
    }
  }
}

TEST(ScannerTest, RefusesTheSecondOfTwoEqualPhrasesAndStopsThere) {
  struct Row {
    const char* name;
    std::string source;
    std::string refused;
    Entries kept;
  };
  // In the fourth row the phrases are m, z, b, z, b: the second z is read first and must be named,
  // though b sorts before it, and the earlier b stays. White space after the keyword is skipped,
  // so ";INDEX   " is the empty phrase again, while "p " and "p" differ.
  const Row rows[] = {
      {"same block",
       ";CONTEXT a\n;INDEX twice\n;INDEX twice\n;INDEX never\n",
       "twice",
       {{"twice", "a"}}},
      {"other block and name",
       ";CONTEXT a\n;INDEX x\n;ENDCONTEXT\n;CONTEXT b\n;INDEX x\n",
       "x",
       {{"x", "a"}}},
      {"empty phrase twice",
       ";CONTEXT a\n;INDEX\n;INDEX   \n",
       "",
       {{"", "a"}}},
      {"two repeats, the later-read sorts first",
       ";CONTEXT a\n;INDEX m\n;INDEX z\n;INDEX b\n;INDEX z\n;INDEX b\n",
       "z",
       {{"b", "a"}, {"m", "a"}, {"z", "a"}}},
      {"trailing blanks are part of the phrase",
       ";CONTEXT a\n;INDEX p \n;INDEX p\n;INDEX p \n",
       "p ",
       {{"p", "a"}, {"p ", "a"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    IndexTree tree;
    ScanOutcome outcome = scan(row.source, tree);
    EXPECT_EQ(outcome.result, ScanResult::refused);
    EXPECT_EQ(outcome.refusedPhrase, row.refused);
    EXPECT_EQ(entriesOf(tree), row.kept);
  }
}

TEST(ScannerTest, CaseVariantsAcrossSourcesAreKeptAndRepeatsRefused) {
  IndexTree tree;
  EXPECT_EQ(scan(";CONTEXT a\n;INDEX Index\n", tree).result, ScanResult::done);
  EXPECT_EQ(scan(";CONTEXT b\n;INDEX index\n", tree).result, ScanResult::done);
  // Each call uses a new scanner, so only the tree can know "Index" from the first source.
  ScanOutcome third = scan(";CONTEXT c\n;INDEX Index\n", tree);
  EXPECT_EQ(third.result, ScanResult::refused);
  EXPECT_EQ(third.refusedPhrase, "Index");
  EXPECT_EQ(entriesOf(tree), (Entries{{"Index", "a"}, {"index", "b"}}));
}

TEST(ScannerTest, RepeatsInLongSourcesKeepExactlyThePhrasesReadBefore) {
  // A scanner that hands over a few entries at a time, and sources of
  // several batches with repeats planted around the batch edges.
  constexpr std::size_t kBatch = 8;
  // Serves all the sources below. After a refusal its buffer still holds entries, which the next
  // scan has to drop before reading.
  Scanner scanner(kBatch);
  IndexTree tree;
  // For example, 7 gives 100007 and so "700001", while 10 gives "010001", which sorts before it.
  // Adding 100000 keeps six digits, so different numbers stay different.
  auto numbered = [](const char* prefix, std::size_t i) {
    // Reversed digits, so that reading order is not phrase order.
    std::string digits = std::to_string(100000 + i);
    return prefix + std::string(digits.rbegin(), digits.rend());
  };
  std::string first = ";CONTEXT first\n";
  for (std::size_t i = 0; i < 500; ++i)
    first += ";INDEX " + numbered("t", i) + "\n";
  ASSERT_EQ(scan(scanner, first, tree).result, ScanResult::done);
  const Entries before = entriesOf(tree);
  ASSERT_EQ(before.size(), 500u);

  struct Row {
    const char* name;
    std::size_t at;
    std::string repeated;
  };
  // Positions count from 0: 7 ends the first batch, 8 opens the second and 22 is the last but one
  // of 24. The first row repeats a phrase of the earlier source; the others repeat one of their
  // own source that an earlier batch has already put into the index.
  const Row rows[] = {
      {"last of the first batch", kBatch - 1, numbered("t", 7)},
      {"first of the second batch", kBatch, numbered("s", kBatch - 1)},
      {"late in the source", 3 * kBatch - 2, numbered("s", 3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    IndexTree copy;
    for (const auto& [phrase, context] : before)
      ASSERT_TRUE(copy.insertEntry(IndexEntry(phrase, context)));
    std::string source = ";CONTEXT second\n";
    Entries kept = before;
    for (std::size_t i = 0; i < 3 * kBatch; ++i) {
      std::string phrase = i == row.at ? row.repeated : numbered("s", i);
      // A second, later repeat that sorts first must not be the one named.
      if (i == row.at + 1) phrase = numbered("s", 0);
      source += ";INDEX " + phrase + "\n";
      // Only phrases before the repeat are kept, even when later ones were handed over in the same
      // batch.
      if (i < row.at) kept.emplace_back(phrase, "second");
    }
    // Matches the order of the tree's walk; no two kept phrases are equal, so the context never
    // decides.
    std::sort(kept.begin(), kept.end());
    ScanOutcome outcome = scan(scanner, source, copy);
    EXPECT_EQ(outcome.result, ScanResult::refused);
    EXPECT_EQ(outcome.refusedPhrase, row.repeated);
    EXPECT_EQ(entriesOf(copy), kept);
  }
}

TEST(ScannerTest, ARepeatReadBeforeMemoryRunsOutIsStillReported) {
  // The reader's line buffer comes first, then the phrase copies in
  // reading order, then the six blocks the index takes in the first "a"
  // with (its collection, the hash slots, a chunk of records and one of
  // context names, and the list of each). Failing the buffer, a copy of
  // "a" or what the index takes runs out of memory before the repeat is
  // refused; failing any copy read after the repeat must not.
  std::string source = ";CONTEXT c\n;INDEX a\n;INDEX a\n";
  constexpr std::size_t kAfter = 30;
  for (std::size_t i = 0; i < kAfter; ++i)
    source += ";INDEX phrase " + std::to_string(i) + "\n";
  // Built outside the sweep, so its buffer is not among the allocations that fail. It is used
  // again after a bad_alloc, as each scan starts by clearing what the last one left.
  Scanner scanner;
  std::optional<TextReader> reader;
  std::size_t failing = 0;
  std::size_t injected = test::sweepAllocationFailures(
      [&] {
        ++failing;
        reader.emplace(std::make_unique<test::MemorySource>(source));
      },
      [&] {
        IndexTree tree;
        try {
          // When a copy fails, the scanner first offers the entries gathered so far, so the second
          // "a" is refused before exhausted memory is thrown.
          ScanOutcome outcome = scanner.scanSource(*reader, tree);
          EXPECT_EQ(outcome.result, ScanResult::refused) << failing;
          EXPECT_EQ(outcome.refusedPhrase, "a");
        } catch (const std::bad_alloc&) {
          // Round 1 fails the line buffer, 2 and 3 the two copies of "a", 4 to 33 the copies read
          // after the repeat, and 34 to 39 what the index takes. Rounds 4 to 33 must not throw.
          EXPECT_TRUE(failing <= 3 || failing > 3 + kAfter) << failing;
        }
      },
      [](bool) {});
  // The exact count, 39, ties the ranges above to real allocations; if one is added or goes, both
  // have to change.
  EXPECT_EQ(injected, 3 + kAfter + 6);
}

TEST(ScannerTest, RunningOutOfMemoryThrowsAndLeaksNothing) {
  std::string source = ";CONTEXT c\n";
  for (int i = 0; i < 40; ++i)
    source += ";INDEX phrase " + std::to_string(i) + "\n";
  // Scanner, reader and tree are built inside the swept code, so reserving the scanner's buffer is
  // made to fail too.
  std::size_t injected = test::sweepExpectingBadAlloc([&] {
    IndexTree tree;
    (void)scan(source, tree);
  });
  RecordProperty("failed_allocations", static_cast<int>(injected));
  EXPECT_GT(injected, 40u);
}

}  // namespace
}  // namespace bruntel
