/*
 * Checks the value behaviour of index entries: how names are cut and ended, who owns the phrase
 * after a copy or a move, and how phrases are ordered.
 */
#include "index/index_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace bruntel {
namespace {

TEST(IndexEntryTest, DefaultEntryHasNoPhraseAndAnEmptyName) {
  IndexEntry entry;
  EXPECT_EQ(entry.text, nullptr);
  EXPECT_STREQ(entry.context, "");
}

TEST(IndexEntryTest, NameIsCutAtThirtyTwoCharactersAndAlwaysTerminated) {
  const std::string exact(32, 'n');
  const std::string longer = exact + "tail";
  IndexEntry whole("p", exact);
  IndexEntry cut("p", longer);
  IndexEntry shortName("p", "A1");
  EXPECT_EQ(std::string(whole.context), exact);
  EXPECT_EQ(std::string(cut.context), exact);
  EXPECT_EQ(cut.context[32], '\0');
  EXPECT_STREQ(shortName.context, "A1");
  // Starts just behind "A1" and runs to the last element, so a stray byte anywhere in the rest of
  // the array would show.
  for (int i = 2; i <= 32; ++i) EXPECT_EQ(shortName.context[i], '\0') << i;
}

TEST(IndexEntryTest, EmptyPhraseIsNotAMissingPhrase) {
  IndexEntry empty("", "X");
  ASSERT_NE(empty.text, nullptr);
  EXPECT_STREQ(empty.text.get(), "");
  // The null phrase of the default entry gives 0 - 1 = -1 in comparePhraseTexts, so it sorts
  // before even the empty phrase.
  EXPECT_TRUE(sortsBefore(IndexEntry(), empty));
}

TEST(IndexEntryTest, AssignmentCopiesPhraseAndNameIntoOwnStorage) {
  IndexEntry source("apple pie", "A1");
  IndexEntry target("old", "OLD");
  target = source;
  ASSERT_NE(target.text, nullptr);
  EXPECT_NE(target.text.get(), source.text.get());
  EXPECT_STREQ(target.text.get(), "apple pie");
  EXPECT_STREQ(target.context, "A1");

  IndexEntry copy(source);
  EXPECT_NE(copy.text.get(), source.text.get());
  EXPECT_STREQ(copy.text.get(), "apple pie");
}

TEST(IndexEntryTest, AssigningAnEntryWithoutPhraseEmptiesTheName) {
  IndexEntry target("filled", "CTX");
  // The temporary selects move assignment, while the const `blank` below selects copy assignment;
  // both must clear the old name.
  target = IndexEntry();
  EXPECT_EQ(target.text, nullptr);
  EXPECT_STREQ(target.context, "");

  IndexEntry fromCopy("filled", "CTX");
  const IndexEntry blank;
  fromCopy = blank;
  EXPECT_EQ(fromCopy.text, nullptr);
  EXPECT_STREQ(fromCopy.context, "");
}

TEST(IndexEntryTest, SelfAssignmentKeepsTheEntry) {
  IndexEntry entry("same", "S");
  const char* before = entry.text.get();
  IndexEntry& alias = entry;
  entry = alias;
  // An equal pointer shows that the phrase was neither freed nor copied again.
  EXPECT_EQ(entry.text.get(), before);
  EXPECT_STREQ(entry.text.get(), "same");
  EXPECT_STREQ(entry.context, "S");
}

TEST(IndexEntryTest, MoveHandsOverThePhraseWithoutCopying) {
  IndexEntry source("moved", "M");
  const char* storage = source.text.get();
  IndexEntry target;
  target = std::move(source);
  EXPECT_EQ(target.text.get(), storage);
  EXPECT_STREQ(target.context, "M");
  EXPECT_EQ(source.text, nullptr);  // NOLINT(bugprone-use-after-move)
}

TEST(IndexEntryTest, OrdersByUnsignedBytesWithoutFoldingCase) {
  struct Row {
    const char* before;
    const char* after;
  };
  // Under unsigned bytes 'Z' (0x5A) comes before 'a' (0x61), and 0x80 is 128, above 'z' at 122;
  // read as a signed char it would be -128 and sort first. A phrase that is a prefix of another
  // comes before it.
  const Row rows[] = {
      {"Zebra", "apple"}, {"apple", "apple pie"},
      {"", "a"},          {"Index", "index"},
      {"42nd", "Banana"}, {"z", "\x80"},
      {"\x7f", "\xff"},   {"ab", "b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.before) + " < " + row.after);
    IndexEntry a(row.before, "A");
    IndexEntry b(row.after, "B");
    EXPECT_TRUE(sortsBefore(a, b));
    EXPECT_FALSE(sortsBefore(b, a));
  }
  // The names differ, yet the result is 0 because the order looks at phrases alone.
  EXPECT_EQ(comparePhrases(IndexEntry("same", "X"), IndexEntry("same", "Y")),
            0);
}

}  // namespace
}  // namespace bruntel
