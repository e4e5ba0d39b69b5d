/*
 * Runs whole bruntel-check command lines against fake hosts and compares the complete report and
 * the exit status, so that a change of wording, order, count or status shows up here. checkWith()
 * puts the program name in front, calls runCheck() and gathers what it writes; the tables hand its
 * result to expectReport(), which appends the expected summary line and compares. Each table row
 * that runs a command line builds its own host, so no file or fault carries over to the next. The
 * remaining tests inject a read error and failed allocations, call the escaping and near-keyword
 * helpers directly, and hold the help text and the man page against the list of kinds.
 */
#include "builder/checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "builder/check_report.h"
#include "builder/check_watch.h"
#include "builder/finding.h"
#include "host/host.h"
#include "testing/alloc_fail.h"
#include "testing/fake_host.h"
#include "testing/faulty_host.h"
#include "testing/memory_stream.h"

namespace bruntel {
namespace {

// What one run leaves behind: the number runCheck() returned and every byte it wrote, findings and
// summary together, so that a test can check both from a single call.
struct CheckResult {
  int status;
  std::string report;
};

// Takes the arguments as a user types them, without the program name, and by value, because the
// name is inserted into the copy. The host is the caller's, so a test can prepare its files, or
// wrap it to make calls fail, before the run.
CheckResult checkWith(Host& host, std::vector<const char*> argv) {
  argv.insert(argv.begin(), "bruntel-check");
  CheckResult result;
  test::MemorySink out(result.report);
  // The count is the only end of the list: no null pointer follows the last argument here, unlike
  // in the argv of main(). The line end is "\n", which is what lines() puts after each expected
  // line, so the two texts can be compared byte for byte.
  result.status =
      runCheck(static_cast<int>(argv.size()), argv.data(), host, out, "\n");
  return result;
}

// Ends each line, the last one included, in "\n", as the report does. An empty list gives an empty
// text, not a blank line.
std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& line : all) text += line + "\n";
  return text;
}

// The report is `findings`, one a line, then the summary.
void expectReport(const CheckResult& result, std::vector<std::string> findings,
                  const std::string& summary, int status) {
  // The summary is prefixed here, so the tables give it without the program name. It comes last
  // whatever the findings are; a row with no findings therefore still expects exactly one line.
  // The vector is a copy, so the row's own list stays as it was.
  findings.push_back("bruntel-check: " + summary);
  // The whole text is compared at once, so a finding too many, one missing or two in the wrong
  // order fails just as a wrong word does.
  EXPECT_EQ(result.report, lines(findings));
  EXPECT_EQ(result.status, status);
}

using Files = std::vector<std::pair<std::string, std::string>>;

const char kTopic[] = ";CONTEXT topic\r\n;INDEX phrase\r\n;ENDCONTEXT\r\n";
// What a source saved as UTF-16 gets, whichever its byte order.
const char kUtf16Warning[] =
    "a.hlp:1: warning: the file begins with a UTF-16 byte-order mark; help "
    "sources are read as 8-bit text, so it holds no topic the tool sees "
    "[-Wutf16]";

