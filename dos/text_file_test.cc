/*
 * Checks DOS text reading and writing against in-memory streams. Reader cases run through one
 * helper that collects lines until the good state ends, and are repeated with several source piece
 * sizes, so that a result may not depend on where a block happens to end. Writer cases compare the
 * exact bytes that reached a sink, or count writes and bytes where refusal or allocation is the
 * point. The sinks report into variables of the test, which are declared before the writer that
 * owns the sink and so outlive it.
 */
#include "dos/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/alloc_fail.h"
#include "testing/memory_stream.h"

namespace bruntel {
namespace {

// What a whole file gave: `goodAfter[i]` is the reader's good state just after `lines[i]` was
// read, so the two vectors have the same length.
struct Read {
  std::vector<std::string> lines;
  std::vector<bool> goodAfter;
};

Read readAll(const std::string& bytes, std::size_t maxChars,
             std::size_t pieceSize) {
  TextReader reader(std::make_unique<test::MemorySource>(bytes, pieceSize));
  Read read;
  // A new reader is good even over an empty file, so at least one line is collected: "" gives one
  // empty line, not none.
  while (reader.good()) {
    // The view is valid only until the next `readLine`, so each line is copied into a string of
    // its own.
    read.lines.emplace_back(reader.readLine(maxChars));
    read.goodAfter.push_back(reader.good());
  }
  return read;
}

TEST(TextReaderTest, FollowsDosTextRulesWhereverBlocksEnd) {
  struct Row {
    const char* name;
    std::string bytes;
    std::size_t maxChars;
    std::vector<std::string> lines;
  };
  // Cut at 255 characters, this gives pieces of 255 and 45; the second is not full, so it takes
  // the line feed with it.
  const std::string longLine(300, 'x');
  const Row rows[] = {
      {"lf and crlf", "a\r\nb\nc", 255, {"a", "b", "c"}},
      {"trailing line feed gives a last empty line", "a\n", 255, {"a", ""}},
      {"empty file", "", 255, {""}},
      {"carriage returns anywhere are dropped",
       "\ra\rb\r\r\n\r",
       255,
       {"ab", ""}},
      {"ctrl-z ends the file", "one\ntw\x1ao\nthree\n", 255, {"one", "tw"}},
      {"ctrl-z at the start of a line", "one\n\x1a", 255, {"one", ""}},
      {"ctrl-z past a full piece, and a second one",
       std::string(8, 'x') + "\x1ayy\x1a\n",
       5,
       {"xxxxx", "xxx"}},
      {"ctrl-z after a carriage return",
       "a\r\x1a"
       "b\nc",
       255,
       {"a"}},
      {"nul bytes are kept",
       std::string("a\0b\n", 4),
       255,
       {std::string("a\0b", 3), ""}},
      {"long line in pieces",
       longLine + "\n",
       255,
       {std::string(255, 'x'), std::string(45, 'x'), ""}},
      {"line of exactly max then lf gives an empty line",
       std::string(5, 'y') + "\nz",
       5,
       {"yyyyy", "", "z"}},
      // The first line is read before any block is there; the lines after
      // it take the short path while they lie whole in the block.
      {"line of exactly max after the first line",
       "a\n" + std::string(5, 'y') + "\nz",
       5,
       {"a", "yyyyy", "", "z"}},
      {"line of exactly max then cr lf after the first line",
       "a\r\nb\r\n" + std::string(5, 'y') + "\r\nz\r\n",
       5,
       {"a", "b", "yyyyy", "", "z", ""}},
      {"line of exactly max last in the file",
       "a\n" + std::string(5, 'y') + "\n",
       5,
       {"a", "yyyyy", "", ""}},
      {"carriage return does not count towards max",
       "abcd\r\ne",
       4,
       {"abcd", "", "e"}},
      {"cr inside a full piece", "ab\rcd\nx", 4, {"abcd", "", "x"}},
      {"79-character pieces",
       std::string(100, 'r'),
       79,
       {std::string(79, 'r'), std::string(21, 'r')}},
      {"a byte-order mark at the start is no part of the first line",
       "\xef\xbb\xbf;CONTEXT a\r\n\xef\xbb\xbf",
       255,
       {";CONTEXT a", "\xef\xbb\xbf"}},
      {"the mark does not count towards max",
       "\xef\xbb\xbf" + std::string(5, 'y') + "z",
       5,
       {"yyyyy", "z"}},
      {"a file of the mark alone", "\xef\xbb\xbf", 255, {""}},
      {"only the first of two marks goes",
       "\xef\xbb\xbf\xef\xbb\xbf\n",
       255,
       {"\xef\xbb\xbf", ""}},
      {"a mark after the first byte stays",
       " \xef\xbb\xbf\r\n\xef\xbb\xbf",
       255,
       {" \xef\xbb\xbf", "\xef\xbb\xbf"}},
      {"a mark cut short stays", "\xef\xbb", 255, {"\xef\xbb"}},
      {"a mark mid-line stays",
       "ab\xef\xbb\xbf\n",
       255,
       {"ab\xef\xbb\xbf", ""}},
      {"ctrl-z right after the mark", "\xef\xbb\xbf\x1a;INDEX x", 255, {""}},
  };
  for (const Row& row : rows) {
    // The small pieces cut a CR LF pair or the three-byte mark between two reads, while the
    // largest holds any of these files whole. All must give the same lines.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                              std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(row.name) + ", pieces of " +
                   std::to_string(piece));
      Read read = readAll(row.bytes, row.maxChars, piece);
      EXPECT_EQ(read.lines, row.lines);
      // Only the last read leaves the good state.
      for (std::size_t i = 0; i + 1 < read.goodAfter.size(); ++i)
        EXPECT_TRUE(read.goodAfter[i]);
    }
  }
}

