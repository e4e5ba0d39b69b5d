// Runs the built tool as a user would, each case in a fresh directory that
// is its working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/lines.h"
#include "testing/run_process.h"
#include "testing/scratch_dir.h"

namespace bruntel {
namespace {

using test::ProcessLimits;
using test::ProcessResult;
using test::ScratchDir;

// The command that starts `tool` (the built one unless given) followed by
// `args`: under the emulator where a cross build's programs need it.
std::vector<std::string> toolCommand(std::vector<std::string> args,
                                     const std::string& tool = BRUNTEL_BINARY) {
  args.insert(args.begin(), tool);
  if (BRUNTEL_EMULATOR[0] != '\0') args.insert(args.begin(), BRUNTEL_EMULATOR);
  return args;
}

ProcessResult runTool(const ScratchDir& dir, std::vector<std::string> args,
                      const ProcessLimits& limits = {}) {
  return test::runProcess(toolCommand(std::move(args)), dir.path(), limits);
}
ProcessResult runChecker(const ScratchDir& dir, std::vector<std::string> args) {
  return test::runProcess(toolCommand(std::move(args), BRUNTEL_CHECK_BINARY),
                          dir.path());
}

// The message for `name` below the scratch directory that cannot be opened.
std::function<std::string(const ScratchDir&)> cannotOpen(const char* name) {
  return [name](const ScratchDir& d) {
    return "Error: unable to open " + d.dosPath(name) + ".\r\n";
  };
}

const char* const kAlpha = test::kAlphaSource;
const char* const kBeta = test::kBetaSource;
const char kEarlier[] = "earlier index\r\n";

TEST(ToolTest, TypicalRunWritesIndexTxtInTheWorkingDirectory) {
  ScratchDir dir;
  dir.write("alpha.hlp", kAlpha);
  dir.write("Beta.HLP", kBeta);
  dir.write("notes.txt", ";CONTEXT n\r\n;INDEX never\r\n");
  ProcessResult result = runTool(dir, {"100", "*.HLP"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(dir.read("INDEX.TXT"), test::alphaBetaTopic());
}

TEST(ToolTest, AByteOrderMarkStartsNoLineOfASourceOrResponseFile) {
  // As editors save UTF-8: without the rule the first topic is lost.
  const std::string mark = "\xef\xbb\xbf";
  ScratchDir dir;
  dir.write("alpha.hlp", mark + kAlpha);
  dir.write("beta.hlp", mark + kBeta);
  dir.write("list.rsp", mark + "alpha.hlp\r\nbeta.hlp\r\n");
  ProcessResult result = runTool(dir, {"100", "@list.rsp"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(dir.read("INDEX.TXT"), test::alphaBetaTopic());
}

TEST(ToolTest, EveryOutcomeHasItsMessageAndStatus) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::function<std::string(const ScratchDir&)> output;
    bool written;
    std::function<void(const ScratchDir&)> setUp = [](const ScratchDir&) {};
  };
  auto text = [](std::string s) {
    return [s](const ScratchDir&) { return s; };
  };
  const std::string usage = "Usage:\r\n BRUNTEL value file [file...]\r\n";
  const std::string cannotCreate = "Error: unable to create INDEX.TXT\r\n";
  const Row rows[] = {
      {"no arguments", {}, 2, text(usage), false},
      {"one item", {"100"}, 2, text(usage), false},
      {"file name as item 0", {"alpha.hlp", "beta.hlp"}, 2, text(usage), false},
      {"empty and blank arguments", {"", " ", "\t"}, 2, text(usage), false},
      {"comma-separated sources",
       {"100", "alpha.hlp,beta.hlp"},
       0,
       text(""),
       true},
      {"response file with commas",
       {"7", "@list.rsp"},
       0,
       text(""),
       true,
       [](const ScratchDir& d) {
         d.write("list.rsp", " alpha.hlp ,\r\nbeta.hlp\r\n");
       }},
      {"duplicate across two sources",
       {"1", "alpha.hlp", "again.hlp"},
       4,
       text("Error: index \"apple\" is duplicate\r\n"),
       false,
       [](const ScratchDir& d) {
         d.write("again.hlp", ";CONTEXT z\r\n;INDEX apple\r\n");
       }},
      {"same source twice",
       {"1", "beta.hlp", "BETA.HLP"},
       4,
       text("Error: index \"Banana\" is duplicate\r\n"),
       false},
      {"missing source after earlier ones",
       {"1", "alpha.hlp", "gone.hlp"},
       10,
       cannotOpen("GONE.HLP"),
       false},
      {"source that is a directory",
       {"1", "sub.hlp"},
       10,
       cannotOpen("SUB.HLP"),
       false,
       [](const ScratchDir& d) { d.makeDirectory("sub.hlp"); }},
      {"source that is a FIFO",
       {"1", "pipe.hlp"},
       10,
       cannotOpen("PIPE.HLP"),
       false,
       [](const ScratchDir& d) { d.makeFifo("pipe.hlp"); }},
      {"another drive",
       {"1", "D:x.hlp"},
       10,
       text("Error: unable to open D:\\X.HLP.\r\n"),
       false},
      {"wildcard matching nothing", {"1", "*.NONE"}, 0, text(""), true},
      {"found name holding a backslash",
       {"1", "*.hlp"},
       10,
       cannotOpen("a\\b.hlp"),
       false,
       [](const ScratchDir& d) {
         d.write("a\\b.hlp", kAlpha);
         d.write("a/b.hlp", kBeta);  // where the name re-split would lead
       }},
      {"INDEX.TXT cannot be created",
       {"1", "alpha.hlp"},
       11,
       text(cannotCreate),
       false,
       [](const ScratchDir& d) { d.makeDirectory("INDEX.TXT"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.write("alpha.hlp", kAlpha);
    dir.write("beta.hlp", kBeta);
    row.setUp(dir);
    const bool indexIsDirectory = row.status == 11;
    if (!indexIsDirectory) dir.write("INDEX.TXT", kEarlier);
    ProcessResult result = runTool(dir, row.args);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.output, row.output(dir));
    if (!indexIsDirectory) {
      std::string index = dir.read("INDEX.TXT");
      if (row.written) {
        EXPECT_EQ(index.rfind(";INDEX hcIndex\r\n", 0), 0u);
      } else {
        EXPECT_EQ(index, kEarlier);  // a failed run leaves it untouched
      }
    }
  }
}

TEST(ToolTest, FindsLongDottedAndDotLedNamesByTheirDosForm) {
  struct Row {
    const char* argument;
    const char* file;
  };
  const Row rows[] = {
      {"user.guide.chapter1.hlp", "user.guide.chapter1.hlp"},
      {"a.b.longname.txt", "a.b.longname.txt"},
      {".averyverylong.hlp", ".averyverylong.hlp"},
      {"readme..", "README."},
      {"averyverylongname.txt", "averyverylongname.txt"},
      {"TOPICS.HLP", "topics.hlp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argument);
    ScratchDir dir;
    dir.write(row.file, test::kAlphaSource);
    ProcessResult result = runTool(dir, {"100", row.argument});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_NE(dir.read("INDEX.TXT").find(" \x02 apple \x02\r\n"),
              std::string::npos);
  }
}

TEST(ToolTest, BadInputsHaveTheirDefinedOutcome) {
  std::string randomBytes;
  std::uint32_t state = 12345;
  for (int i = 0; i < 1 << 16; ++i) {
    state = state * 1103515245u + 12345u;
    randomBytes += static_cast<char>(state >> 24);
  }
  const std::string megabytes(4 << 20, 'm');
  auto text = [](std::string s) {
    return [s](const ScratchDir&) { return s; };
  };
  struct Row {
    const char* name;
    std::function<void(const ScratchDir&)> setUp;
    std::vector<std::string> args;
    int status;
    std::function<std::string(const ScratchDir&)> output;
  };
  const Row rows[] = {
      {"random bytes",
       [&](const ScratchDir& d) { d.write("bad.hlp", randomBytes); },
       {"1", "bad.hlp"},
       0,
       text("")},
      {"only NUL bytes",
       [](const ScratchDir& d) { d.write("bad.hlp", std::string(5000, '\0')); },
       {"1", "bad.hlp"},
       0,
       text("")},
      {"no line feed at all",
       [&](const ScratchDir& d) { d.write("bad.hlp", megabytes); },
       {"1", "bad.hlp"},
       0,
       text("")},
      {"a line of megabytes inside a block",
       [&](const ScratchDir& d) {
         d.write("bad.hlp", ";CONTEXT c\n;INDEX " + megabytes + "\n;INDEX " +
                                megabytes + "\n");
       },
       {"1", "bad.hlp"},
       4,
       text("Error: index \"" + std::string(248, 'm') + "\" is duplicate\r\n")},
      {"a dangling link",
       [](const ScratchDir& d) { d.makeSymlink("nowhere", "bad.hlp"); },
       {"1", "bad.hlp"},
       10,
       cannotOpen("BAD.HLP")},
      {"a device that never ends",
       [](const ScratchDir& d) { d.makeSymlink("/dev/zero", "bad.hlp"); },
       {"1", "bad.hlp"},
       10,
       cannotOpen("BAD.HLP")},
      {"a response file that is a directory",
       [](const ScratchDir& d) { d.makeDirectory("list.rsp"); },
       {"1", "@list.rsp"},
       2,
       text("Usage:\r\n BRUNTEL value file [file...]\r\n")},
      {"a huge response file",
       [](const ScratchDir& d) {
         std::string lines;
         for (int i = 0; i < 200000; ++i) lines += "  ,  , \r\n";
         d.write("list.rsp", lines + "alpha.hlp\r\n");
       },
       {"1", "@list.rsp"},
       0,
       text("")},
      {"arguments of commas only",
       [](const ScratchDir&) {},
       {"1", ",,,", ","},
       0,
       text("")},
      {"a specification of 10,000 characters",
       [](const ScratchDir&) {},
       {"1", std::string(10000, 'x')},
       10,
       cannotOpen("XXXXXXXX")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.write("alpha.hlp", kAlpha);
    row.setUp(dir);
    ProcessResult result = runTool(dir, row.args);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.output, row.output(dir));
  }
}

TEST(ToolTest, TheFirstRepeatInReadingOrderEndsTheRun) {
  // Reversed digits, so that reading order is not phrase order.
  auto phrase = [](char prefix, std::size_t i) {
    std::string digits = std::to_string(100000 + i);
    return prefix + std::string(digits.rbegin(), digits.rend());
  };
  auto source = [&phrase](char prefix, std::size_t count,
                          std::map<std::size_t, std::string> planted) {
    std::string text = ";CONTEXT c\r\n";
    for (std::size_t i = 0; i < count; ++i) {
      auto it = planted.find(i);
      text +=
          ";INDEX " + (it == planted.end() ? phrase(prefix, i) : it->second);
      text += "\r\n";
    }
    return text;
  };
  // Enough phrases ahead of the repeats for the index to take batches sorted.
  const std::string base = source('b', 40000, {});
  const std::string late = source('s', 3000, {{2990, phrase('b', 17)}});
  auto duplicate = [](const std::string& p) {
    return [p](const ScratchDir&) {
      return "Error: index \"" + p + "\" is duplicate\r\n";
    };
  };
  struct Row {
    const char* name;
    std::function<void(const ScratchDir&)> setUp;
    std::vector<std::string> args;
    int status;
    std::function<std::string(const ScratchDir&)> output;
  };
  const Row rows[] = {
      {"late in a source",
       [&](const ScratchDir& d) { d.write("s.hlp", late); },
       {"1", "base.hlp", "s.hlp"},
       4,
       duplicate(phrase('b', 17))},
      {"two in one source, the later sorts first",
       [&](const ScratchDir& d) {
         d.write("s.hlp",
                 source('s', 3000,
                        {{1000, phrase('s', 900)}, {1500, phrase('s', 0)}}));
       },
       {"1", "base.hlp", "s.hlp"},
       4,
       duplicate(phrase('s', 900))},
      {"across sources",
       [&](const ScratchDir& d) {
         d.write("s.hlp", source('s', 3000, {}));
         d.write("t.hlp", source('t', 3000, {{2500, phrase('s', 2999)}}));
       },
       {"1", "base.hlp", "s.hlp", "t.hlp"},
       4,
       duplicate(phrase('s', 2999))},
      {"a phrase read thousands of lines before, a later repeat sorting first",
       [&](const ScratchDir& d) {
         d.write("s.hlp",
                 source('s', 5000,
                        {{4990, phrase('s', 3)}, {4991, phrase('s', 0)}}));
       },
       {"1", "base.hlp", "s.hlp"},
       4,
       duplicate(phrase('s', 3))},
      {"before a missing source",
       [&](const ScratchDir& d) { d.write("s.hlp", late); },
       {"1", "base.hlp", "s.hlp", "gone.hlp"},
       4,
       duplicate(phrase('b', 17))},
      // Opening the process's own memory works even for root; reading it
      // from its start fails.
      {"before an unreadable source",
       [&](const ScratchDir& d) {
         d.write("s.hlp", late);
         d.makeSymlink("/proc/self/mem", "bad.hlp");
       },
       {"1", "base.hlp", "s.hlp", "bad.hlp"},
       4,
       duplicate(phrase('b', 17))},
      {"the unreadable source without the repeat",
       [&](const ScratchDir& d) { d.makeSymlink("/proc/self/mem", "bad.hlp"); },
       {"1", "base.hlp", "bad.hlp"},
       10,
       cannotOpen("BAD.HLP")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.write("base.hlp", base);
    dir.write("INDEX.TXT", kEarlier);
    row.setUp(dir);
    ProcessResult result = runTool(dir, row.args);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.output, row.output(dir));
    EXPECT_EQ(dir.read("INDEX.TXT"), kEarlier);
  }
}

TEST(ToolTest, RunsOnASmallStack) {
  // Enough ascending phrases for the index to take the second source's
  // batch sorted; that path keeps its buffers off the stack.
  std::string tall = ";CONTEXT t\r\n";
  for (int i = 0; i < 4000; ++i)
    tall += ";INDEX phrase " + std::to_string(100000 + i) + "\r\n";
  std::string more = ";CONTEXT m\r\n";
  for (int i = 0; i < 100; ++i)
    more += ";INDEX more " + std::to_string(i) + "\r\n";
  ScratchDir dir;
  dir.write("tall.hlp", tall);
  dir.write("more.hlp", more);
  ASSERT_EQ(runTool(dir, {"1", "tall.hlp", "more.hlp"}).status, 0);
  const std::string expected = dir.read("INDEX.TXT");
  dir.write("INDEX.TXT", kEarlier);
  ProcessResult result =
      runTool(dir, {"1", "tall.hlp", "more.hlp"}, {.stack = 64 << 10});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(dir.read("INDEX.TXT"), expected);
}

TEST(ToolTest, WorksInAWorkingDirectoryDeeperThanFourThousandCharacters) {
  ScratchDir dir;
  std::string deep;
  while (dir.path().size() + deep.size() < 4050)
    deep += std::string(100, 'd') + "/";
  dir.write(deep + "alpha.hlp", kAlpha);
  ScratchDir::Entered entered(dir.path() + "/" + deep);
  ProcessResult result = test::runProcess(toolCommand({"100", "*.HLP"}), ".");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(dir.read(deep + "INDEX.TXT").rfind(";INDEX hcIndex\r\n", 0), 0u);
}

// A copy of the tool in `dir`, for a run as an unprivileged user, who may
// not reach the build tree (a checkout in a private directory).
std::string copyOfTheTool(const ScratchDir& dir) {
  const std::string tool = dir.path() + "/bruntel";
  std::filesystem::copy_file(BRUNTEL_BINARY, tool);
  dir.setMode("bruntel", 0755);
  return tool;
}

// The names in `dir` but for `except`: what a run must not leave behind.
std::vector<std::string> namesBut(const ScratchDir& dir,
                                  std::vector<std::string> except) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (std::find(except.begin(), except.end(), name) == except.end())
      names.push_back(name);
  }
  return names;
}

TEST(ToolTest, AFailedWriteLeavesTheEarlierIndexAndNothingElse) {
  std::string big;
  big += ";CONTEXT big\r\n";
  for (int i = 0; i < 5000; ++i)
    big += ";INDEX phrase number " + std::to_string(i) + "\r\n";
  // The full output's size places the limits: before the first byte, in
  // the middle and at the very last byte.
  long size = 0;
  {
    ScratchDir dir;
    dir.write("big.hlp", big);
    ASSERT_EQ(runTool(dir, {"1", "big.hlp"}).status, 0);
    size = static_cast<long>(dir.read("INDEX.TXT").size());
    ASSERT_GT(size, 100000);
  }
  const std::string cannotWrite = "Error: unable to write INDEX.TXT\r\n";
  struct Row {
    const char* name;
    bool toDevFull;
    long fileSize;
    bool outputClosed = false;
  };
  // The limit starts with its signal's default action, which would kill
  // the tool; the tool must take it as a failed write.
  const Row rows[] = {
      {"disk full", true, -1},
      {"file size limit before the first write", false, 0},
      {"file size limit of 4 KiB", false, 4096},
      {"file size limit in the middle", false, size / 2},
      {"file size limit at the last byte", false, size - 1},
      {"disk full, the message to a closed pipe", true, -1, true},
      {"file size limit, the message to a closed pipe", false, 4096, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.write("big.hlp", big);
    if (row.toDevFull) {
      dir.makeSymlink("/dev/full", "INDEX.TXT");
    } else {
      dir.write("INDEX.TXT", kEarlier);
    }
    ProcessResult result =
        runTool(dir, {"1", "big.hlp"},
                {.fileSize = row.fileSize, .outputClosed = row.outputClosed});
    EXPECT_EQ(result.status, 11);
    EXPECT_EQ(result.output, row.outputClosed ? "" : cannotWrite);
    // A device is written in place, and its link stays.
    if (row.toDevFull) {
      EXPECT_EQ(std::filesystem::read_symlink(dir.path() + "/INDEX.TXT"),
                "/dev/full");
    } else {
      EXPECT_EQ(dir.read("INDEX.TXT"), kEarlier);
    }
    EXPECT_EQ(namesBut(dir, {"big.hlp", "INDEX.TXT"}),
              std::vector<std::string>{});
  }
}

TEST(ToolTest, AClosedStandardOutputChangesNothingElse) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
  };
  const Row rows[] = {
      {"usage", {"x"}, 2},
      {"duplicate", {"1", "alpha.hlp", "ALPHA.HLP"}, 4},
      {"cannot open", {"1", "gone.hlp"}, 10},
      {"written", {"100", "alpha.hlp", "beta.hlp"}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.write("alpha.hlp", kAlpha);
    dir.write("beta.hlp", kBeta);
    dir.write("INDEX.TXT", kEarlier);
    ProcessResult result = runTool(dir, row.args, {.outputClosed = true});
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(dir.read("INDEX.TXT"),
              row.status == 0 ? test::alphaBetaTopic() : kEarlier);
  }
}

// A source whose INDEX.TXT takes tens of milliseconds to write.
std::string manyPhrases(const char* prefix = "a phrase of some length") {
  std::string source = ";CONTEXT many\r\n";
  for (int i = 0; i < 400000; ++i)
    source +=
        ";INDEX " + std::string(prefix) + " " + std::to_string(i) + "\r\n";
  return source;
}

// Runs the tool on many.hlp and sends `signal` once it has written at
// least `offset` bytes of the new INDEX.TXT; `seen` tells whether the
// writing was met.
ProcessResult signalWhileWriting(const ScratchDir& dir, int signal,
                                 const ProcessLimits& limits, bool& seen,
                                 long offset = 0) {
  seen = false;
  return test::runProcess(
      toolCommand({"1", "many.hlp"}), dir.path(), limits,
      [&](const test::RunningProcess& process) {
        // Sources are read first; the new file is opened when the writing
        // begins.
        // A short sleep between looks: spinning took a core from the tool
        // and from the tests beside it, most of all under an emulator.
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!(seen = process.writingSize(dir.path()) >= offset) &&
               std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        process.signal(signal);
      });
}

TEST(ToolTest, AnInterruptWhileWritingLeavesTheEarlierIndex) {
  ScratchDir dir;
  dir.write("many.hlp", manyPhrases());
  for (bool earlier : {true, false}) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::to_string(signal) + (earlier ? ", earlier" : ""));
      if (earlier) {
        dir.write("INDEX.TXT", kEarlier);
      } else {
        std::filesystem::remove(dir.path() + "/INDEX.TXT");
      }
      bool seen = false;
      ProcessResult result = signalWhileWriting(dir, signal, {}, seen);
      ASSERT_TRUE(seen);
      EXPECT_EQ(result.status, 128 + signal);  // ended by that same signal
      EXPECT_EQ(result.output, "");
      EXPECT_EQ(dir.exists("INDEX.TXT"), earlier);
      if (earlier) {
        EXPECT_EQ(dir.read("INDEX.TXT"), kEarlier);
      }
      EXPECT_EQ(namesBut(dir, {"many.hlp", "INDEX.TXT"}),
                std::vector<std::string>{});
    }
  }
}

// The same timing as above, which shows the signal arriving during the
// writing; a caller that ignores it (nohup) gets the whole file.
TEST(ToolTest, AnInterruptTheCallerIgnoresStaysIgnoredWhileWriting) {
  ScratchDir dir;
  dir.write("many.hlp", manyPhrases());
  ASSERT_EQ(runTool(dir, {"1", "many.hlp"}).status, 0);
  const std::string complete = dir.read("INDEX.TXT");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    dir.write("INDEX.TXT", kEarlier);
    bool seen = false;
    ProcessResult result =
        signalWhileWriting(dir, signal, {.interruptsIgnored = true}, seen);
    ASSERT_TRUE(seen);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(dir.read("INDEX.TXT"), complete);
  }
}

// SIGKILL, which nothing can catch, at points through the writing: what
// is left is the earlier INDEX.TXT or the new one whole. The new file has
// no name while it is written; a kill between the two calls that name it
// and rename it over INDEX.TXT leaves it beside it, whole.
TEST(ToolTest, AKillAtAnyByteLeavesTheEarlierIndexOrTheNewOneWhole) {
  ScratchDir dir;
  dir.write("many.hlp", manyPhrases());
  ASSERT_EQ(runTool(dir, {"1", "many.hlp"}).status, 0);
  const std::string complete = dir.read("INDEX.TXT");
  const long size = static_cast<long>(complete.size());
  int killedWhileWriting = 0;
  for (long offset : {0L, 1L, 65536L, size / 3, size / 2, 2 * size / 3,
                      size - 65536, size - 1, size}) {
    SCOPED_TRACE(offset);
    dir.write("INDEX.TXT", kEarlier);
    bool seen = false;
    ProcessResult result = signalWhileWriting(dir, SIGKILL, {}, seen, offset);
    if (result.status == 128 + SIGKILL && dir.read("INDEX.TXT") == kEarlier)
      ++killedWhileWriting;
    EXPECT_TRUE(result.status == 128 + SIGKILL || result.status == 0);
    std::string left = dir.read("INDEX.TXT");
    EXPECT_TRUE(left == kEarlier || left == complete)
        << left.size() << " bytes left";
    for (const std::string& name : namesBut(dir, {"many.hlp", "INDEX.TXT"})) {
      EXPECT_TRUE(name.starts_with(".bruntel-")) << name;
      EXPECT_TRUE(dir.read(name) == complete) << name << " is cut";
      std::filesystem::remove(dir.path() + "/" + name);
    }
  }
  // The kills met the writing, not only the run before or after it.
  EXPECT_GE(killedWhileWriting, 5);
}

// Two runs side by side in one directory, as two builds started together:
// each ends as it would alone, and INDEX.TXT is one of theirs, whole; the
// one that finishes last is the one in place.
TEST(ToolTest, RunsSideBySideEachLeaveACompleteIndexOfTheirOwn) {
  ScratchDir dir;
  dir.write("first.hlp", manyPhrases("first"));
  dir.write("second.hlp", manyPhrases("second"));
  ASSERT_EQ(runTool(dir, {"1", "first.hlp"}).status, 0);
  const std::string first = dir.read("INDEX.TXT");
  ASSERT_EQ(runTool(dir, {"2", "second.hlp"}).status, 0);
  const std::string second = dir.read("INDEX.TXT");
  struct Row {
    const char* name;
    long secondFileSize;  // a limit that makes the second run fail
    int secondStatus;
  };
  const Row rows[] = {
      {"both written", -1, 0},
      {"the second fails while the first writes", 1 << 20, 11},
  };
  for (const Row& row : rows) {
    for (int pair = 0; pair < 8; ++pair) {
      SCOPED_TRACE(std::string(row.name) + ", pair " + std::to_string(pair));
      dir.write("INDEX.TXT", kEarlier);
      ProcessResult other;
      ProcessResult result =
          test::runProcess(toolCommand({"1", "first.hlp"}), dir.path(), {},
                           [&](const test::RunningProcess&) {
                             other = test::runProcess(
                                 toolCommand({"2", "second.hlp"}), dir.path(),
                                 {.fileSize = row.secondFileSize});
                           });
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(other.status, row.secondStatus);
      std::string left = dir.read("INDEX.TXT");
      if (row.secondStatus == 0) {
        EXPECT_TRUE(left == first || left == second)
            << left.size() << " bytes left";
      } else {
        // A failed run never removes a file that another one wrote.
        EXPECT_EQ(left, first);
      }
      EXPECT_EQ(namesBut(dir, {"first.hlp", "second.hlp", "INDEX.TXT"}),
                std::vector<std::string>{});
    }
  }
}

TEST(ToolTest, ALinkedIndexStaysALinkToTheNewOne) {
  ScratchDir dir;
  dir.write("alpha.hlp", kAlpha);
  dir.write("beta.hlp", kBeta);
  dir.write("out/index.txt", kEarlier);
  dir.makeSymlink("out/index.txt", "INDEX.TXT");
  // A run that fails leaves what the link leads to as it was.
  ProcessResult result =
      runTool(dir, {"100", "alpha.hlp", "beta.hlp"}, {.fileSize = 10});
  EXPECT_EQ(result.status, 11);
  EXPECT_EQ(dir.read("out/index.txt"), kEarlier);
  result = runTool(dir, {"100", "alpha.hlp", "beta.hlp"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(std::filesystem::read_symlink(dir.path() + "/INDEX.TXT"),
            "out/index.txt");
  EXPECT_EQ(dir.read("out/index.txt"), test::alphaBetaTopic());
  EXPECT_EQ(namesBut(dir, {"alpha.hlp", "beta.hlp", "INDEX.TXT", "out"}),
            std::vector<std::string>{});
}

// As root, which may write anything, the run drops to an unprivileged user
// and runs a copy of the tool, as below for directories that cannot be
// listed.
TEST(ToolTest, TheNewIndexNeverOverridesTheProtectionOfTheOneBefore) {
  const bool root = ::geteuid() == 0;
  struct Row {
    const char* name;
    unsigned directoryMode;
    int indexMode;  // -1: no earlier INDEX.TXT
    long fileSize;
    int status;
    const char* output;
    // What INDEX.TXT holds afterwards: the earlier one, the new one, none,
    // or the new one cut where the write failed.
    enum { earlier, written, none, cut } left;
  };
  const std::string created = "Error: unable to create INDEX.TXT\r\n";
  const Row rows[] = {
      {"a read-only INDEX.TXT", 0777, 0444, -1, 11, created.c_str(),
       Row::earlier},
      {"its bits and owner kept", 0777, 0640, -1, 0, "", Row::written},
      {"no new file allowed, none there", 0555, -1, -1, 11, created.c_str(),
       Row::none},
      // Written in place, since no new file may stand beside it: complete
      // when the writing succeeds...
      {"no new file allowed, INDEX.TXT writable", 0555, 0666, -1, 0, "",
       Row::written},
      // ... and cut where it fails, which there nothing can prevent.
      {"no new file allowed, the writing fails", 0555, 0666, 100, 11,
       "Error: unable to write INDEX.TXT\r\n", Row::cut},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.setMode("", 0755);
    dir.write("sub/alpha.hlp", kAlpha);
    dir.write("sub/beta.hlp", kBeta);
    const std::string tool = copyOfTheTool(dir);
    if (row.indexMode >= 0) {
      dir.write("sub/INDEX.TXT", kEarlier);
      dir.setMode("sub/INDEX.TXT", static_cast<unsigned>(row.indexMode));
      if (root) {
        ASSERT_EQ(
            ::chown((dir.path() + "/sub/INDEX.TXT").c_str(), 65534, 65534), 0);
      }
    }
    dir.setMode("sub", row.directoryMode);
    ProcessResult result = test::runProcess(
        toolCommand({"100", "alpha.hlp", "beta.hlp"}, tool),
        dir.path() + "/sub", {.fileSize = row.fileSize, .unprivileged = true});
    dir.setMode("sub", 0755);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.output, row.output);
    EXPECT_EQ(dir.exists("sub/INDEX.TXT"), row.left != Row::none);
    if (row.left == Row::earlier) {
      EXPECT_EQ(dir.read("sub/INDEX.TXT"), kEarlier);
    } else if (row.left == Row::written) {
      EXPECT_EQ(dir.read("sub/INDEX.TXT"), test::alphaBetaTopic());
    } else if (row.left == Row::cut) {
      EXPECT_EQ(dir.read("sub/INDEX.TXT"),
                test::alphaBetaTopic().substr(0, 100));
    }
    if (row.indexMode >= 0) {
      struct stat status {};
      ASSERT_EQ(::stat((dir.path() + "/sub/INDEX.TXT").c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, static_cast<unsigned>(row.indexMode));
      if (root) {
        EXPECT_EQ(status.st_uid, 65534u);
      }
    }
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(dir.path() + "/sub"))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), row.left == Row::none ? 2u : 3u);
  }
}