// One small fixture per finding: what is told, where, and the status.
TEST(CheckerTest, TellsEachProblemWhereItIsWithItsStatus) {
  // One fixture: the files to create, the command line to run on them and everything the run
  // should say. The name serves only to identify the row when it fails.
  struct Row {
    const char* name;
    // Contents are std::string, so a fixture can hold NUL bytes. Such a row has to give the length
    // itself, as in the UTF-16 row with its 6 bytes; built from the bare literal, the string would
    // end at the first NUL and the fixture would be a different one.
    Files files;
    // The arguments without the program name, which checkWith() adds. These are bare pointers, so
    // they have to point to text that outlives the row, as the string literals here do.
    std::vector<const char*> argv;
    std::vector<std::string> report;  // before the summary
    std::string summary;
    int status;
  };
  // Long enough to cross both limits. After ";INDEX " it makes a line of 307 characters, which is
  // cut at 255 and leaves 52 to be read as a line of text. After "a.hlp " in a response file it
  // makes 306 characters, read as pieces of 79, 79, 79 and 69: the first names a.hlp and each of
  // the other three is a name that cannot be opened, hence three errors.
  const std::string longLine(300, 'x');
  // 8 characters over the 32 a context name keeps. The row on names of two topics uses it once as
  // it is and once with an "x" added: the two differ as written but are equal once cut, so they
  // must be told as duplicates.
  const std::string longName(40, 'n');
  // The 7 is the length of ";INDEX " with its blank, so the line is 7 + 248 = 255 characters,
  // exactly the limit. It must not be told as cut, while the longer line before it in the same
  // fixture must be; together they pin the limit from both sides.
  const std::string exactLine = ";INDEX " + std::string(255 - 7, 'e');
  // A phrase more than a batch of them after its first occurrence.
  std::string manyPhrases = ";CONTEXT one\r\n";
  for (int i = 0; i < 4096; ++i)
    manyPhrases += ";INDEX p" + std::to_string(i) + "\r\n";
  manyPhrases += ";INDEX p0\r\n;ENDCONTEXT\r\n";
  // Within a row, string literals that stand side by side join into one report line, and only a
  // comma starts the next one. A case worth knowing is chapter1.hlp: it fits 8.3 and no file has
  // that name, but chapter10.hlp and chapter11.hlp both cut to CHAPTER1.HLP, so the answer is that
  // several names match, not that the file is missing.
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
        "list.rsp:1: error: unable to open C:\\WORK\\" + std::string(8, 'X') +
            ": no such file, nor one whose long name "
            "cuts to \"XXXXXXXX\"",
        "list.rsp:1: error: unable to open C:\\WORK\\" + std::string(8, 'X') +
            ": no such file, nor one whose long name "
            "cuts to \"XXXXXXXX\"",
        "list.rsp:1: error: unable to open C:\\WORK\\" + std::string(8, 'X') +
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
       {kUtf16Warning},
       "1 source, 0 topics, 0 phrases, 0 errors, 1 warning",
       1},
      {"an index line outside a topic",
       {{"a.hlp", std::string(kTopic) + ";INDEX stray\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:4: warning: \";INDEX\" outside a topic is ignored "
        "[-Windex-outside-topic]"},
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
        "phrase is cut there, and the rest is read as a line of its own "
        "[-Wphrase-cut]"},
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
      // Each item of a response file is placed at its line.
      {"a response file's items at their lines",
       {{"a.hlp", kTopic},
        {"sub.hlp/a.hlp", kTopic},
        {"Twin.hlp", kTopic},
        {"twin.HLP", kTopic},
        {"list.rsp",
         "a.hlp\r\nsub.hlp\r\ntwin.hlp\r\n\r\ngone.hlp\r\nnowhere\\*.hlp, "
         "help\\\r\n"}},
       {"1", "@list.rsp"},
       // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): report lines
       {"list.rsp:2: error: unable to open C:\\WORK\\SUB.HLP: not a regular "
        "file",
        "list.rsp:3: error: unable to open C:\\WORK\\TWIN.HLP: \"TWIN.HLP\" "
        "is ambiguous between \"Twin.hlp\", \"twin.HLP\"",
        "list.rsp:5: error: unable to open C:\\WORK\\GONE.HLP: no such file",
        "list.rsp:6: warning: \"nowhere\\*.hlp\" matches no file: no "
        "directory \"NOWHERE\" [-Wunmatched]",
        "list.rsp:6: warning: \"help\\\" names no file [-Wunmatched]"},
       "1 source, 1 topic, 1 phrase, 3 errors, 2 warnings",
       10},
      {"a value from a response file",
       {{"list.rsp", "a.hlp\r\n"}},
       {"@list.rsp", "b.hlp"},
       {"list.rsp:1: error: the value \"a.hlp\" does not begin with a digit; "
        "usage: bruntel-check [option...] value file [file...]"},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       2},
      {"response-file lines that look like comments",
       {{"a.hlp", kTopic}, {"list.rsp", "# old\r\na.hlp\r\n  ;x\r\n"}},
       {"1", "@list.rsp"},
       {"list.rsp:1: warning: the line begins with \"#\", but response "
        "files have no comments: it is read as names [-Wresponse-comment]",
        "list.rsp:3: warning: the line begins with \";\", but response "
        "files have no comments: it is read as names [-Wresponse-comment]",
        "list.rsp:1: error: unable to open C:\\WORK\\# OLD: no such file",
        "list.rsp:3: error: unable to open C:\\WORK\\;X: no such file"},
       "1 source, 1 topic, 1 phrase, 2 errors, 2 warnings",
       10},
      {"a symbolic link to nothing",
       {},
       {"1", "link.hlp"},
       {"bruntel-check: error: unable to open C:\\WORK\\LINK.HLP: a symbolic "
        "link to nothing: what it points to is not there"},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       10},
      // The silent typos.
      {"keywords mistyped, beside words near none",
       {{"a.hlp",
         ";CONTEXT one\r\n;INDX a\r\n;Indx b\r\n;ENDCONTEX\r\n;CONTXT\r\n"
         ";comment\r\n;\r\n;IN x\r\n;ENDCONTEXTS\r\n;INDEXES\r\n"}},
       {"1", "a.hlp"},
       // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): report lines
       {"a.hlp:2: warning: \";INDX\" is no keyword, so the line is read as "
        "text; is \";INDEX\" meant? [-Wkeyword-typo]",
        "a.hlp:3: warning: \";Indx\" is no keyword, so the line is read as "
        "text; is \";INDEX\" meant? [-Wkeyword-typo]",
        "a.hlp:4: warning: \";ENDCONTEX\" is no keyword, so the line is read "
        "as text; is \";ENDCONTEXT\" meant? [-Wkeyword-typo]",
        "a.hlp:5: warning: \";CONTXT\" is no keyword, so the line is read as "
        "text; is \";CONTEXT\" meant? [-Wkeyword-typo]",
        // Keywords all the same, as only their length is compared.
        "a.hlp:10: warning: \";INDEX\" outside a topic is ignored "
        "[-Windex-outside-topic]"},
       "1 source, 1 topic, 0 phrases, 0 errors, 5 warnings",
       1},
      {"keywords after leading blanks",
       {{"a.hlp",
         ";CONTEXT one\r\n  ;INDEX a\r\n\t;ENDCONTEXT\r\n ;index b\r\n"
         ";ENDCONTEXT\r\n  ;Context two\r\n  text\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:2: warning: the keyword \";INDEX\" after leading blanks is no "
        "keyword: the line is read as text [-Windented-keyword]",
        "a.hlp:3: warning: the keyword \";ENDCONTEXT\" after leading blanks "
        "is no keyword: the line is read as text [-Windented-keyword]",
        "a.hlp:4: warning: the keyword \";INDEX\" after leading blanks is no "
        "keyword: the line is read as text [-Windented-keyword]",
        "a.hlp:6: warning: the keyword \";CONTEXT\" after leading blanks is "
        "no keyword: the line is read as text [-Windented-keyword]"},
       "1 source, 1 topic, 0 phrases, 0 errors, 4 warnings",
       1},
      {"a context name of two topics, also once cut",
       {{"a.hlp", ";CONTEXT same\r\n;INDEX a\r\n;ENDCONTEXT\r\n;CONTEXT " +
                      longName + "\r\n;ENDCONTEXT\r\n"},
        {"b.hlp", ";CONTEXT same\r\n;ENDCONTEXT\r\n;CONTEXT " + longName +
                      "x\r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp", "b.hlp"},
       {"a.hlp:4: warning: the context name is cut to 32 characters: \"" +
            std::string(32, 'n') + "\" [-Wname-cut]",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): report lines
        "b.hlp:1: warning: the context name \"same\" is another topic's too, "
        "so that their links cannot be told apart [-Wduplicate-context]",
        "a.hlp:1: note: the topic \"same\" is first here",
        "b.hlp:3: warning: the context name is cut to 32 characters: \"" +
            std::string(32, 'n') + "\" [-Wname-cut]",
        "b.hlp:3: warning: the context name \"" + std::string(32, 'n') +
            "\" is another topic's too, so that their links cannot be told "
            "apart [-Wduplicate-context]",
        "a.hlp:4: note: the topic \"" + std::string(32, 'n') +
            "\" is first here"},
       "2 sources, 4 topics, 1 phrase, 0 errors, 4 warnings",
       1},
      {"a long line going on with a keyword",
       {{"a.hlp", ";CONTEXT one\r\n" + std::string(255, 'x') +
                      ";INDEX hidden\r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:2: warning: the line is longer than 255 characters and goes "
        "on with \";INDEX\", which is read as a keyword line of its own "
        "[-Wcontinued-keyword]"},
       "1 source, 1 topic, 1 phrase, 0 errors, 1 warning",
       1},
      {"control characters in file names, spelled out",
       {{"a\nb.hlp", "x\r\n"}, {"t\tb.hlp", "x\r\n"}, {"e\x1b.hlp", "x\r\n"}},
       {"1", "*.hlp", "gone\x7f.hlp"},
       {"a\\nb.hlp:1: warning: no topic: the source has no \";CONTEXT\" "
        "line, so nothing in it is indexed [-Wmissing-topic]",
        "e\\x1B.hlp:1: warning: no topic: the source has no \";CONTEXT\" "
        "line, so nothing in it is indexed [-Wmissing-topic]",
        "t\\tb.hlp:1: warning: no topic: the source has no \";CONTEXT\" "
        "line, so nothing in it is indexed [-Wmissing-topic]",
        "bruntel-check: error: unable to open C:\\WORK\\GONE\\x7F.HLP: no "
        "such file"},
       "3 sources, 0 topics, 0 phrases, 1 error, 3 warnings",
       10},
      // Faults that once passed unseen, each at the input that shows it.
      {"a big-endian UTF-16 mark alone",
       {{"a.hlp", "\xfe\xff"}},
       {"1", "a.hlp"},
       {kUtf16Warning},
       "1 source, 0 topics, 0 phrases, 0 errors, 1 warning",
       1},
      {"NUL bytes on two lines, told once",
       {{"a.hlp", std::string("a\0\nb\0\n", 6)}},
       {"1", "a.hlp"},
       {"a.hlp:1: warning: the line holds a NUL byte, which ends it; a file "
        "with NUL bytes may be saved as UTF-16, which is not read as text "
        "[-Wnul-byte]",
        "a.hlp:1: warning: no topic: the source has no \";CONTEXT\" line, so "
        "nothing in it is indexed [-Wmissing-topic]"},
       "1 source, 0 topics, 0 phrases, 0 errors, 2 warnings",
       1},
      {"an ordinary 256-character line after a cut phrase",
       {{"a.hlp", ";CONTEXT one\r\n;INDEX " + longLine + "\r\n" +
                      std::string(256, 'y') + "\r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:2: warning: the line is longer than 255 characters: its "
        "phrase is cut there, and the rest is read as a line of its own "
        "[-Wphrase-cut]"},
       "1 source, 1 topic, 1 phrase, 0 errors, 1 warning",
       1},
      {"the first occurrence's topic after an ignored one",
       {{"a.hlp",
         ";CONTEXT a\r\n;CONTEXT b\r\n;INDEX x\r\n;ENDCONTEXT\r\n;CONTEXT "
         "c\r\n;INDEX x\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:2: warning: \";CONTEXT\" inside the open topic \"a\" (line 1) "
        "is ignored, and the phrases after it go to that topic; is its "
        "\";ENDCONTEXT\" missing? [-Wnested-context]",
        "a.hlp:5: warning: the topic \"c\" is not closed by \";ENDCONTEXT\" "
        "before the end of the file [-Wunclosed-topic]",
        "a.hlp:6: error: index \"x\" is duplicate",
        "a.hlp:3: note: \"x\" is first here, in the topic \"a\""},
       "1 source, 2 topics, 2 phrases, 1 error, 2 warnings",
       4},
      {"fellows that differ only in trailing blanks",
       {{"a.hlp",
         ";CONTEXT one\r\n;INDEX b \r\n;INDEX b  \r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp"},
       {"a.hlp:3: warning: the phrase \"b  \" differs from \"b \" only in "
        "trailing blanks [-Wtrailing-blanks]",
        "a.hlp:2: note: \"b \" is first here, in the topic \"one\""},
       "1 source, 1 topic, 2 phrases, 0 errors, 1 warning",
       1},
      {"a repeat after a whole batch of phrases",
       {{"a.hlp", manyPhrases}},
       {"1", "a.hlp"},
       {"a.hlp:4098: error: index \"p0\" is duplicate",
        "a.hlp:2: note: \"p0\" is first here, in the topic \"one\""},
       "1 source, 1 topic, 4097 phrases, 1 error, 0 warnings",
       4},
      {"an absolute path into the working directory, and into a sibling",
       {{"/work/a.hlp", "x\r\n"}, {"/worky/a.hlp", "x\r\n"}},
       {"1", "\\work\\a.hlp", "\\worky\\a.hlp"},
       {"a.hlp:1: warning: no topic: the source has no \";CONTEXT\" line, so "
        "nothing in it is indexed [-Wmissing-topic]",
        "/worky/a.hlp:1: warning: no topic: the source has no \";CONTEXT\" "
        "line, so nothing in it is indexed [-Wmissing-topic]"},
       "2 sources, 0 topics, 0 phrases, 0 errors, 2 warnings",
       1},
      {"a context name ended by a blank, as in \"name = 12\"",
       {{"a.hlp",
         ";CONTEXT a =1\r\n;INDEX x\r\n;ENDCONTEXT\r\n;CONTEXT fileOpen = "
         "12\r\n;INDEX y\r\n;ENDCONTEXT\r\n"}},
       {"1", "a.hlp"},
       {},
       "1 source, 2 topics, 2 phrases, 0 errors, 0 warnings",
       0},
      {"lines after a 254-character line, and a 78-character response line",
       {{"a.hlp", ";CONTEXT one\r\n" + std::string(254, 'z') +
                      "\r\n;INDEX\r\n"
                      ";ENDCONTEXT\r\n"},
        {"list.rsp", "a.hlp" + std::string(73, ' ') + "\r\n"}},
       {"1", "@list.rsp"},
       {"a.hlp:3: warning: empty phrase [-Wempty-phrase]"},
       "1 source, 1 topic, 1 phrase, 0 errors, 1 warning",
       1},
  };
  // All rows run even when one fails, since the comparisons are EXPECT and not ASSERT; the trace
  // adds the row's name to each failure, which would otherwise carry only the line inside
  // expectReport().
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeHost host;
    // The messages show this directory as C:\WORK. A finding inside a source uses the host's path
    // instead, relative when the file is below this directory: /work/a.hlp is told as "a.hlp", but
    // /worky/a.hlp in full, although its path begins with the same letters.
    host.setWorkingDirectory("/work");
    for (const auto& [path, contents] : row.files) host.addFile(path, contents);
    // The dangling link is there in every row, not just in the one that names it. So the row that
    // expands "*.hlp" over names with control characters also shows that a pattern passes over
    // such a link: it expects 3 sources and no word about link.hlp.
    host.addBrokenLink("link.hlp");
    // Runs the row and compares. The host was built for this row alone, so rows can be added,
    // removed or reordered freely.
    expectReport(checkWith(host, row.argv), row.report, row.summary,
                 row.status);
  }
}

// A source that opens but fails while being read is an error with status 10, like one that cannot
// be opened. What was read before the failure still counts, and the error is placed at a line of
// the source instead of under the program's name.
TEST(CheckerTest, AReadErrorIsAnError) {
  FakeHost host;
  host.setWorkingDirectory("/work");
  // Two lines and no ";ENDCONTEXT", so that the topic is still open when reading fails. That shows
  // the end-of-source checks running after a failed read too: the unclosed topic is told along
  // with the error.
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
  // Lies in a subdirectory, so "*.hlp" does not reach it and it is read only where the command
  // line names it, after gone.hlp. Its "pear" is the third one, and the note must still point to
  // the first, in one.hlp, not to the one in two.hlp.
  host.addFile("help/three.hlp", ";CONTEXT third\r\n;INDEX pear\r\n");
  CheckResult result =
      checkWith(host, {"1", "*.hlp", "gone.hlp", "help\\three.hlp"});
  // The first error is the repeated "pear" in two.hlp, which gives 4. The missing gone.hlp would
  // give 10, but it comes later and no longer changes the status.
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(
      result.report,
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
  // for it (here also that of the repeat before it), tells no finding
  // twice (memory can run out while the report is written), and nothing
  // leaks. An allocation that may fail without harm (the sort's scratch
  // buffer) leaves the whole report.
  const char* argv[] = {"bruntel-check", "1", "*.hlp", "a.hlp"};
  // Used for the undisturbed run and again before each pass of the sweep, so that every report is
  // compared with one from the same files.
  auto fill = [](FakeHost& host) {
    host.setWorkingDirectory("/work");
    host.addFile("a.hlp", ";CONTEXT one\r\n;INDEX x\r\n;ENDCONTEXT\r\n");
    // The warnings are placed in this file because it is read once, while a.hlp is read twice, by
    // the pattern and by its name. A warning in a.hlp would be told twice with the same words, and
    // the search for doubled lines below would take that for a mistake.
    host.addFile("b.hlp", ";INDEX stray\r\n;CONTEXT two\r\n;INDEX y\r\n");
  };
  FakeHost clean;
  fill(clean);
  // The report of a run in which no allocation is made to fail. A later report equal to it means
  // that the failure did no harm. The arguments must stay the same as those in argv above, less
  // the program name.
  const CheckResult whole = checkWith(clean, {"1", "*.hlp", "a.hlp"});
  // Stops here if the plain run is already wrong; the sweep would otherwise repeat that one
  // mistake in every pass.
  ASSERT_EQ(whole.status, 4);
  // Optional, so that each pass can build its host and destroy it again between the two counts of
  // live allocations. The lambdas share it and the variables below by reference.
  std::optional<FakeHost> host;
  std::string report;
  int status = -1;
  std::size_t liveBefore = 0;
  std::size_t liveAfter = 0;
  std::size_t outOfMemory = 0;
  // Takes three steps: the first prepares a pass, the second does the run in which an allocation
  // may be made to fail, and the third judges the outcome and is told whether a failure was
  // triggered.
  std::size_t injected = test::sweepAllocationFailures(
      [&] {
        report.clear();
        // Room for the whole report is taken ahead of time, so that gathering it needs no
        // allocation during the run and the failures hit the checker instead of the test's own
        // string. It also has to happen before the count on the next line, or the buffer would
        // look like a leak.
        report.reserve(4096);
        // Counted before the host is built. The host therefore has to be gone again before the
        // second count, and whatever is left over then was leaked by the run.
        liveBefore = test::liveAllocations();
        host.emplace();
        fill(*host);
      },
      [&] {
        test::MemorySink out(report);
        // The 4 is the number of entries in argv, program name included. The call is made
        // directly, not through checkWith(), whose vector and result string would allocate during
        // the run as well.
        status = runCheck(4, argv, *host, out, "\n");
        // Comes first after the run, so that a failure that has not struck yet cannot strike in
        // the teardown or in the code that judges the pass.
        test::disarmAllocationFailure();
        host.reset();
        liveAfter = test::liveAllocations();
      },
      [&](bool triggered) {
        EXPECT_EQ(liveAfter, liveBefore);
        // Holds for every pass, whether memory ran out or not: the repeated phrase and exhausted
        // memory both end with 4. The status alone therefore cannot tell the two apart, which is
        // why the report is examined next.
        EXPECT_EQ(status, 4);
        // An unchanged report needs no further look. Past this line the report differs from the
        // whole one, and the only accepted reason is exhausted memory, so the message for it must
        // be there.
        if (!triggered || report == whole.report) return;
        ++outOfMemory;
        EXPECT_NE(report.find("error: out of memory\n"), std::string::npos)
            << report;
        std::vector<std::string> told;
        std::istringstream text(report);
        for (std::string line; std::getline(text, line);) told.push_back(line);
        // Sorting brings equal lines together, as adjacent_find compares neighbours only; a
        // finding told once before the failure and again after it need not stand on adjacent
        // lines. This works because the whole report of this fixture has no two equal lines.
        std::sort(told.begin(), told.end());
        EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end())
            << report;
      });
  RecordProperty("failed_allocations", static_cast<int>(injected));
  // Guards against a sweep that proves nothing: if failures were never triggered, or never changed
  // a report, the checks above would be skipped and the test would still pass.
  EXPECT_GT(outOfMemory, 20u);
}

// A project with two warnings of two kinds, checked with options.
TEST(CheckerTest, OptionsBeforeTheValueTuneTheWarningsAndTheForm) {
  // Like the row of the first test but without files, as all rows share one source, and without a
  // name, as the arguments themselves identify the row.
  struct Row {
    std::vector<const char*> argv;
    std::vector<std::string> report;  // before the summary
    std::string summary;
    int status;
  };
  const std::string high =
      "a.hlp:2: warning: the phrase \"\xc4pfel\" begins with byte 0xC4, which "
      "has no letter heading: it is listed under the heading before it "
      "[-Whigh-byte-initial]";
  const std::string glued =
      "a.hlp:3: warning: the keyword \";INDEX\" runs into its text; the "
      "phrase is \"fig\" [-Wglued-keyword]";
  // Follows every usage error on the same line. Those rows also expect 0 sources, although a.hlp
  // exists: a bad option or value ends the run before a source is read.
  const std::string usage =
      "; usage: bruntel-check [option...] value file [file...]";
  // The limit of --max-warnings is inclusive: with 2 warnings, 2 gives status 0 and 1 gives status
  // 1, and the warnings are told either way. With a.hlp named twice there are 4 warnings, well
  // within 9, but the 2 repeats still give status 4. A kind turned off by -Wno- is different: it
  // is neither told nor counted.
  const Row rows[] = {
      {{"1", "a.hlp"},
       {high, glued},
       "1 source, 1 topic, 2 phrases, 0 errors, 2 warnings",
       1},
      {{"-Wno-high-byte-initial", "1", "a.hlp"},
       {glued},
       "1 source, 1 topic, 2 phrases, 0 errors, 1 warning",
       1},
      {{"-Wno-high-byte-initial", "-Wno-glued-keyword", "1", "a.hlp"},
       {},
       "1 source, 1 topic, 2 phrases, 0 errors, 0 warnings",
       0},
      // The last one given wins.
      {{"-Wno-glued-keyword", "-Wglued-keyword", "1", "a.hlp"},
       {high, glued},
       "1 source, 1 topic, 2 phrases, 0 errors, 2 warnings",
       1},
      {{"--max-warnings=2", "1", "a.hlp"},
       {high, glued},
       "1 source, 1 topic, 2 phrases, 0 errors, 2 warnings",
       0},
      {{"--max-warnings=1", "1", "a.hlp"},
       {high, glued},
       "1 source, 1 topic, 2 phrases, 0 errors, 2 warnings",
       1},
      // Errors are never turned off, nor forgiven.
      {{"--max-warnings=9", "1", "a.hlp", "a.hlp"},
       {high, glued, high, "a.hlp:2: error: index \"\xc4pfel\" is duplicate",
        "a.hlp:2: note: \"\xc4pfel\" is first here, in the topic \"one\"",
        glued, "a.hlp:3: error: index \"fig\" is duplicate",
        "a.hlp:3: note: \"fig\" is first here, in the topic \"one\""},
       "2 sources, 2 topics, 4 phrases, 2 errors, 4 warnings",
       4},
      {{"-Wno-duplicate", "1", "a.hlp"},
       {"bruntel-check: error: unknown warning kind \"duplicate\" in "
        "\"-Wno-duplicate\" (bruntel-check --help lists them)" +
        usage},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       2},
      {{"-Wbogus", "1", "a.hlp"},
       {"bruntel-check: error: unknown warning kind \"bogus\" in \"-Wbogus\" "
        "(bruntel-check --help lists them)" +
        usage},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       2},
      {{"-x", "1", "a.hlp"},
       {"bruntel-check: error: unknown option \"-x\"" + usage},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       2},
      {{"--max-warnings=many", "1", "a.hlp"},
       {"bruntel-check: error: the option \"--max-warnings=many\" needs a "
        "count of warnings: digits, such as 0 or 25" +
        usage},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       2},
      {{"--format=xml", "1", "a.hlp"},
       {"bruntel-check: error: unknown format \"xml\" in \"--format=xml\" "
        "(formats: plain, github)" +
        usage},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       2},
      // "--" ends the options: what follows is the value, even a dash.
      {{"--", "1", "a.hlp"},
       {high, glued},
       "1 source, 1 topic, 2 phrases, 0 errors, 2 warnings",
       1},
      {{"--", "-Wno-glued-keyword", "a.hlp"},
       {"bruntel-check: error: the value \"-Wno-glued-keyword\" does not "
        "begin with a digit" +
        usage},
       "0 sources, 0 topics, 0 phrases, 1 error, 0 warnings",
       2},
      // After the value everything is a file.
      {{"1", "a.hlp", "-Wno-glued-keyword"},
       {high, glued,
        "bruntel-check: error: unable to open C:\\WORK\\-WNO-GLU: no such "
        "file, nor one whose long name cuts to \"-WNO-GLU\""},
       "1 source, 1 topic, 2 phrases, 1 error, 2 warnings",
       10},
      {{"--format=github", "-Wno-high-byte-initial", "1", "a.hlp", "gone.hlp",
        "a.hlp"},
       // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): report lines
       {"::warning file=a.hlp,line=3,title=glued-keyword::the keyword "
        "\";INDEX\" runs into its text; the phrase is \"fig\"",
        "::error title=cannot-open::unable to open C:\\WORK\\GONE.HLP: no "
        "such file",
        "::error file=a.hlp,line=2,title=duplicate::index \"\xc4pfel\" is "
        "duplicate",
        "::notice file=a.hlp,line=2,title=duplicate::\"\xc4pfel\" is first "
        "here, in the topic \"one\"",
        "::warning file=a.hlp,line=3,title=glued-keyword::the keyword "
        "\";INDEX\" runs into its text; the phrase is \"fig\"",
        "::error file=a.hlp,line=3,title=duplicate::index \"fig\" is "
        "duplicate",
        "::notice file=a.hlp,line=3,title=duplicate::\"fig\" is first here, "
        "in the topic \"one\""},
       "2 sources, 2 topics, 4 phrases, 3 errors, 2 warnings",
       10},
  };
  for (const Row& row : rows) {
    // Prints the argument list on failure, which is what tells these rows apart.
    SCOPED_TRACE(::testing::PrintToString(row.argv));
    FakeHost host;
    host.setWorkingDirectory("/work");
    host.addFile("a.hlp",
                 ";CONTEXT one\r\n;INDEX \xc4pfel\r\n;INDEXfig\r\n"
                 ";ENDCONTEXT\r\n");
    expectReport(checkWith(host, row.argv), row.report, row.summary,
                 row.status);
  }
}

// Property values and message text are escaped by different rules, because a comma or a colon
// separates only in the properties. The file name below has both and so must lose them, while the
// message keeps such characters.
TEST(CheckerTest, TheGithubFormEscapesWhatItsCommandsWouldRead) {
  // A file name with GitHub's separators, a percent sign and a tab; a
  // phrase with a percent sign.
  FakeHost host;
  host.setWorkingDirectory("/work");
  host.addFile("50%,a:b\tc.hlp",
               ";CONTEXT t\r\n;INDEX 100%\r\n;INDEX 100%\r\n;ENDCONTEXT\r\n");
  CheckResult result = checkWith(host, {"--format=github", "1", "*.hlp"});
  EXPECT_EQ(result.status, 4);
  // In the file property "%" becomes %25, "," becomes %2C and ":" becomes %3A. The tab is spelled
  // out as a backslash and a "t", as in the plain form, not as a percent code. The summary stays
  // an ordinary line even in this format.
  EXPECT_EQ(result.report,
            lines({"::error file=50%25%2Ca%3Ab\\tc.hlp,line=3,title=duplicate"
                   "::index \"100%25\" is duplicate",
                   "::notice file=50%25%2Ca%3Ab\\tc.hlp,line=2,title="
                   "duplicate::\"100%25\" is first here, in the topic \"t\"",
                   "bruntel-check: 1 source, 1 topic, 2 phrases, 1 error, 0 "
                   "warnings"}));
  // Called directly to cover carriage return and line feed, which the fixture above does not
  // contain. Both helpers encode them and the percent sign; only this one also encodes ":" and
  // ",".
  EXPECT_EQ(githubProperty("a%b\r\nc:d,e"), "a%25b%0D%0Ac%3Ad%2Ce");
  EXPECT_EQ(githubMessage("a%b\r\nc:d,e"), "a%25b%0D%0Ac:d,e");
  // The length of 9 counts the characters after the escapes are resolved. Bytes below 0x20 and
  // 0x7F are spelled out, with short forms for line feed, tab and carriage return. The blank, the
  // byte 0x80 and the backslash pass unchanged, so 8-bit phrases and DOS paths appear as they are.
  EXPECT_EQ(escapeControls(std::string("\x01\x1f\x7f\n\t\r \x80\\", 9)),
            "\\x01\\x1F\\x7F\\n\\t\\r \x80\\");
}

// Words go in without the leading ";" and in any case, and the keyword comes back with it. Two
// edits are still near: "IDX" lacks the N and the E of INDEX. Three are not: "comment" would need
// three letters replaced to become CONTEXT, and "IN" needs three more to become INDEX. Without
// that limit ordinary comment lines would draw warnings.
TEST(CheckerTest, KeywordTyposAreOneOrTwoEditsFromAKeyword) {
  struct Row {
    const char* word;
    const char* keyword;  // "" for none
  };
  // "INDEX" and "context" expect no answer because a word that is a keyword already is no typo,
  // whatever its case. "ENDCONTEXTUALLY" is five letters too long. "NIDEX" and "ENDCOTNEXT" have
  // two neighbouring letters swapped.
  const Row rows[] = {
      {"INDX", ";INDEX"},
      {"indx", ";INDEX"},
      {"INDXE", ";INDEX"},
      {"IDX", ";INDEX"},
      {"INDEXX", ";INDEX"},
      {"NIDEX", ";INDEX"},
      {"CONTXT", ";CONTEXT"},
      {"CONTENT", ";CONTEXT"},
      {"ENDCONTEX", ";ENDCONTEXT"},
      {"ENDCONTXT", ";ENDCONTEXT"},
      {"ENDCOTNEXT", ";ENDCONTEXT"},
      {"NDCONTEXT", ";ENDCONTEXT"},
      {"INDEX", ""},
      {"context", ""},
      {"IN", ""},
      {"comment", ""},
      {"", ""},
      {"see", ""},
      {"ENDCONTEXTUALLY", ""},
      {"note", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    // The empty string stands for "no keyword near", so that one comparison serves both kinds of
    // row.
    EXPECT_EQ(keywordNear(row.word).value_or(""), row.keyword);
  }
}

TEST(CheckerTest, HelpAndVersionAnswerWithStatusZero) {
  // Has neither files nor a working directory, as the help and the version are answered without
  // reading a source. The run further down names a.hlp, which does not exist here, and must still
  // give the plain help.
  FakeHost host;
  CheckResult version = checkWith(host, {"--version"});
  EXPECT_EQ(version.status, 0);
  // BRUNTEL_VERSION must be defined by the build as a string literal: it is joined with its
  // neighbours at compile time.
  EXPECT_EQ(version.report, "bruntel-check " BRUNTEL_VERSION "\n");
  CheckResult help = checkWith(host, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.report.starts_with(
      "usage: bruntel-check [option...] value file [file...]\n"));
  EXPECT_NE(help.report.find("  --version "), std::string::npos);
  EXPECT_NE(help.report.find("  1   warnings only"), std::string::npos);
  // As options, before the value, whatever follows.
  EXPECT_EQ(checkWith(host, {"-Wno-utf16", "--help", "1", "a.hlp"}).report,
            help.report);
  // Walks the help line by line and keeps each one within 79 characters, so that it does not wrap
  // on an 80-column terminal. The walk relies on the text ending in a newline: `at` then lands
  // exactly on size() after the last line.
  for (std::size_t at = 0; at < help.report.size();) {
    std::size_t end = help.report.find('\n', at);
    EXPECT_LE(end - at, 79u) << help.report.substr(at, end - at);
    at = end + 1;
  }
}

// Fails when a kind is added to allKinds() without being described in both places, or is renamed
// in one of them only. It does not look for the reverse, an entry in the documents that is no
// longer a kind.
TEST(CheckerTest, EveryKindIsListedInTheHelpAndTheManPage) {
  FakeHost host;
  const std::string help = checkWith(host, {"--help"}).report;
  // Read from the source tree, whose path the build passes in, and not through the host. It is the
  // template of the page, before the build fills it in.
  std::ifstream file(BRUNTEL_SOURCE_DIR "/doc/bruntel-check.1.in");
  ASSERT_TRUE(file) << "no man page";
  // The extra parentheses around the first iterator are needed: without them C++ would take this
  // line for the declaration of a function named page.
  const std::string page((std::istreambuf_iterator<char>(file)),
                         std::istreambuf_iterator<char>());
  // Covers errors as well as warnings, since allKinds() lists both and the severity is looked at
  // below.
  for (const KindInfo& kind : allKinds()) {
    SCOPED_TRACE(kind.name);
    const std::string name(kind.name);
    // A line of its own in the help, and in the page as troff spells it.
    EXPECT_NE(help.find("\n  " + name + " "), std::string::npos);
    // Only warnings are written with -W, as only they can be turned on and off; "-Wno-duplicate"
    // is refused because a duplicate is an error. Each hyphen becomes "\-" for troff, so
    // glued-keyword is looked for as "\-Wglued\-keyword".
    std::string spelled = kind.severity == Severity::warning ? "\\-W" : "";
    for (char c : name)
      spelled += c == '-' ? std::string("\\-") : std::string(1, c);
    // The line end is part of what is searched for, so a longer name cannot stand in for a shorter
    // one: an entry for duplicate-context does not count as one for duplicate. The blank after the
    // name does the same in the search of the help.
    EXPECT_NE(page.find(".B " + spelled + "\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace bruntel
