// Runs the built tool as a user would, each case in a fresh directory that
// is its working directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "builder/scanner.h"
#include "testing/lines.h"
#include "testing/run_process.h"
#include "testing/scratch_dir.h"

namespace bruntel {
namespace {

using testing::ProcessLimits;
using testing::ProcessResult;
using testing::ScratchDir;

ProcessResult runTool(const ScratchDir& dir, std::vector<std::string> args,
                      const ProcessLimits& limits = {}) {
  args.insert(args.begin(), BRUNTEL_BINARY);
  return testing::runProcess(args, dir.path(), limits);
}

const char kAlpha[] =
    ";CONTEXT alpha\r\n;INDEX apple\r\n;index 42nd\r\n;ENDCONTEXT\r\n";
const char kBeta[] =
    "Body text.\r\n;CONTEXT beta = 2\r\n;INDEX Banana\r\n;ENDCONTEXT\r\n";
const char kEarlier[] = "earlier index\r\n";

TEST(ToolTest, TypicalRunWritesIndexTxtInTheWorkingDirectory) {
  ScratchDir dir;
  dir.write("alpha.hlp", kAlpha);
  dir.write("Beta.HLP", kBeta);
  dir.write("notes.txt", ";CONTEXT n\r\n;INDEX never\r\n");
  ProcessResult result = runTool(dir, {"100", "*.HLP"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(
      dir.read("INDEX.TXT"),
      testing::crlfLines({";INDEX hcIndex", ";CONTEXT hcIndex = 100",
                          " \x02 42nd \x02", "", " B", "", " \x02 Banana \x02",
                          "", " A", "", " \x02 apple \x02", "", ";LINK alpha",
                          ";LINK beta", ";LINK alpha", "", ";ENDCONTEXT"}));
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
       [](const ScratchDir& d) {
         return "Error: unable to open " + d.dosPath("GONE.HLP") + ".\r\n";
       },
       false},
      {"source that is a directory",
       {"1", "sub.hlp"},
       10,
       [](const ScratchDir& d) {
         return "Error: unable to open " + d.dosPath("SUB.HLP") + ".\r\n";
       },
       false,
       [](const ScratchDir& d) { d.makeDirectory("sub.hlp"); }},
      {"source that is a FIFO",
       {"1", "pipe.hlp"},
       10,
       [](const ScratchDir& d) {
         return "Error: unable to open " + d.dosPath("PIPE.HLP") + ".\r\n";
       },
       false,
       [](const ScratchDir& d) { d.makeFifo("pipe.hlp"); }},
      {"another drive",
       {"1", "D:x.hlp"},
       10,
       text("Error: unable to open D:\\X.HLP.\r\n"),
       false},
      {"wildcard matching nothing", {"1", "*.NONE"}, 0, text(""), true},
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

TEST(ToolTest, BadInputsHaveTheirDefinedOutcome) {
  std::string randomBytes;
  std::uint32_t state = 12345;
  for (int i = 0; i < 1 << 16; ++i) {
    state = state * 1103515245u + 12345u;
    randomBytes += static_cast<char>(state >> 24);
  }
  const std::string megabytes(4 << 20, 'm');
  auto cannotOpen = [](const char* name) {
    return [name](const ScratchDir& d) {
      return "Error: unable to open " + d.dosPath(name) + ".\r\n";
    };
  };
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
  constexpr std::size_t kBatch = Scanner::kBatchEntries;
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
      {"last of a batch",
       [&](const ScratchDir& d) {
         d.write("s.hlp", source('s', 2 * kBatch + 5,
                                 {{kBatch - 1, phrase('b', 5)},
                                  {kBatch + 3, phrase('s', 0)}}));
       },
       {"1", "base.hlp", "s.hlp"},
       4,
       duplicate(phrase('b', 5))},
      {"first of the next batch",
       [&](const ScratchDir& d) {
         d.write("s.hlp", source('s', 2 * kBatch + 5,
                                 {{kBatch, phrase('s', kBatch - 1)},
                                  {kBatch + 1, phrase('s', 0)}}));
       },
       {"1", "base.hlp", "s.hlp"},
       4,
       duplicate(phrase('s', kBatch - 1))},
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
       [](const ScratchDir& d) {
         return "Error: unable to open " + d.dosPath("BAD.HLP") + ".\r\n";
       }},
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

TEST(ToolTest, WorksInAWorkingDirectoryDeeperThanFourThousandCharacters) {
  ScratchDir dir;
  std::string deep;
  while (dir.path().size() + deep.size() < 4050)
    deep += std::string(100, 'd') + "/";
  dir.write(deep + "alpha.hlp", kAlpha);
  ScratchDir::Entered entered(dir.path() + "/" + deep);
  ProcessResult result =
      testing::runProcess({BRUNTEL_BINARY, "100", "*.HLP"}, ".");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(dir.read(deep + "INDEX.TXT").rfind(";INDEX hcIndex\r\n", 0), 0u);
}

TEST(ToolTest, FailedWriteRemovesThePartialIndex) {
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
  struct Row {
    const char* name;
    bool toDevFull;
    long fileSize;
  };
  const Row rows[] = {
      {"disk full", true, -1},
      {"file size limit before the first write", false, 0},
      {"file size limit in the middle", false, size / 2},
      {"file size limit at the last byte", false, size - 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.write("big.hlp", big);
    if (row.toDevFull) dir.makeSymlink("/dev/full", "INDEX.TXT");
    ProcessResult result =
        runTool(dir, {"1", "big.hlp"}, {.fileSize = row.fileSize});
    EXPECT_EQ(result.status, 11);
    EXPECT_EQ(result.output, "Error: unable to write INDEX.TXT\r\n");
    EXPECT_FALSE(dir.exists("INDEX.TXT"));
  }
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
    EXPECT_EQ(testing::runProcess(command, dir.path()).status, row.status);
  }
}

TEST(ToolTest, RunningOutOfMemoryEndsWithStatusFour) {
  if (BRUNTEL_SANITIZED)
    GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
  ScratchDir dir;
  std::string source = ";CONTEXT many\r\n";
  for (int i = 0; i < 400000; ++i)
    source += ";INDEX a phrase of some length " + std::to_string(i) + "\r\n";
  dir.write("many.hlp", source);
  dir.write("INDEX.TXT", kEarlier);
  ProcessResult result =
      runTool(dir, {"1", "many.hlp"}, {.addressSpace = 48L << 20});
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.output, "Out of memory.\r\n");
  EXPECT_EQ(dir.read("INDEX.TXT"), kEarlier);
}

}  // namespace
}  // namespace bruntel
