/*
 * Compares the text writeTopic produces with whole expected topics, down to each CR LF and each
 * blank beside the \x02 marks. topicFor builds a tree, writes it to a string in memory and
 * finishes the writer, and the tests differ mainly in the entries they pass. Those entries are
 * given out of order on purpose, since the tree's byte order decides where headings and links
 * fall. The last test drives the writer directly, so that allocations can be made to fail while it
 * runs.
 */
#include "builder/topic_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dos/text_file.h"
#include "index/index_entry.h"
#include "index/index_tree.h"
#include "testing/alloc_fail.h"
#include "testing/lines.h"
#include "testing/memory_stream.h"

namespace bruntel {
namespace {

// Returns the finished topic for `entries`, given as pairs of phrase and context. Write failures
// stay in the writer until finish, so its result is checked before the text is handed back.
std::string topicFor(
    const std::vector<std::pair<std::string, std::string>>& entries,
    const char* contextNumber) {
  IndexTree tree;
  for (const auto& [phrase, context] : entries) {
    // An entry the tree refused would be missing from the text, so a refusal is reported here, at
    // its cause.
    EXPECT_TRUE(tree.insertEntry(IndexEntry(phrase, context)));
  }
  std::string out;
  TextWriter writer(std::make_unique<test::MemorySink>(out));
  writeTopic(writer, tree, contextNumber);
  EXPECT_TRUE(writer.finish());
  return out;
}

// "42nd" comes first and gets no heading, so no empty line parts it from the header. "Banana"
// precedes "apple" because 'B' is 0x42 and 'a' is 0x61. The two phrases with context A1 give two
// ";LINK A1" lines: links follow the phrases one for one and are not merged.
TEST(TopicWriterTest, WritesTheWorkedExampleByteForByte) {
  EXPECT_EQ(topicFor({{"apple pie", "A1"},
                      {"Banana", "B2"},
                      {"42nd", "N"},
                      {"apple", "A1"}},
                     "100"),
            test::crlfLines(
                {";INDEX hcIndex", ";CONTEXT hcIndex = 100", " \x02 42nd \x02",
                 "", " B", "", " \x02 Banana \x02", "", " A", "",
                 " \x02 apple \x02", " \x02 apple pie \x02", "", ";LINK N",
                 ";LINK B2", ";LINK A1", ";LINK A1", "", ";ENDCONTEXT"}));
}

// The two empty lines come from the endLine calls after the phrases and after the links, which run
// even when neither loop had anything to write.
TEST(TopicWriterTest, EmptyIndexGivesHeaderTwoEmptyLinesAndEnd) {
  EXPECT_EQ(topicFor({}, "7"),
            test::crlfLines({";INDEX hcIndex", ";CONTEXT hcIndex = 7", "", "",
                             ";ENDCONTEXT"}));
}

TEST(TopicWriterTest, ALineFeedInTheContextNumberGoesOutAsCrLf) {
  EXPECT_EQ(topicFor({}, "1\n2"),
            test::crlfLines({";INDEX hcIndex", ";CONTEXT hcIndex = 1", "2", "",
                             "", ";ENDCONTEXT"}));
}

// The tree yields Apple, Avocado, Zoo, apple2. Avocado shares the heading of Apple, but by the
// time apple2 comes the last letter is Z, so " A" is written a second time.
TEST(TopicWriterTest, HeadingsFollowInitialLettersAcrossBothCases) {
  EXPECT_EQ(
      topicFor(
          {{"Apple", "a"}, {"Zoo", "z"}, {"apple2", "b"}, {"Avocado", "c"}},
          "1"),
      test::crlfLines({";INDEX hcIndex",
                       ";CONTEXT hcIndex = 1",
                       "",
                       " A",
                       "",
                       " \x02 Apple \x02",
                       " \x02 Avocado \x02",
                       "",
                       " Z",
                       "",
                       " \x02 Zoo \x02",
                       "",
                       " A",
                       "",
                       " \x02 apple2 \x02",
                       "",
                       ";LINK a",
                       ";LINK c",
                       ";LINK z",
                       ";LINK b",
                       "",
                       ";ENDCONTEXT"}));
}

// The empty phrase sorts first and leaves two blanks between its marks, one from each side, and
// its empty context still gives a ";LINK " line. \xe9 sorts after "Beta", so bytes compare as
// unsigned, and it counts as no letter.
TEST(TopicWriterTest, NonLetterPhrasesGetNoHeadingAndDoNotResetTheLast) {
  // " blank" and "9lives" sort between "Alpha" and "Beta" only by bytes;
  // "Apex" after a non-letter still repeats nothing, "beta" gets its own.
  EXPECT_EQ(topicFor({{"Alpha", "1"},
                      {"\xe9t\xe9", "2"},
                      {" blank", "3"},
                      {"9lives", "4"},
                      {"Beta", "5"},
                      {"", ""}},
                     "100x"),
            test::crlfLines({";INDEX hcIndex",
                             ";CONTEXT hcIndex = 100x",
                             " \x02  \x02",
                             " \x02  blank \x02",
                             " \x02 9lives \x02",
                             "",
                             " A",
                             "",
                             " \x02 Alpha \x02",
                             "",
                             " B",
                             "",
                             " \x02 Beta \x02",
                             " \x02 \xe9t\xe9 \x02",
                             "",
                             ";LINK ",
                             ";LINK 3",
                             ";LINK 4",
                             ";LINK 1",
                             ";LINK 5",
                             ";LINK 2",
                             "",
                             ";ENDCONTEXT"}));
}

TEST(TopicWriterTest, RunningOutOfMemoryThrowsAndLeaksNothing) {
  IndexTree tree;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(
        tree.insertEntry(IndexEntry("phrase " + std::to_string(i), "C")));
  }
  std::string out;
  std::size_t injected = test::sweepExpectingBadAlloc(
      [&] {
        // The text of 100 short phrases and links stays well below 64 KB, so `out` need not grow
        // during the run and its own allocations do not add to the count.
        out.clear();
        out.reserve(1 << 16);
      },
      [&] {
        TextWriter writer(std::make_unique<test::MemorySink>(out));
        writeTopic(writer, tree, "1");
        (void)writer.finish();
      },
      [] {});
  RecordProperty("failed_allocations", static_cast<int>(injected));
  EXPECT_GE(injected,
            2u);  // the sink and the buffer; writing allocates nothing
  // Links are written after the last phrase, so finding one shows that an attempt got past the
  // phrases and that its text reached the sink.
  EXPECT_NE(out.find(";LINK C\r\n"), std::string::npos);
}

}  // namespace
}  // namespace bruntel