TEST(TextReaderTest, StaysAtTheEndAfterItAndReportsReadErrors) {
  // This source gives its bytes and then an error instead of an end. The line before the error
  // still arrives intact, and the error shows only on the next read.
  TextReader reader(std::make_unique<test::FailingSource>("a\n"));
  EXPECT_EQ(reader.readLine(255), "a");
  EXPECT_TRUE(reader.good());
  EXPECT_EQ(reader.readLine(255), "");
  EXPECT_FALSE(reader.good());
  EXPECT_TRUE(reader.failed());
  // Reading on after the end is allowed and keeps giving empty lines.
  EXPECT_EQ(reader.readLine(255), "");

  TextReader clean(std::make_unique<test::MemorySource>("x"));
  (void)clean.readLine(255);
  EXPECT_FALSE(clean.good());
  EXPECT_FALSE(clean.failed());
}

TEST(DosTextTest, ANulEndsTheTextOfALine) {
  // The length is given because a string made from the bare literal would stop at the first NUL.
  // The view returned points into the temporary string, which lives until the comparison is done.
  EXPECT_EQ(beforeNul(std::string("ab\0cd\0e", 7)), "ab");
  EXPECT_EQ(beforeNul(std::string("\0x", 2)), "");
  EXPECT_EQ(beforeNul("no nul"), "no nul");
}

TEST(TextWriterTest, EndsEveryLineInCrLf) {
  std::string out;
  TextWriter writer(std::make_unique<test::MemorySink>(out));
  writer.writeLine("first");
  writer.write('x');
  writer.write("y");
  writer.endLine();
  writer.endLine();
  EXPECT_TRUE(writer.finish());
  EXPECT_EQ(out, "first\r\nxy\r\n\r\n");
}

TEST(TextWriterTest, GathersLargeOutputAndKeepsItWhole) {
  std::string out;
  std::string expected;
  TextWriter writer(std::make_unique<test::MemorySink>(out));
  // At 1 MiB this is sixteen times the writer's 64 KiB buffer, so it cannot be gathered even when
  // the buffer is empty. It must still come out after the short lines written before it.
  const std::string big(1 << 20, 'b');
  // The short lines alone come to 228,890 bytes, over three buffers full, so the buffer fills and
  // is emptied at various points within a line.
  for (int i = 0; i < 20000; ++i) {
    std::string line = "line " + std::to_string(i);
    writer.writeLine(line);
    expected += line + "\r\n";
    if (i == 10000) {
      writer.writeLine(big);
      expected += big + "\r\n";
    }
  }
  EXPECT_TRUE(writer.finish());
  EXPECT_EQ(out, expected);
}

TEST(TextWriterTest, ReportsAFailedWriteOrClose) {
  struct Row {
    const char* name;
    // Counted from 1; 0 lets every write through.
    int failingWrite;
    bool closeFails;
    bool ok;
  };
  const Row rows[] = {
      {"all good", 0, false, true},
      {"first write", 1, false, false},
      {"a middle write", 3, false, false},
      {"close", 0, true, false},
  };
  // Longer than the 64 KiB buffer, so no line can wait whole in it and the eight lines cannot all
  // be held back until `finish`.
  const std::string line(std::size_t{100} << 10, 'z');
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string out;
    int writes = 0;
    TextWriter writer(std::make_unique<test::FailingSink>(
        out, writes, row.failingWrite, row.closeFails));
    for (int i = 0; i < 8; ++i) writer.writeLine(line);
    EXPECT_EQ(writer.finish(), row.ok);
    // Nothing is handed to the sink after the first failed write.
    if (row.failingWrite > 0) {
      EXPECT_EQ(writes, row.failingWrite);
    }
  }
}

