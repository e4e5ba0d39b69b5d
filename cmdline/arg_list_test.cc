/*
 * Checks the argument list against a fake host: how arguments and response-file lines are cut into
 * items, which file an "@" argument opens, and what place and notes are kept. Tables of rows drive
 * most cases, each comparing the whole item list, so an extra item fails as surely as a lost one.
 * The last test makes allocations fail while a list is being built.
 */
#include "cmdline/arg_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "testing/alloc_fail.h"
#include "testing/fake_host.h"
#include "testing/lists.h"

namespace bruntel {
namespace {

// Puts a program name in front, since the list skips argv[0], and returns the items as strings of
// their own because the list ends with this call. `argv` is a copy, so the caller's row keeps its
// contents.
std::vector<std::string> argsFor(std::vector<const char*> argv,
                                 FakeHost& host) {
  argv.insert(argv.begin(), "bruntel");
  DosFiles files(host);
  ArgList args(static_cast<int>(argv.size()), argv.data(), files);
  return test::itemsOf(args);
}

using Items = std::vector<std::string>;

TEST(ArgListTest, SplitsArgumentsAtCommasAndTrimsWhiteSpace) {
  struct Row {
    std::vector<const char*> argv;
    Items items;
  };
  // Two commas in a row give two comma items with no empty item between them, and an "@" that is
  // not the first character has no special meaning.
  const Row rows[] = {
      {{}, {}},
      {{"12", "a.txt"}, {"12", "a.txt"}},
      {{"a.txt,b.txt"}, {"a.txt", ",", "b.txt"}},
      {{",,"}, {",", ","}},
      {{"  first.txt ,  second.txt  "}, {"first.txt", ",", "second.txt"}},
      {{"one two"}, {"one two"}},
      {{"\t"}, {}},
      {{""}, {}},
      {{"a@b", "x,"}, {"a@b", "x", ","}},
  };
  FakeHost host;
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.argv));
    EXPECT_EQ(argsFor(row.argv, host), row.items);
  }
}

