#include "builder/checker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "testing/alloc_fail.h"
#include "testing/fake_host.h"
#include "testing/faulty_host.h"
#include "testing/memory_stream.h"

namespace bruntel {
namespace {

struct CheckResult {
  int status;
  std::string report;
};

CheckResult checkWith(Host& host, std::vector<const char*> argv) {
  argv.insert(argv.begin(), "bruntel-check");
  CheckResult result;
  test::MemorySink out(result.report);
  result.status =
      runCheck(static_cast<int>(argv.size()), argv.data(), host, out, "\n");
  return result;
}

std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& line : all) text += line + "\n";
  return text;
}

using Files = std::vector<std::pair<std::string, std::string>>;

const char kTopic[] = ";CONTEXT topic\r\n;INDEX phrase\r\n;ENDCONTEXT\r\n";

// One small fixture per finding: what is told, where, and the status.
TEST(CheckerTest, TellsEachProblemWhereItIsWithItsStatus) {
  struct Row {
    const char* name;
    Files files;
    std::vector<const char*> argv;
    std::vector<std::string> report;  // before the summary
    std::string summary;
    int status;
  };
  const std::string longLine(300, 'x');
  const std::string longName(40, 'n');
  const std::string exactLine = ";INDEX " + std::string(255 - 7, 'e');
  const Row rows[] = {
      {"nothing to tell",
       {{"a.hlp", kTopic}},
       {"1", "a.hlp"},
       {},
       "1 source, 1 topic, 1 phrase, 0 errors, 0 warnings",
       0},
      {"a repeat in the same file",
       {{"a.hlp",
         ";CONTEXT one\r\n;INDEX x\r\n;INDEX y\r\n;INDEX "
         "x\r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:4: error: index \"x\" is duplicate",
        "a.hlp:2: note: \"x\" is first here, in the topic \"one\""},
       "1 source, 1 topic, 3 phrases, 1 error, 0 warnings",
       4},
      {"the same file named twice",
       {{"a.hlp", kTopic}},
       {"1", "a.hlp", "A.HLP"},
       {"a.hlp:2: error: index \"phrase\" is duplicate",
        "a.hlp:2: note: \"phrase\" is first here, in the topic \"topic\""},
       "2 sources, 2 topics, 2 phrases, 1 error, 0 warnings",
       4},
      {"a missing source",
       {{"a.hlp", kTopic}},
       {"1", "gone.hlp"},
       {"bruntel-check: error: unable to open C:\\WORK\\GONE.HLP: no such "
        "file"},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       10},
      {"names that differ only in case",
       {{"Twin.hlp", kTopic}, {"twin.HLP", kTopic}},
       {"1", "twin.hlp"},
       {"bruntel-check: error: unable to open C:\\WORK\\TWIN.HLP: "
        "\"TWIN.HLP\" is ambiguous between \"Twin.hlp\", \"twin.HLP\""},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       10},
      {"a directory",
       {{"sub.hlp/a.hlp", kTopic}},
       {"1", "sub.hlp"},
       {"bruntel-check: error: unable to open C:\\WORK\\SUB.HLP: not a "
        "regular file"},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       10},
      {"another drive",
       {},
       {"1", "D:x.hlp"},
       {"bruntel-check: error: unable to open D:\\X.HLP: no such drive"},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       10},
      {"an 8.3 cut that found nothing",
       {{"avery.txt", kTopic}},
       {"1", "averyverylong.txt"},
       {"bruntel-check: error: unable to open C:\\WORK\\AVERYVER.TXT: no "
        "such file, nor one whose long name cuts to \"AVERYVER.TXT\""},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       10},
      {"an 8.3 cut that found two",
       {{"chapter10.hlp", kTopic}, {"chapter11.hlp", kTopic}},
       {"1", "chapter1.hlp"},
       {"bruntel-check: error: unable to open C:\\WORK\\CHAPTER1.HLP: "
        "several long names cut to \"CHAPTER1.HLP\": \"chapter10.hlp\", "
        "\"chapter11.hlp\""},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       10},
      {"a missing directory on the way",
       {},
       {"1", "nowhere\\a.hlp"},
       {"bruntel-check: error: unable to open C:NOWHERE\\A.HLP: no "
        "directory \"NOWHERE\""},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       10},
      {"a mistyped response file, and so a usage error",
       {{"list.rsp", "1 a.hlp\r\n"}},
       {"@lsit.rsp"},
       {"bruntel-check: warning: the response file \"lsit.rsp\" cannot be "
        "opened; it adds nothing [-Wresponse-missing]",
        "bruntel-check: error: a value and at least one file are needed; "
        "usage: bruntel-check [option...] value file [file...]"},
       "0 sources, 0 topics, 0 phrases, 1 error, 1 warning",
       2},
      {"a value that is not a number",
       {{"a.hlp", kTopic}},
       {"a.hlp", "a.hlp"},
       {"bruntel-check: error: the value \"a.hlp\" does not begin with a "
        "digit; usage: bruntel-check [option...] value file [file...]"},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       2},
      {"a pattern that matches nothing",
       {{"a.hlp", kTopic}},
       {"1", "*.HPL", "a.hlp"},
       {"bruntel-check: warning: \"*.HPL\" matches no file [-Wunmatched]"},
       "1 source, 1 topic, 1 phrase, 0 errors, 1 warning",
       1},
      {"a pattern in a missing directory",
       {},
       {"1", "nowhere\\*.hlp"},
       {"bruntel-check: warning: \"nowhere\\*.hlp\" matches no file: no "
        "directory \"NOWHERE\" [-Wunmatched]"},
       "0 sources, 0 topics, 0 phrases, 0 errors, 1 warning",
       1},
      {"a specification naming only a directory",
       {},
       {"1", "help\\"},
       {"bruntel-check: warning: \"help\\\" names no file [-Wunmatched]"},
       "0 sources, 0 topics, 0 phrases, 0 errors, 1 warning",
       1},
      // A blank inside a token stays, so the first piece names a.hlp.
      {"a response line cut at 79 characters",
       {{"a.hlp", kTopic}, {"list.rsp", "a.hlp " + longLine + "\r\n"}},
       {"1", "@list.rsp"},
       {"list.rsp:1: warning: the line is longer than 79 characters: it is "
        "read in pieces of 79, each split on its own, so a name across the "
        "cut becomes two names [-Wresponse-cut]",
        "list.rsp:1: error: unable to open C:\\WORK\\" +
            std::string(8, 'X') +
            ": no such file, nor one whose long name "
            "cuts to \"XXXXXXXX\"",
        "list.rsp:1: error: unable to open C:\\WORK\\" +
            std::string(8, 'X') +
            ": no such file, nor one whose long name "
            "cuts to \"XXXXXXXX\"",
        "list.rsp:1: error: unable to open C:\\WORK\\" +
            std::string(8, 'X') +
            ": no such file, nor one whose long name "
            "cuts to \"XXXXXXXX\""},
       "1 source, 1 topic, 1 phrase, 3 errors, 1 warning",
       10},
      {"a source without a topic",
       {{"a.hlp", "just text\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:1: warning: no topic: the source has no \";CONTEXT\" line, so "
        "nothing in it is indexed [-Wmissing-topic]"},
       "1 source, 0 topics, 0 phrases, 0 errors, 1 warning",
       1},
      {"a source saved as UTF-16",
       {{"a.hlp", std::string("\xff\xfe;\0C\0", 6)}},
       {"1", "a.hlp"},
       // One cause, one finding, at its line.
       {"a.hlp:1: warning: the file begins with a UTF-16 byte-order mark; "
        "help sources are read as 8-bit text, so it holds no topic the tool "
        "sees [-Wutf16]"},
       "1 source, 0 topics, 0 phrases, 0 errors, 1 warning",
       1},
      {"an index line outside a topic",
       {{"a.hlp", std::string(kTopic) + ";INDEX stray\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:4: warning: \";INDEX\" outside a topic is ignored [-Windex-outside-topic]"},
       "1 source, 1 topic, 1 phrase, 0 errors, 1 warning",
       1},
      {"a topic inside an open one",
       {{"a.hlp",
         ";CONTEXT one\r\n;INDEX a\r\n;CONTEXT two\r\n;INDEX "
         "b\r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:3: warning: \";CONTEXT\" inside the open topic \"one\" (line "
        "1) is ignored, and the phrases after it go to that topic; is its "
        "\";ENDCONTEXT\" missing? [-Wnested-context]"},
       "1 source, 1 topic, 2 phrases, 0 errors, 1 warning",
       1},
      {"a topic left open",
       {{"a.hlp", "text\r\n;CONTEXT one\r\n;INDEX a\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:2: warning: the topic \"one\" is not closed by "
        "\";ENDCONTEXT\" before the end of the file [-Wunclosed-topic]"},
       "1 source, 1 topic, 1 phrase, 0 errors, 1 warning",
       1},
      {"a topic without a name",
       {{"a.hlp", ";CONTEXT\r\n;INDEX a\r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:1: warning: \";CONTEXT\" without a name: its phrases link to "
        "an empty context (\";LINK \") [-Wunnamed-topic]"},
       "1 source, 1 topic, 1 phrase, 0 errors, 1 warning",
       1},
      {"a name cut to 32 characters",
       {{"a.hlp", ";CONTEXT " + longName + "\r\n;INDEX a\r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:1: warning: the context name is cut to 32 characters: \"" +
        std::string(32, 'n') + "\" [-Wname-cut]"},
       "1 source, 1 topic, 1 phrase, 0 errors, 1 warning",
       1},
      {"a phrase cut at the line limit, and one that just fits",
       {{"a.hlp", ";CONTEXT one\r\n;INDEX " + longLine + "\r\n" + exactLine +
                      "\r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:2: warning: the line is longer than 255 characters: its "
        "phrase is cut there, and the rest is read as a line of its own [-Wphrase-cut]"},
       "1 source, 1 topic, 2 phrases, 0 errors, 1 warning",
       1},
      {"a keyword run into its text",
       {{"a.hlp", ";CONTEXT one\r\n;INDEXES x\r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:2: warning: the keyword \";INDEX\" runs into its text; the "
        "phrase is \"ES x\" [-Wglued-keyword]"},
       "1 source, 1 topic, 1 phrase, 0 errors, 1 warning",
       1},
      {"an empty phrase",
       {{"a.hlp", ";CONTEXT one\r\n;INDEX\r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:2: warning: empty phrase [-Wempty-phrase]"},
       "1 source, 1 topic, 1 phrase, 0 errors, 1 warning",
       1},
      {"phrases that differ only in trailing blanks",
       {{"a.hlp", ";CONTEXT one\r\n;INDEX Editing\r\n"},
        {"b.hlp", ";CONTEXT two\r\n;INDEX Editing   \r\n"}},
       {"1", "a.hlp", "b.hlp"},
       {"a.hlp:1: warning: the topic \"one\" is not closed by "
        "\";ENDCONTEXT\" before the end of the file [-Wunclosed-topic]",
        "b.hlp:1: warning: the topic \"two\" is not closed by "
        "\";ENDCONTEXT\" before the end of the file [-Wunclosed-topic]",
        "b.hlp:2: warning: the phrase \"Editing   \" differs from "
        "\"Editing\" only in trailing blanks [-Wtrailing-blanks]",
        "a.hlp:2: note: \"Editing\" is first here, in the topic \"one\""},
       "2 sources, 2 topics, 2 phrases, 0 errors, 3 warnings",
       1},
      {"a Ctrl-Z before the end",
       {{"a.hlp", std::string(kTopic) + "\x1a;CONTEXT lost\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:4: warning: a Ctrl-Z ends the file here: nothing after it is "
        "read [-Wctrl-z]"},
       "1 source, 1 topic, 1 phrase, 0 errors, 1 warning",
       1},
      {"a Ctrl-Z as the last byte, as DOS editors saved it",
       {{"a.hlp", std::string(kTopic) + "\x1a"}},
       {"1", "a.hlp"},
       {},
       "1 source, 1 topic, 1 phrase, 0 errors, 0 warnings",
       0},
      {"an initial from bytes 128 to 255",
       {{"a.hlp", ";CONTEXT one\r\n;INDEX \xe9t\xe9\r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:2: warning: the phrase \"\xe9t\xe9\" begins with byte 0xE9, "
        "which has no letter heading: it is listed under the heading before "
        "it [-Whigh-byte-initial]"},
       "1 source, 1 topic, 1 phrase, 0 errors, 1 warning",
       1},
      {"the first error decides the status: a repeat, then a missing file",
       {{"a.hlp", kTopic}},
       {"1", "a.hlp", "a.hlp", "gone.hlp"},
       {"a.hlp:2: error: index \"phrase\" is duplicate",
        "a.hlp:2: note: \"phrase\" is first here, in the topic \"topic\"",
        "bruntel-check: error: unable to open C:\\WORK\\GONE.HLP: no such "
        "file"},
       "2 sources, 2 topics, 2 phrases, 2 errors, 0 warnings",
       4},
      {"the first error decides the status: a missing file, then a repeat",
       {{"a.hlp", kTopic}},
       {"1", "a.hlp", "gone.hlp", "a.hlp"},
       {"bruntel-check: error: unable to open C:\\WORK\\GONE.HLP: no such "
        "file",
        "a.hlp:2: error: index \"phrase\" is duplicate",
        "a.hlp:2: note: \"phrase\" is first here, in the topic \"topic\""},
       "2 sources, 2 topics, 2 phrases, 2 errors, 0 warnings",
       10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeHost host;
    host.setWorkingDirectory("/work");
    for (const auto& [path, contents] : row.files) host.addFile(path, contents);
    CheckResult result = checkWith(host, row.argv);
    std::vector<std::string> expected = row.report;
    expected.push_back("bruntel-check: " + row.summary);
    EXPECT_EQ(result.report, lines(expected));
    EXPECT_EQ(result.status, row.status);
  }
}

TEST(CheckerTest, AReadErrorIsAnError) {
  FakeHost host;
  host.setWorkingDirectory("/work");
  host.addFile("a.hlp", ";CONTEXT one\r\n;INDEX a\r\n");
  FaultyHost faulty(host);
  faulty.fail(FaultyHost::Call::read, HostError::failed, "a.hlp", 2);
  CheckResult result = checkWith(faulty, {"1", "a.hlp"});
  EXPECT_EQ(result.status, 10);
  EXPECT_EQ(result.report,
            lines({"a.hlp:1: warning: the topic \"one\" is not closed by "
                   "\";ENDCONTEXT\" before the end of the file "
                   "[-Wunclosed-topic]",
                   "a.hlp:3: error: reading C:\\WORK\\A.HLP failed here, so "
                   "phrases may be missing",
                   "bruntel-check: 1 source, 1 topic, 1 phrase, 1 error, 1 "
                   "warning"}));
}

TEST(CheckerTest, ReportsEveryProblemOfSeveralSourcesInReadingOrder) {
  FakeHost host;
  host.setWorkingDirectory("/work");
  host.addFile("one.hlp",
               ";INDEX early\r\n;CONTEXT first\r\n;INDEX apple\r\n;INDEX "
               "pear\r\n;ENDCONTEXT\r\n");
  host.addFile("two.hlp",
               ";CONTEXT second\r\n;INDEX pear\r\n;INDEXfig\r\n;INDEX "
               "apple\r\n;ENDCONTEXT\r\n");
  host.addFile("help/three.hlp", ";CONTEXT third\r\n;INDEX pear\r\n");
  CheckResult result =
      checkWith(host, {"1", "*.hlp", "gone.hlp", "help\\three.hlp"});
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.report,
            // One finding a line, as editors read them.
            R"(one.hlp:1: warning: ";INDEX" outside a topic is ignored [-Windex-outside-topic]
two.hlp:2: error: index "pear" is duplicate
one.hlp:4: note: "pear" is first here, in the topic "first"
two.hlp:3: warning: the keyword ";INDEX" runs into its text; the phrase is "fig" [-Wglued-keyword]
two.hlp:4: error: index "apple" is duplicate
one.hlp:3: note: "apple" is first here, in the topic "first"
bruntel-check: error: unable to open C:\WORK\GONE.HLP: no such file
help/three.hlp:1: warning: the topic "third" is not closed by ";ENDCONTEXT" before the end of the file [-Wunclosed-topic]
help/three.hlp:2: error: index "pear" is duplicate
one.hlp:4: note: "pear" is first here, in the topic "first"
bruntel-check: 3 sources, 3 topics, 6 phrases, 4 errors, 3 warnings
)");
}

TEST(CheckerTest, RunningOutOfMemoryAnywhereEndsWithStatusFour) {
  // Wherever memory runs out, the report ends with it and bruntel's status
  // for it (here also that of the repeat before it), and nothing leaks. An
  // allocation that may fail without harm (the sort's scratch buffer)
  // leaves the whole report.
  const char* argv[] = {"bruntel-check", "1", "*.hlp", "a.hlp"};
  auto fill = [](FakeHost& host) {
    host.setWorkingDirectory("/work");
    host.addFile("a.hlp", ";CONTEXT one\r\n;INDEX x\r\n;ENDCONTEXT\r\n");
    host.addFile("b.hlp", ";INDEX stray\r\n;CONTEXT two\r\n;INDEX y\r\n");
  };
  FakeHost clean;
  fill(clean);
  const CheckResult whole = checkWith(clean, {"1", "*.hlp", "a.hlp"});
  ASSERT_EQ(whole.status, 4);
  std::optional<FakeHost> host;
  std::string report;
  int status = -1;
  std::size_t liveBefore = 0;
  std::size_t liveAfter = 0;
  std::size_t outOfMemory = 0;
  std::size_t injected = test::sweepAllocationFailures(
      [&] {
        report.clear();
        report.reserve(4096);
        liveBefore = test::liveAllocations();
        host.emplace();
        fill(*host);
      },
      [&] {
        test::MemorySink out(report);
        status = runCheck(4, argv, *host, out, "\n");
        test::disarmAllocationFailure();
        host.reset();
        liveAfter = test::liveAllocations();
      },
      [&](bool triggered) {
        EXPECT_EQ(liveAfter, liveBefore);
        EXPECT_EQ(status, 4);
        if (!triggered || report == whole.report) return;
        ++outOfMemory;
        EXPECT_NE(report.find("error: out of memory\n"), std::string::npos)
            << report;
      });
  RecordProperty("failed_allocations", static_cast<int>(injected));
  EXPECT_GT(outOfMemory, 20u);
}

TEST(CheckerTest, HelpAndVersionAloneAnswerWithStatusZero) {
  FakeHost host;
  CheckResult version = checkWith(host, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.report, "bruntel-check " BRUNTEL_VERSION "\n");
  CheckResult help = checkWith(host, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(
      help.report.starts_with("usage: bruntel-check value file [file...]\n"));
  EXPECT_NE(help.report.find("  1   warnings only\n"), std::string::npos);
  // Beside other arguments they are items like any other.
  EXPECT_EQ(checkWith(host, {"--help", "a.hlp"}).status, 2);
}

}  // namespace
}  // namespace bruntel