TEST(TextWriterTest, EveryLineFeedGoesOutAsCrLf) {
  // DOS text output: a line feed anywhere in the text, as in a value given
  // on the command line, becomes CR LF; nothing else changes.
  struct Row {
    const char* text;
    const char* bytes;
  };
  // A carriage return already before a line feed is kept and another is added, so "\r\n" becomes
  // "\r\r\n"; the writer does not look at what precedes a line feed.
  const Row rows[] = {
      {"", ""},
      {"plain", "plain"},
      {"1\n2", "1\r\n2"},
      {"\n", "\r\n"},
      {"\n\nend\n", "\r\n\r\nend\r\n"},
      {"cr\r\nlf", "cr\r\r\nlf"},
      {"\rlone", "\rlone"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string written;
    {
      TextWriter writer(std::make_unique<test::MemorySink>(written));
      writer.write(row.text);
      // The single-character overload must expand a line feed too; that is the CR LF added to the
      // expected bytes below.
      writer.write('\n');
      EXPECT_TRUE(writer.finish());
    }
    EXPECT_EQ(written, std::string(row.bytes) + "\r\n");

    std::string direct;
    test::MemorySink sink(direct);
    EXPECT_TRUE(writeDosText(sink, row.text));
    EXPECT_EQ(direct, row.bytes);
  }
  std::string out;
  int writes = 0;
  // The second write is refused. The text before the first line feed has gone out by then, but no
  // part of a line end.
  test::FailingSink failing(out, writes, 2, false);
  EXPECT_FALSE(writeDosText(failing, "a\nb\nc"));
  EXPECT_EQ(out, "a");  // nothing more after the failed piece
}

// Counts what it is given and stores nothing, so that it allocates nothing.
class CountingSink : public ByteSink {
 public:
  // The count lives with the caller, since the sink itself is moved into the writer and is out of
  // the test's reach afterwards.
  explicit CountingSink(std::size_t& bytes) : bytes(bytes) {}
  bool write(const char*, std::size_t size) override {
    bytes += size;
    return true;
  }
  bool close() override { return true; }

 private:
  std::size_t& bytes;
};

TEST(TextWriterTest, OnceMadeAllocatesNothing) {
  // The driver makes the writer before it creates the file, so that memory
  // cannot run out between truncating an earlier file and writing it.
  std::size_t bytes = 0;
  TextWriter writer;
  auto sink = std::make_unique<CountingSink>(bytes);
  const std::string line = std::string(1000, 'l') + "\n";
  const std::string big(std::size_t{1} << 20, 'b');
  // Armed only once the writer, the sink and both strings exist, since making those allocates.
  test::failAllocation(1);
  writer.open(std::move(sink));
  for (int i = 0; i < 1000; ++i) writer.writeLine(line);
  writer.write(big);
  // Results are kept in locals and checked after disarming, so that an allocation made by the test
  // framework is not taken for one of the writer's.
  const bool finished = writer.finish();
  const bool allocated = test::allocationFailureTriggered();
  test::disarmAllocationFailure();
  EXPECT_FALSE(allocated);
  EXPECT_TRUE(finished);
  // Each line holds 1000 letters and its own line feed, which goes out as two bytes, and
  // `writeLine` adds two more: 1004 bytes, a thousand times over, plus 1,048,576 for the big text,
  // 2,052,576 in all.
  EXPECT_EQ(bytes, std::size_t{1000} * (1000 + 4) + (std::size_t{1} << 20));
}

TEST(PieceLinesTest, OnlyAFullPieceLeavesItsLineToTheNext) {
  // Pieces of 4: a piece one short of full ends its line, as the reader
  // ends it at the line feed; a full one may go on.
  struct Row {
    const char* piece;
    std::size_t line;
    bool continues;
  };
  const Row rows[] = {
      {"abc", 1, false},  {"abcd", 2, false}, {"ef", 2, true},
      {"abcd", 3, false}, {"abcd", 3, true},  {"", 3, true},
      {"x", 4, false},    {"", 5, false},
  };
  PieceLines lines(4);
  EXPECT_EQ(lines.number(), 0u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.piece);
    EXPECT_EQ(lines.take(row.piece), row.continues);
    EXPECT_EQ(lines.number(), row.line);
    EXPECT_EQ(lines.lastFull(), std::string_view(row.piece).size() == 4);
  }
}

}  // namespace
}  // namespace bruntel