TEST(ArgListTest, ReadsResponseFilesInSeventyNineCharacterPieces) {
  struct Row {
    const char* name;
    std::string contents;
    Items items;
  };
  // One piece of 79 characters and one of 21.
  const std::string hundred(100, 'h');
  const std::string mark = "\xef\xbb\xbf";
  // Three rows depend on how their text is written. The literal is broken after \x1a because the
  // "c" that follows would be read as another hex digit. The text with a NUL gives its length, 18,
  // or the string would end at the NUL. The 78 blanks leave room for just one character in the
  // first piece, so "ab" comes out as "a" and "b".
  const Row rows[] = {
      {"blanks and comma",
       "  first.txt ,  second.txt  \n",
       {"first.txt", ",", "second.txt"}},
      {"inner blank kept", "one two\n", {"one two"}},
      {"100 characters in two pieces",
       hundred + "\n",
       {hundred.substr(0, 79), hundred.substr(79)}},
      {"empty file", "", {}},
      {"only blank lines", "\n  \n\t\n", {}},
      {"no nesting", "@more.rsp\n", {"@more.rsp"}},
      {"crlf and ctrl-z",
       "a.hlp\r\nb.hlp\r\n\x1a"
       "c.hlp\r\n",
       {"a.hlp", "b.hlp"}},
      {"last line without lf", "x\ny", {"x", "y"}},
      {"a nul ends its line",
       std::string("a.hlp\0b.hlp\nc.hlp\n", 18),
       {"a.hlp", "c.hlp"}},
      {"token straddling a piece boundary",
       std::string(78, ' ') + "ab\n",
       {"a", "b"}},
      {"byte-order mark at the start only",
       mark + "a.hlp\r\n" + mark + "b.hlp\r\n",
       {"a.hlp", mark + "b.hlp"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeHost host;
    host.addFile("/list.rsp", row.contents);
    // Were "@more.rsp" inside list.rsp followed, "never" would turn up among the items.
    host.addFile("/more.rsp", "never\n");
    // The arguments on either side show that the file's items land exactly where the "@" argument
    // stood, and that a file without items leaves nothing between them.
    EXPECT_EQ(argsFor({"100", "@list.rsp", "tail"}, host), [&] {
      Items expected{"100"};
      expected.insert(expected.end(), row.items.begin(), row.items.end());
      expected.push_back("tail");
      return expected;
    }());
  }
}

TEST(ArgListTest, ResponseFileNameIsTheWholeRestOfTheArgument) {
  FakeHost host;
  host.addFile("/list,x", "from-comma-file\n");
  host.addFile("/exact/Path.rsp", "upper\n");
  host.addFile("/exact/path.rsp", "lower\n");
  host.addFile("/exact/Other.rsp", "by-dos-path\n");
  // The comma belongs to the file name here; arguments are cut at commas only when they do not
  // begin with "@".
  EXPECT_EQ(argsFor({"@list,x"}, host), (Items{"from-comma-file"}));
  // Tried as written first, so two names that differ in case both open.
  EXPECT_EQ(argsFor({"@exact/Path.rsp"}, host), (Items{"upper"}));
  EXPECT_EQ(argsFor({"@exact/path.rsp"}, host), (Items{"lower"}));
  // Neither file is spelled this way and both match when case is ignored, so there is no single
  // choice and nothing is added.
  EXPECT_EQ(argsFor({"@EXACT/PATH.RSP"}, host), (Items{}));
  EXPECT_EQ(argsFor({"@exact\\other.RSP"}, host), (Items{"by-dos-path"}));
  // An empty name and a missing file add nothing, and the arguments after them are still read.
  EXPECT_EQ(argsFor({"@", "@missing.rsp", "1"}, host), (Items{"1"}));
}

TEST(ArgListTest, KnowsTheLineOfEachItemAndWhatLooksWrongInResponseFiles) {
  FakeHost host;
  // The names expected below are relative to this directory.
  host.setWorkingDirectory("/work");
  const std::string hundred(100, 'h');
  host.addFile("/work/list.rsp", "a.hlp, b.hlp\r\n\r\n# old\r\n  ;x\r\n" +
                                     hundred + "\r\nlast.hlp");
  host.addFile("/work/Help/More.rsp", "more.hlp\n");
  const char* argv[] = {"bruntel",        "100",      "@list.rsp", "tail",
                        "@HELP/MORE.RSP", "@gone.rsp"};
  DosFiles files(host);
  ArgList args(6, argv, files);
  struct Row {
    const char* item;
    const char* file;  // "" for the command line
    std::size_t line;
  };
  const Row rows[] = {
      {"100", "", 0},
      {"a.hlp", "list.rsp", 1},
      {",", "list.rsp", 1},
      {"b.hlp", "list.rsp", 1},
      {"# old", "list.rsp", 3},
      {";x", "list.rsp", 4},
      // Both pieces of a long line are on that line.
      {"", "list.rsp", 5},
      {"", "list.rsp", 5},
      {"last.hlp", "list.rsp", 6},
      {"tail", "", 0},
      // Found by its DOS path, shown as the host spells it.
      {"more.hlp", "Help/More.rsp", 1},
  };
  // Stops the test on a mismatch, because the loop indexes `rows` by the list's own count.
  ASSERT_EQ(args.count(), std::size(rows));
  for (std::size_t i = 0; i < args.count(); ++i) {
    SCOPED_TRACE(args.item(static_cast<std::ptrdiff_t>(i)));
    // An empty `item` stands for a piece of the 100-character line, whose text is not compared,
    // only its place.
    if (rows[i].item[0] != '\0') {
      EXPECT_STREQ(args.item(static_cast<std::ptrdiff_t>(i)), rows[i].item);
    }
    ArgList::Place place = args.place(i);
    EXPECT_EQ(place.file ? *place.file : "", rows[i].file);
    EXPECT_EQ(place.line, rows[i].line);
  }
  using Kind = ArgList::ResponseNote::Kind;
  // A copy of the note's fields that can be compared, so that the whole list is checked at once,
  // order included.
  struct Noted {
    Kind kind;
    std::string file;
    std::size_t line;
    char mark;
    bool operator==(const Noted&) const = default;
  };
  std::vector<Noted> noted;
  for (const ArgList::ResponseNote& note : args.responseNotes())
    noted.push_back({note.kind, note.file, note.line, note.mark});
  // Notes come in reading order. The two lines that look like comments are also among the items
  // above, since a note does not keep a line from being read. The file that cannot be opened has
  // no line, so 0.
  EXPECT_EQ(noted, (std::vector<Noted>{
                       {Kind::looksLikeComment, "list.rsp", 3, '#'},
                       {Kind::looksLikeComment, "list.rsp", 4, ';'},
                       {Kind::lineCut, "list.rsp", 5, 0},
                       {Kind::cannotOpen, "gone.rsp", 0, 0},
                   }));
}

TEST(ArgListTest, RunningOutOfMemoryThrowsAndLeaksNothing) {
  std::string lines;
  for (int i = 0; i < 40; ++i)
    lines += "item" + std::to_string(i) + ", other\r\n";
  const char* argv[] = {"bruntel", "100", "@list.rsp", "a,b"};
  // Kept outside the callbacks so that the set-up can build a fresh host while the measured part
  // only uses it.
  std::optional<FakeHost> host;
  std::size_t count = 0;
  std::size_t injected = test::sweepExpectingBadAlloc(
      [&] {
        host.emplace();
        host->addFile("/list.rsp", lines);
        host->opened.reserve(4);  // what the host records is not the list's
      },
      [&] {
        DosFiles files(*host);
        ArgList args(4, argv, files);
        // Reached only when the whole list was built without a failure.
        count = args.count();
      },
      [] {});
  RecordProperty("failed_allocations", static_cast<int>(injected));
  // Each of the 124 items takes at least one allocation, for its copy.
  EXPECT_GT(injected, 100u);
  // "100" is one item, the 40 lines give three each with their comma, and "a,b" gives three.
  EXPECT_EQ(count, 1u + 120u + 3u);
}

}  // namespace
}  // namespace bruntel