TEST(ToolTest, ADirectoryThatCannotBeListedIsNoEmptyMatch) {
  // As root, which lists any directory, the run drops to an unprivileged
  // user that can walk through the scratch directory, and runs a copy of
  // the tool there, since the build tree may lie where that user cannot
  // reach (a checkout in a private directory). A directory below
  // the unlistable one cannot be told missing either: its name may be
  // spelled otherwise on the host.
  struct Row {
    const char* spec;
    const char* message;
  };
  const Row rows[] = {
      {"sub\\*.hlp", "Error: unable to open C:SUB\\*.HLP.\r\n"},
      {"sub\\inner\\*.hlp", "Error: unable to open C:SUB\\INNER\\*.HLP.\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.spec);
    ScratchDir dir;
    dir.setMode("", 0755);
    dir.write("sub/alpha.hlp", kAlpha);
    dir.write("sub/inner/beta.hlp", kBeta);
    dir.write("INDEX.TXT", kEarlier);
    const std::string tool = copyOfTheTool(dir);
    dir.setMode("sub", 0311);
    ProcessResult result = test::runProcess(toolCommand({"1", row.spec}, tool),
                                            dir.path(), {.unprivileged = true});
    dir.setMode("sub", 0755);
    EXPECT_EQ(result.status, 10);
    EXPECT_EQ(result.output, row.message);
    EXPECT_EQ(dir.read("INDEX.TXT"), kEarlier);
  }
}

TEST(ToolTest, NoDescriptorLeftForAListingIsNoEmptyMatch) {
  if (BRUNTEL_SANITIZED)
    GTEST_SKIP() << "the sanitizers' run-time needs descriptors of its own";
  // Whatever the limit, the run either reads the source or fails; it never
  // writes an index without it. A relative directory stays relative in the
  // merged path.
  const std::string pattern = "Error: unable to open C:SUB\\*.HLP.\r\n";
  ScratchDir dir;
  dir.write("sub/alpha.hlp", kAlpha);
  bool listingFailed = false;
  bool loaded = false;
  for (long openFiles = 3; openFiles <= 10; ++openFiles) {
    SCOPED_TRACE(openFiles);
    dir.write("INDEX.TXT", kEarlier);
    ProcessResult result = runTool(dir, {"1", "sub\\*.hlp"},
                                   {.openFiles = openFiles, .quiet = true});
    // Too few even to load the program's libraries.
    if (!loaded && result.status == 127) continue;
    loaded = true;
    if (result.status == 0) {
      EXPECT_NE(dir.read("INDEX.TXT").find(" \x02 apple \x02\r\n"),
                std::string::npos);
      continue;
    }
    EXPECT_EQ(result.status, 10);
    EXPECT_EQ(dir.read("INDEX.TXT"), kEarlier);
    if (result.output == pattern) {
      listingFailed = true;
    } else {
      EXPECT_EQ(result.output, "Error: unable to open C:SUB\\alpha.hlp.\r\n");
    }
  }
  EXPECT_TRUE(listingFailed);
}

TEST(ToolTest, ARemovedWorkingDirectoryIsNotGuessed) {
  // Each name exists where a guess would look: above the removed directory,
  // or (/etc/passwd) from the host root, which a tool taking the root for
  // the missing directory would read. A name filled in from it is shown at
  // the root, as on every drive without a current directory, yet neither
  // opened nor searched there: a search of the root would go on to fail
  // creating INDEX.TXT (status 11) instead.
  struct Row {
    const char* argument;
    const char* message;
  };
  const Row rows[] = {
      {"a.hlp", "Error: unable to open C:\\A.HLP.\r\n"},
      {"..\\a.hlp", "Error: unable to open C:..\\A.HLP.\r\n"},
      {"../../../../../../../../etc/passwd",
       "Error: unable to open C:../../../../../../../../ETC/PASSWD.\r\n"},
      {"*.hlp", "Error: unable to open C:\\*.HLP.\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argument);
    ScratchDir dir;
    dir.write("a.hlp", kAlpha);
    dir.makeDirectory("d");
    std::vector<std::string> command = {
        "/bin/sh", "-c", "cd d && rmdir ../d && exec \"$@\"", "sh"};
    for (const std::string& arg : toolCommand({"1", row.argument}))
      command.push_back(arg);
    ProcessResult result = test::runProcess(command, dir.path());
    EXPECT_EQ(result.status, 10);
    EXPECT_EQ(result.output, row.message);
  }
}

TEST(ToolTest, LineFeedsInArgumentsGoOutAsCrLf) {
  ScratchDir dir;
  dir.write("a.hlp", ";CONTEXT a\n;INDEX apple\n");
  ProcessResult result = runTool(dir, {"1\n2", "a.hlp"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("INDEX.TXT"),
            test::crlfLines({";INDEX hcIndex", ";CONTEXT hcIndex = 1", "2", "",
                             " A", "", " \x02 apple \x02", "", ";LINK a", "",
                             ";ENDCONTEXT"}));
  result = runTool(dir, {"1", "a.hlp\nb.hlp"});
  EXPECT_EQ(result.status, 10);
  EXPECT_EQ(result.output,
            "Error: unable to open " + dir.dosPath("A.HLP") + "\r\nB.HLP.\r\n");
}

TEST(ToolTest, EveryExitPathRunsCleanUnderValgrind) {
  const std::string valgrind = BRUNTEL_VALGRIND;
  if (valgrind.empty() || BRUNTEL_SANITIZED)
    GTEST_SKIP() << "needs valgrind and a plain build";
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::function<void(const ScratchDir&)> setUp = [](const ScratchDir&) {};
  };
  const Row rows[] = {
      {"written",
       {"100", "*.HLP", "@list.rsp"},
       0,
       [](const ScratchDir& d) { d.write("list.rsp", "beta.txt\r\n"); }},
      {"usage", {"x"}, 2},
      {"duplicate", {"1", "alpha.hlp", "ALPHA.HLP"}, 4},
      {"cannot open", {"1", "alpha.hlp", "gone.hlp"}, 10},
      {"cannot create",
       {"1", "alpha.hlp"},
       11,
       [](const ScratchDir& d) { d.makeDirectory("INDEX.TXT"); }},
      {"cannot write",
       {"1", "alpha.hlp"},
       11,
       [](const ScratchDir& d) { d.makeSymlink("/dev/full", "INDEX.TXT"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.write("alpha.hlp", kAlpha);
    dir.write("beta.txt", kBeta);
    row.setUp(dir);
    std::vector<std::string> command = {
        valgrind,
        "-q",
        "--error-exitcode=99",
        "--leak-check=full",
        "--errors-for-leak-kinds=definite,indirect",
        BRUNTEL_BINARY};
    command.insert(command.end(), row.args.begin(), row.args.end());
    EXPECT_EQ(test::runProcess(command, dir.path()).status, row.status);
  }
}

TEST(ToolTest, RunningOutOfMemoryEndsWithStatusFour) {
  if (BRUNTEL_SANITIZED)
    GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
  if (!test::addressSpaceLimitsHold())
    GTEST_SKIP() << "address-space limits are not enforced here (emulated)";
  ScratchDir dir;
  std::string source = ";CONTEXT many\r\n";
  // Far more than 48 MiB: 800,000 phrases of about 30 bytes, their entries
  // and nodes.
  for (int i = 0; i < 800000; ++i)
    source += ";INDEX a phrase of some length " + std::to_string(i) + "\r\n";
  dir.write("many.hlp", source);
  dir.write("INDEX.TXT", kEarlier);
  ProcessResult result =
      runTool(dir, {"1", "many.hlp"}, {.addressSpace = 48L << 20});
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.output, "Out of memory.\r\n");
  EXPECT_EQ(dir.read("INDEX.TXT"), kEarlier);
}

TEST(ToolTest, TooSmallAnAddressSpaceEndsWithStatusFour) {
  if (BRUNTEL_SANITIZED)
    GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
  if (!test::addressSpaceLimitsHold())
    GTEST_SKIP() << "address-space limits are not enforced here (emulated)";
  // In 16 KiB steps up to where a one-phrase run succeeds: below some
  // limit the program cannot even be loaded (the shell's 127) or, linked
  // statically, dies in the C library's start-up; above it every run ends
  // with "Out of memory." or succeeds, and never aborts or loses the
  // earlier INDEX.TXT. A static 32-bit build succeeds below 2 MiB, so the
  // steps start well below.
  ScratchDir dir;
  dir.write("a.hlp", ";CONTEXT a\r\n;INDEX apple\r\n");
  int outOfMemory = 0;
  bool started = false;
  for (long limit = 512L << 10; limit <= 8L << 20; limit += 16 << 10) {
    SCOPED_TRACE(limit);
    dir.write("INDEX.TXT", kEarlier);
    ProcessResult result =
        runTool(dir, {"1", "a.hlp"}, {.addressSpace = limit, .quiet = true});
    if (result.status == 0) {
      EXPECT_EQ(dir.read("INDEX.TXT").rfind(";INDEX hcIndex\r\n", 0), 0u);
      break;
    }
    EXPECT_EQ(dir.read("INDEX.TXT"), kEarlier);
    if (!started && (result.status == 127 || result.status == 128 + SIGSEGV))
      continue;
    started = true;
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.output, "Out of memory.\r\n");
    ++outOfMemory;
  }
  EXPECT_GT(outOfMemory, 0);
  EXPECT_EQ(dir.read("INDEX.TXT").rfind(";INDEX hcIndex\r\n", 0), 0u);
}

// The checker as an author runs it: every problem of a project with
// mistakes, in the form editors jump to, and no INDEX.TXT. The project of
// the user's README.
TEST(ToolTest, TheCheckerTellsEveryProblemAndWritesNoIndex) {
  ScratchDir dir;
  dir.write("alpha.hlp", kAlpha);
  dir.write("help/edit.hlp",
            ";CONTEXT edit\r\n;INDEX apple\r\n;INDEXfig\r\n  ;INDEX pear\r\n"
            ";ENDCONTEXT\r\n");
  dir.write("HELP.RSP", "alpha.hlp\r\nhelp\\*.hlp\r\ngone.hlp\r\n");
  dir.write("INDEX.TXT", kEarlier);
  ProcessResult result = runChecker(dir, {"100", "@HELP.RSP", "*.HPL"});
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(
      result.output,
      "help/edit.hlp:2: error: index \"apple\" is duplicate\n"
      "alpha.hlp:2: note: \"apple\" is first here, in the topic \"alpha\"\n"
      "help/edit.hlp:3: warning: the keyword \";INDEX\" runs into its text; "
      "the phrase is \"fig\" [-Wglued-keyword]\n"
      "help/edit.hlp:4: warning: the keyword \";INDEX\" after leading blanks "
      "is no keyword: the line is read as text [-Windented-keyword]\n"
      "HELP.RSP:3: error: unable to open " +
          dir.dosPath("GONE.HLP") +
          ": no such file\n"
          "bruntel-check: warning: \"*.HPL\" matches no file [-Wunmatched]\n"
          "bruntel-check: 2 sources, 2 topics, 4 phrases, 2 errors, 3 "
          "warnings\n");
  EXPECT_EQ(dir.read("INDEX.TXT"), kEarlier);
  // bruntel ends with the same status, at the first of those errors.
  ProcessResult tool = runTool(dir, {"100", "@HELP.RSP", "*.HPL"});
  EXPECT_EQ(tool.status, 4);
  EXPECT_EQ(tool.output, "Error: index \"apple\" is duplicate\r\n");
  // A clean project says so, with status 0.
  result = runChecker(dir, {"1", "alpha.hlp"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            "bruntel-check: 1 source, 1 topic, 2 phrases, 0 errors, 0 "
            "warnings\n");
}

TEST(ToolTest, TheReadmesExampleIsWhatTheToolWrites) {
  // The first block of the README: the source on the left, from column 34
  // the INDEX.TXT it gives, "^B" standing for STX.
  std::ifstream file(BRUNTEL_EXAMPLES "/../README.md");
  std::string readme((std::istreambuf_iterator<char>(file)),
                     std::istreambuf_iterator<char>());
  const std::size_t start = readme.find("\n```\n") + 5;
  std::istringstream block(
      readme.substr(start, readme.find("\n```", start) - start));
  std::string source;
  std::string expected;
  for (std::string line; std::getline(block, line);) {
    std::string left = line.substr(0, std::min<std::size_t>(line.size(), 34));
    left.erase(left.find_last_not_of(' ') + 1);
    source += left + "\r\n";
    std::string right = line.size() > 34 ? line.substr(34) : "";
    for (std::size_t at; (at = right.find("^B")) != std::string::npos;)
      right.replace(at, 2, "\x02");
    expected += right + "\r\n";
  }
  ScratchDir dir;
  dir.write("topics.hlp", source);
  ProcessResult result = runTool(dir, {"100", "topics.hlp"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("INDEX.TXT"), expected);
  result = runChecker(dir, {"100", "topics.hlp"});
  EXPECT_EQ(result.status, 0);
}

TEST(ToolTest, TheCheckerFindsNothingInTheExamples) {
  ScratchDir dir;
  for (const auto& entry :
       std::filesystem::directory_iterator(BRUNTEL_EXAMPLES))
    std::filesystem::copy(entry.path(), dir.path());
  ProcessResult result = runChecker(dir, {"100", "*.HLP"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            "bruntel-check: 3 sources, 5 topics, 16 phrases, 0 errors, 0 "
            "warnings\n");
}

TEST(ToolTest, TheCheckerSaysWhatTheSystemSaysOfAName) {
  // What only a real file system shows: a symbolic link to nothing, and
  // (run unprivileged, as root lists any directory) names below a
  // directory that cannot be listed, which may be there spelled otherwise.
  ScratchDir dir;
  dir.setMode("", 0755);
  dir.write("sub/alpha.hlp", kAlpha);
  dir.write("sub/inner/beta.hlp", kBeta);
  dir.makeSymlink("nowhere.hlp", "link.hlp");
  const std::string tool = dir.path() + "/bruntel-check";
  std::filesystem::copy_file(BRUNTEL_CHECK_BINARY, tool);
  dir.setMode("bruntel-check", 0755);
  dir.setMode("sub", 0311);
  ProcessResult result =
      test::runProcess(toolCommand({"1", "link.hlp", "sub\\gone.hlp",
                                    "sub\\INNER\\beta.hlp", "sub\\alpha.hlp"},
                                   tool),
                       dir.path(), {.unprivileged = true});
  dir.setMode("sub", 0755);
  EXPECT_EQ(result.status, 10);
  EXPECT_EQ(
      result.output,
      "bruntel-check: error: unable to open " + dir.dosPath("LINK.HLP") +
          ": a symbolic link to nothing: what it points to is not "
          "there\n"
          "bruntel-check: error: unable to open C:SUB\\GONE.HLP: a "
          "directory on the way cannot be listed, so \"GONE.HLP\" cannot "
          "be chosen\n"
          "bruntel-check: error: unable to open C:SUB\\INNER\\BETA.HLP: a "
          "directory on the way cannot be listed, so \"INNER\" cannot be "
          "chosen\n"
          "bruntel-check: error: unable to open C:SUB\\ALPHA.HLP: a "
          "directory on the way cannot be listed, so \"ALPHA.HLP\" "
          "cannot be chosen\n"
          "bruntel-check: 0 sources, 0 topics, 0 phrases, 4 errors, 0 "
          "warnings\n");
}

TEST(ToolTest, HelpAndVersionAreTheCheckersOnlyAndItemsToBruntel) {
  ScratchDir dir;
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    ProcessResult checker = runChecker(dir, {option});
    EXPECT_EQ(checker.status, 0);
    EXPECT_NE(checker.output.find("bruntel-check"), std::string::npos);
    // bruntel keeps its usage message for an item 0 that is no number.
    ProcessResult tool = runTool(dir, {option});
    EXPECT_EQ(tool.status, 2);
    EXPECT_EQ(tool.output, "Usage:\r\n BRUNTEL value file [file...]\r\n");
  }
  ProcessResult version = runChecker(dir, {"--version"});
  EXPECT_EQ(version.output, "bruntel-check " BRUNTEL_VERSION "\n");
}

TEST(ToolTest, StartsAndEndsInItsOwnWordsWhereverASmallProgramStarts) {
  if (BRUNTEL_SANITIZED)
    GTEST_SKIP() << "sanitizers cannot run under a memory limit";
  if (!test::addressSpaceLimitsHold())
    GTEST_SKIP() << "memory limits are not enforced here (emulated)";
  // Each limit from where a small C++ program starts on, in steps, to
  // where the tool's runs succeed: the tool must end with its usage
  // message, its index or "Out of memory." and their statuses, never be
  // killed before its own code runs, and keep the earlier INDEX.TXT.
  ScratchDir dir;
  dir.write("a.hlp", ";CONTEXT a\r\n;INDEX apple\r\n");
  const std::string usage = "Usage:\r\n BRUNTEL value file [file...]\r\n";
  struct Sweep {
    const char* name;
    long ProcessLimits::*limit;
    long from;
    long to;
  };
  const Sweep sweeps[] = {
      {"RLIMIT_DATA", &ProcessLimits::data, 64L << 10, 8L << 20},
      {"RLIMIT_AS", &ProcessLimits::addressSpace, 1L << 20, 10L << 20},
  };
  for (const Sweep& sweep : sweeps) {
    long firstStart = -1;
    for (long limit = sweep.from; limit <= sweep.to; limit += 32L << 10) {
      SCOPED_TRACE(std::string(sweep.name) + " " + std::to_string(limit));
      ProcessLimits limits{.quiet = true};
      limits.*sweep.limit = limit;
      ProcessResult probe = test::runProcess(
          toolCommand({}, BRUNTEL_SMALL_PROGRAM), dir.path(), limits);
      if (probe.status != 0) {
        EXPECT_EQ(firstStart, -1) << "the small program stopped starting";
        continue;
      }
      if (firstStart < 0) firstStart = limit;
      ProcessResult bare = runTool(dir, {}, limits);
      if (bare.status != 4 || bare.output != "Out of memory.\r\n") {
        EXPECT_EQ(bare.status, 2);
        EXPECT_EQ(bare.output, usage);
      }
      dir.write("INDEX.TXT", kEarlier);
      ProcessResult run = runTool(dir, {"1", "a.hlp"}, limits);
      if (run.status == 0) {
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(dir.read("INDEX.TXT").rfind(";INDEX hcIndex\r\n", 0), 0u);
      } else {
        EXPECT_EQ(run.status, 4);
        EXPECT_EQ(run.output, "Out of memory.\r\n");
        EXPECT_EQ(dir.read("INDEX.TXT"), kEarlier);
      }
    }
    SCOPED_TRACE(sweep.name);
    // The sweep starts low enough to see where the small program starts.
    EXPECT_GT(firstStart, sweep.from);
  }
}

}  // namespace
}  // namespace bruntel
