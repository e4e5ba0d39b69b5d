#include "builder/driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/fake_host.h"
#include "index/index_tree.h"
#include "testing/alloc_fail.h"
#include "testing/lines.h"
#include "testing/memory_stream.h"

namespace bruntel {
namespace {

struct RunResult {
  int status;
  std::string console;
};

RunResult runWith(FakeHost& host, std::vector<const char*> argv) {
  argv.insert(argv.begin(), "bruntel");
  RunResult run;
  MemorySink console(run.console);
  IndexTree index;
  run.status = runBruntel(static_cast<int>(argv.size()), argv.data(), host,
                          console, index);
  return run;
}

const char kUsage[] = "Usage:\r\n BRUNTEL value file [file...]\r\n";

FakeHost projectHost() {
  FakeHost host;
  host.setCurrentDirectory('C', "WORK");
  host.addFile("C:\\WORK\\b.hlp",
               ";CONTEXT beta\r\n;INDEX Banana\r\n;ENDCONTEXT\r\n");
  host.addFile(
      "C:\\WORK\\a.hlp",
      ";CONTEXT alpha\r\n;INDEX apple\r\n;INDEX 42nd\r\n;ENDCONTEXT\r\n");
  host.addFile("C:\\WORK\\dup.hlp", ";CONTEXT other\r\n;INDEX apple\r\n");
  return host;
}

TEST(DriverTest, TypicalRunWritesTheIndexTopic) {
  FakeHost host = projectHost();
  RunResult run = runWith(host, {"100", "*.HLP"});
  EXPECT_EQ(run.status, 4);  // dup.hlp repeats "apple"
  host = projectHost();
  run = runWith(host, {"100", "a.hlp", "b.hlp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(
      host.created["INDEX.TXT"],
      testing::crlfLines({";INDEX hcIndex", ";CONTEXT hcIndex = 100",
                          " \x02 42nd \x02", "", " B", "", " \x02 Banana \x02",
                          "", " A", "", " \x02 apple \x02", "", ";LINK alpha",
                          ";LINK beta", ";LINK alpha", "", ";ENDCONTEXT"}));
}

TEST(DriverTest, EndsWithTheRightMessageAndStatus) {
  struct Row {
    const char* name;
    std::vector<const char*> argv;
    int status;
    std::string console;
    bool written;
  };
  const Row rows[] = {
      {"no arguments", {}, 2, kUsage, false},
      {"one item", {"100"}, 2, kUsage, false},
      {"file name first", {"a.hlp", "b.hlp"}, 2, kUsage, false},
      {"comma first", {",", "a.hlp"}, 2, kUsage, false},
      {"comma list", {"7", "a.hlp,b.hlp"}, 0, "", true},
      {"only commas after the value", {"7", ",,"}, 0, "", true},
      {"duplicate across sources",
       {"1", "a.hlp", "dup.hlp"},
       4,
       "Error: index \"apple\" is duplicate\r\n",
       false},
      {"same source twice",
       {"1", "b.hlp", "B.HLP"},
       4,
       "Error: index \"Banana\" is duplicate\r\n",
       false},
      {"missing source after others",
       {"1", "a.hlp", "gone.hlp", "b.hlp"},
       10,
       "Error: unable to open C:\\WORK\\GONE.HLP.\r\n",
       false},
      {"other drive",
       {"1", "D:x.hlp"},
       10,
       "Error: unable to open D:\\X.HLP.\r\n",
       false},
      {"wildcard matching nothing", {"1", "*.NONE"}, 0, "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeHost host = projectHost();
    RunResult run = runWith(host, row.argv);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.console, row.console);
    EXPECT_EQ(host.created.count("INDEX.TXT"), row.written ? 1u : 0u);
  }
}

TEST(DriverTest, SourceThatCannotBeReadToItsEndIsNotTakenAsRead) {
  FakeHost host = projectHost();
  host.addUnreadableFile("C:\\WORK\\bad.hlp",
                         ";CONTEXT c\r\n;INDEX partial\r\n");
  RunResult run = runWith(host, {"1", "a.hlp", "bad.hlp"});
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.console, "Error: unable to open C:\\WORK\\BAD.HLP.\r\n");
  EXPECT_EQ(host.created.count("INDEX.TXT"), 0u);
}

TEST(DriverTest, ARepeatComesBeforeALaterReadErrorInTheSameSource) {
  FakeHost host = projectHost();
  host.addUnreadableFile("C:\\WORK\\bad.hlp",
                         ";CONTEXT c\r\n;INDEX Zebra\r\n;INDEX apple\r\n");
  RunResult run = runWith(host, {"1", "a.hlp", "bad.hlp"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.console, "Error: index \"apple\" is duplicate\r\n");
}

TEST(DriverTest, ScansSourcesInOrderUpToTheFailure) {
  FakeHost host = projectHost();
  RunResult run = runWith(host, {"1", "b.hlp,a.hlp", "gone.hlp", "dup.hlp"});
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(host.opened,
            (std::vector<std::string>{"C:\\WORK\\B.HLP", "C:\\WORK\\A.HLP",
                                      "C:\\WORK\\GONE.HLP"}));
}

TEST(DriverTest, ReadsResponseFilesEvenForTheUsageMessage) {
  FakeHost host = projectHost();
  host.addFile("C:\\WORK\\list.rsp", "a.hlp,\r\n  b.hlp\r\n");
  RunResult run = runWith(host, {"@list.rsp"});
  EXPECT_EQ(run.status, 2);  // "a.hlp" is item 0
  run = runWith(host, {"5", "@list.rsp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(host.created["INDEX.TXT"].find(";LINK beta"), std::string::npos);
}

TEST(DriverTest, FailedCreateOrWriteLeavesNoIndexFile) {
  // A source whose topic takes several writes, counted on a clean run.
  std::string big = ";CONTEXT big\r\n";
  for (int i = 0; i < 40000; ++i)
    big += ";INDEX phrase number " + std::to_string(i) + "\r\n";
  auto hostWithBig = [&big] {
    FakeHost host = projectHost();
    host.addFile("C:\\WORK\\big.hlp", big);
    return host;
  };
  FakeHost clean = hostWithBig();
  ASSERT_EQ(runWith(clean, {"1", "big.hlp"}).status, 0);
  const int writes = clean.writes;
  ASSERT_GE(writes, 3);

  const std::string cannotWrite = "Error: unable to write INDEX.TXT\r\n";
  struct Row {
    const char* name;
    std::function<void(FakeHost&)> setUp;
    std::string console;
  };
  const Row rows[] = {
      {"create", [](FakeHost& h) { h.failCreate(); },
       "Error: unable to create INDEX.TXT\r\n"},
      {"first write", [](FakeHost& h) { h.failWrite(1); }, cannotWrite},
      {"a middle write", [&](FakeHost& h) { h.failWrite(writes / 2 + 1); },
       cannotWrite},
      {"the last write, the flush", [&](FakeHost& h) { h.failWrite(writes); },
       cannotWrite},
      {"close", [](FakeHost& h) { h.failClose(); }, cannotWrite},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeHost host = hostWithBig();
    row.setUp(host);
    RunResult run = runWith(host, {"1", "big.hlp"});
    EXPECT_EQ(run.status, 11);
    EXPECT_EQ(run.console, row.console);
    EXPECT_EQ(host.created.count("INDEX.TXT"), 0u);
  }
}

TEST(DriverTest, RunningOutOfMemoryAnywhereEndsWithStatusFour) {
  const char* argv[] = {"bruntel", "100", "@list.rsp", "*.NONE", "a.hlp"};
  std::optional<FakeHost> host;
  std::string console;
  std::optional<MemorySink> sink;
  int status = -1;
  bool written = false;
  std::size_t liveBefore = 0;
  std::size_t liveAfter = 0;
  std::size_t injected = testing::sweepAllocationFailures(
      [&] {
        console.clear();
        console.reserve(100);
        liveBefore = testing::liveAllocations();
        host.emplace(projectHost());
        host->addFile("C:\\WORK\\list.rsp", "b.hlp , x.hlp\r\n");
        host->addFile("C:\\WORK\\x.hlp", ";CONTEXT x\r\n;INDEX apple2\r\n");
        sink.emplace(console);
      },
      [&] {
        {
          IndexTree index;
          status = runBruntel(5, argv, *host, *sink, index);
        }
        written = host->created.count("INDEX.TXT") == 1;
        host.reset();
        sink.reset();
        liveAfter = testing::liveAllocations();
      },
      [&](bool triggered) {
        EXPECT_EQ(liveAfter, liveBefore);
        if (triggered) {
          EXPECT_EQ(status, 4);
          EXPECT_EQ(console, "Out of memory.\r\n");
          EXPECT_FALSE(written);
        } else {
          EXPECT_EQ(status, 0);
          EXPECT_EQ(console, "");
          EXPECT_TRUE(written);
        }
      });
  RecordProperty("failed_allocations", static_cast<int>(injected));
  EXPECT_GT(injected, 20u);
}

}  // namespace
}  // namespace bruntel
