/*
 * Runs the program end to end inside the test process and checks its exit status, its console
 * bytes and the INDEX.TXT it leaves. Outside the memory test, a FakeHost is filled with sources, a
 * command line goes through runWith to runBruntel, and the host is then looked at again. A
 * FaultyHost wrapped around the fake one makes a chosen read, write, create or close fail, while
 * the results are still read from the fake host underneath. The memory test calls runBruntel
 * directly, under a sweep that makes allocations fail.
 */
#include "builder/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dos/name_choice.h"
#include "index/index_tree.h"
#include "testing/alloc_fail.h"
#include "testing/fake_host.h"
#include "testing/faulty_host.h"
#include "testing/lines.h"
#include "testing/memory_stream.h"

namespace bruntel {
namespace {

struct RunResult {
  int status;
  std::string console;
};

// Puts the program name in front, so tests list only what follows it: {"100", "a.hlp"} reaches
// runBruntel with an argc of 3. Each call has its own empty index, as runBruntel requires, so two
// runs on one host share nothing but its files.
RunResult runWith(Host& host, std::vector<const char*> argv) {
  argv.insert(argv.begin(), "bruntel");
  RunResult run;
  test::MemorySink console(run.console);
  IndexTree index;
  run.status = runBruntel(static_cast<int>(argv.size()), argv.data(), host,
                          console, index);
  return run;
}

const char kUsage[] = "Usage:\r\n BRUNTEL value file [file...]\r\n";

// Sources in the working directory /work.
void addProject(FakeHost& host) {
  host.setWorkingDirectory("/work");
  host.addFile("b.hlp", test::kBetaSource);
  host.addFile("a.hlp", test::kAlphaSource);
  // The context is new, but a.hlp already has the phrase apple, so the phrase alone causes the
  // refusal when both are read.
  host.addFile("dup.hlp", ";CONTEXT other\r\n;INDEX apple\r\n");
  // A name legal on Linux that no DOS path can hold, beside the file that
  // a path re-split at its backslash would reach.
  host.addFile("src/a\\b.hlp", test::kAlphaSource);
  host.addFile("src/a/b.hlp", test::kBetaSource);
  // A repeat among the files a wildcard lists, before a found name that
  // ends the list.
  host.addFile("list/a.hlp", test::kAlphaSource);
  host.addFile("list/b.hlp", ";CONTEXT other\r\n;INDEX apple\r\n");
  host.addFile("list/x\\readme", test::kBetaSource);
}

// Gives nullopt when there is no INDEX.TXT, which keeps a missing file apart from an empty one.
std::optional<std::string> indexFile(const FakeHost& host) {
  return host.contents("/work/INDEX.TXT");
}

TEST(DriverTest, TypicalRunWritesTheIndexTopic) {
  FakeHost withDuplicate;
  addProject(withDuplicate);
  EXPECT_EQ(runWith(withDuplicate, {"100", "*.HLP"}).status, 4);  // dup.hlp
  // The successful run gets its own host, so the file compared below can only come from it.
  FakeHost host;
  addProject(host);
  RunResult run = runWith(host, {"100", "a.hlp", "b.hlp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(indexFile(host), test::alphaBetaTopic());
}

TEST(DriverTest, EndsWithTheRightMessageAndStatus) {
  struct Row {
    const char* name;
    std::vector<const char*> argv;
    int status;
    std::string console;
    // Whether INDEX.TXT exists after the run; its contents are not compared here.
    bool written;
  };
  // A source given by name is reported with its full path in upper case, as in C:\WORK\GONE.HLP. A
  // name found by a wildcard keeps its own case behind the upper-cased directory of the
  // specification, as in C:SRC\a\b.hlp. The last full stop belongs to the message. A list that
  // yields no source, such as ",," or a pattern without a match, is still a successful run and
  // writes an index.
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
      {"found name holding a backslash",
       {"1", "src\\*.hlp"},
       10,
       "Error: unable to open C:SRC\\a\\b.hlp.\r\n",
       false},
      {"duplicate before a name that ends the list",
       {"1", "list\\*.*"},
       4,
       "Error: index \"apple\" is duplicate\r\n",
       false},
      // Merged like every found name without a dot: the lone dot, then
      // the message's full stop.
      {"found name without a dot that ends the list",
       {"1", "list\\x*"},
       10,
       "Error: unable to open C:LIST\\x\\readme..\r\n",
       false},
      {"the digit 0 as the value", {"0", "a.hlp"}, 0, "", true},
      {"a value of the digits 0 and 9", {"09", "a.hlp"}, 0, "", true},
      {"line feed inside an item",
       {"1", "a.hlp\nb.hlp"},
       10,
       "Error: unable to open C:\\WORK\\A.HLP\r\nB.HLP.\r\n",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeHost host;
    addProject(host);
    RunResult run = runWith(host, row.argv);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.console, row.console);
    EXPECT_EQ(indexFile(host).has_value(), row.written);
  }
}

TEST(DriverTest, ARemovedWorkingDirectoryIsNeverTakenForTheRoot) {
  struct Row {
    const char* spec;
    int status;
    const char* console;
  };
  // The first two specifications depend on the working directory and must open nothing, although
  // the path in their message looks like one in the root.
  const Row rows[] = {
      {"a.hlp", 10, "Error: unable to open C:\\A.HLP.\r\n"},
      {"*.hlp", 10, "Error: unable to open C:\\*.HLP.\r\n"},
      // Written from the root, it is the root's file, read; only INDEX.TXT
      // has nowhere to go.
      {"\\a.hlp", 11, "Error: unable to create INDEX.TXT\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.spec);
    FakeHost host;
    // The root really holds an a.hlp, so a relative name wrongly resolved there would open it and
    // show up in host.opened.
    host.addFile("/a.hlp", test::kAlphaSource);
    host.setWorkingDirectory("/gone");
    host.removeWorkingDirectory();
    RunResult run = runWith(host, {"1", row.spec});
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.console, row.console);
    // Status 11 is reached only after the sources were walked, so the root's file was opened once;
    // with status 10 no file may have been opened at all.
    EXPECT_EQ(host.opened.size(), row.status == 11 ? 1u : 0u);
  }
}

TEST(DriverTest, SourceThatCannotBeReadToItsEndIsNotTakenAsRead) {
  FakeHost host;
  addProject(host);
  host.addFile("bad.hlp", ";CONTEXT c\r\n;INDEX partial\r\n");
  FaultyHost faulty(host);
  // Fails the second read of bad.hlp, after the first has delivered text. The run must not write
  // an index from that part alone.
  faulty.fail(FaultyHost::Call::read, HostError::failed, "bad.hlp", 2);
  RunResult run = runWith(faulty, {"1", "a.hlp", "bad.hlp"});
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.console, "Error: unable to open C:\\WORK\\BAD.HLP.\r\n");
  EXPECT_FALSE(indexFile(host));
}

TEST(DriverTest, ARepeatComesBeforeALaterReadErrorInTheSameSource) {
  FakeHost host;
  addProject(host);
  host.addFile("bad.hlp", ";CONTEXT c\r\n;INDEX Zebra\r\n;INDEX apple\r\n");
  FaultyHost faulty(host);
  // The first read already delivers both phrases, so the scan meets the repeated apple.
  // ReadSources looks at the refusal before it asks the reader about a failure, hence status 4 and
  // not 10.
  faulty.fail(FaultyHost::Call::read, HostError::failed, "bad.hlp", 2);
  RunResult run = runWith(faulty, {"1", "a.hlp", "bad.hlp"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.console, "Error: index \"apple\" is duplicate\r\n");
}

TEST(DriverTest, ScansSourcesInOrderUpToTheFailure) {
  FakeHost host;
  addProject(host);
  // dup.hlp would end the run with status 4 if it were reached, so status 10 shows that the walk
  // stopped at gone.hlp.
  RunResult run = runWith(host, {"1", "b.hlp,a.hlp", "gone.hlp", "dup.hlp"});
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.console, "Error: unable to open C:\\WORK\\GONE.HLP.\r\n");
  EXPECT_EQ(host.opened,
            (std::vector<std::string>{"/work/b.hlp", "/work/a.hlp"}));
}

TEST(DriverTest, ReadsResponseFilesEvenForTheUsageMessage) {
  FakeHost host;
  addProject(host);
  host.addFile("list.rsp", "a.hlp,\r\n  b.hlp\r\n");
  RunResult run = runWith(host, {"@list.rsp"});
  EXPECT_EQ(run.status, 2);  // "a.hlp" is item 0
  run = runWith(host, {"5", "@list.rsp"});
  EXPECT_EQ(run.status, 0);
  // The link to beta shows that the second item was read too, past the comma, line end and blanks
  // of the response file. A missing index becomes an empty string here and fails the check without
  // throwing.
  EXPECT_NE(indexFile(host).value_or("").find(";LINK beta"), std::string::npos);
}

// Whether a scratch file of a run is left in the working directory.
bool scratchLeft(const FakeHost& host) {
  std::vector<std::string> names = host.names("/work");
  return std::any_of(names.begin(), names.end(), isScratchName);
}

TEST(DriverTest, AFailureWhileWritingLeavesTheEarlierIndexOrNone) {
  // A source whose topic takes several writes, counted on a clean run.
  std::string big = ";CONTEXT big\r\n";
  for (int i = 0; i < 40000; ++i)
    big += ";INDEX phrase number " + std::to_string(i) + "\r\n";
  // The counting run and the failing runs must have the same sources, or the write numbers in the
  // rows would point at other writes.
  auto addBig = [&big](FakeHost& host) {
    addProject(host);
    host.addFile("big.hlp", big);
  };
  FakeHost clean;
  addBig(clean);
  FaultyHost counted(clean);
  ASSERT_EQ(runWith(counted, {"1", "big.hlp"}).status, 0);
  // Console output goes to a MemorySink and not through the host, so it adds nothing to this
  // count.
  const int writes = counted.calls(FaultyHost::Call::write);
  // With three writes the rows fail writes 1, 2 (3 / 2 + 1) and 3. With only two, the middle row
  // would fall on the last write and test nothing new.
  ASSERT_GE(writes, 3);

  using Call = FaultyHost::Call;
  const std::string cannotWrite = "Error: unable to write INDEX.TXT\r\n";
  struct Row {
    const char* name;
    Call call;
    HostError error;
    int nth;
    std::string console;
  };
  // A failed close has the same message as a failed write, because run() learns of both from
  // out.finish().
  const Row rows[] = {
      {"create", Call::createFile, HostError::denied, 0,
       "Error: unable to create INDEX.TXT\r\n"},
      {"first write", Call::write, HostError::failed, 1, cannotWrite},
      {"a middle write, the disk full", Call::write, HostError::failed,
       writes / 2 + 1, cannotWrite},
      {"the last write, the flush", Call::write, HostError::failed, writes,
       cannotWrite},
      {"the close, or the rename into place", Call::close, HostError::failed, 0,
       cannotWrite},
  };
  for (bool earlier : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) +
                   (earlier ? ", earlier INDEX.TXT" : ""));
      FakeHost host;
      addBig(host);
      if (earlier) host.addFile("INDEX.TXT", "earlier\r\n");
      FaultyHost faulty(host);
      faulty.fail(row.call, row.error, "INDEX.TXT", row.nth);
      RunResult run = runWith(faulty, {"1", "big.hlp"});
      EXPECT_EQ(run.status, 11);
      EXPECT_EQ(run.console, row.console);
      EXPECT_EQ(indexFile(host), earlier
                                     ? std::optional<std::string>("earlier\r\n")
                                     : std::nullopt);
      EXPECT_FALSE(scratchLeft(host));
    }
  }
}

TEST(DriverTest, AnotherRunsScratchFileIsNeverASource) {
  // Another run is writing its INDEX.TXT beside the sources: no
  // specification, by name or by pattern, reads the half-written file.
  FakeHost host;
  addProject(host);
  // Holds the same phrases as a.hlp, which every run below also names. Were this file read, apple
  // would be refused and the status would be 4.
  host.addFile("other/" + scratchNameFor(7, 1), test::kAlphaSource);
  host.addFile("other/b.hlp", test::kBetaSource);
  for (const char* spec : {"other\\*.*", "other\\*", "other\\.*", "other\\?*.*",
                           "other\\.BRU", "other\\.BRUNTEL-*", "other\\*.BRU",
                           "other\\.BRUNTEL-00000007-00000001"}) {
    SCOPED_TRACE(spec);
    RunResult run = runWith(host, {"1", "a.hlp", spec});
    // A specification that spells out the scratch name in full also counts as matching nothing: it
    // is not reported as a source that cannot be opened, which would be status 10.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "");
  }
  // Nor is one beside INDEX.TXT touched by this run's own, whatever its
  // name.
  host.addFile("/work/" + scratchNameFor(1, 1), "another run's");
  EXPECT_EQ(runWith(host, {"1", "a.hlp"}).status, 0);
  EXPECT_EQ(host.contents("/work/" + scratchNameFor(1, 1)), "another run's");
}

TEST(DriverTest, RunningOutOfMemoryAnywhereEndsWithStatusFour) {
  // The response file, the pattern without a match and the plain name bring the allocations of
  // each of these paths into the sweep. Going through runWith would add its own vector's
  // allocations, which lie outside the catch in runBruntel.
  const char* argv[] = {"bruntel", "100", "@list.rsp", "*.NONE", "a.hlp"};
  const std::string earlier = "earlier index\r\n";
  // Without an INDEX.TXT and with an earlier one, which a failure at any
  // point must leave byte for byte.
  for (bool withEarlier : {false, true}) {
    SCOPED_TRACE(withEarlier ? "earlier INDEX.TXT" : "no INDEX.TXT");
    std::optional<FakeHost> host;
    std::string console;
    std::optional<test::MemorySink> sink;
    int status = -1;
    enum class Index { absent, earlier, written, other } index{};
    std::size_t liveBefore = 0;
    std::size_t liveAfter = 0;
    bool left = false;
    // Three steps are passed in: prepare the host, run with an allocation set to fail, and check
    // the outcome, knowing whether that failure was reached.
    std::size_t injected = test::sweepAllocationFailures(
        [&] {
          console.clear();
          // Room for the 16 bytes of the message is set aside beforehand, so that writing it needs
          // no allocation. This comes before the live count, which therefore includes the buffer
          // both times.
          console.reserve(100);
          liveBefore = test::liveAllocations();
          host.emplace();
          addProject(*host);
          host->addFile("list.rsp", "b.hlp , x.hlp\r\n");
          // apple2 differs from the apple in a.hlp, so the run succeeds when no allocation fails,
          // and the context x gives the link that marks a newly written index.
          host->addFile("x.hlp", ";CONTEXT x\r\n;INDEX apple2\r\n");
          if (withEarlier) host->addFile("INDEX.TXT", earlier);
          sink.emplace(console);
        },
        [&] {
          {
            // The inner block destroys the tree before live allocations are counted.
            IndexTree tree;
            status = runBruntel(5, argv, *host, *sink, tree);
          }
          // Read with every allocation allowed again; the sweep still sees
          // whether the failure was reached.
          test::disarmAllocationFailure();
          // The file is reduced to an enum value so that its text and the host can be released
          // before the count. A damaged or partial file lacking the link becomes Index::other,
          // which neither branch of the check accepts.
          if (std::optional<std::string> file = indexFile(*host)) {
            index = *file == earlier ? Index::earlier
                    : file->find(";LINK x") != std::string::npos
                        ? Index::written
                        : Index::other;
          } else {
            index = Index::absent;
          }
          left = scratchLeft(*host);
          // Both were created after liveBefore was taken, so they must go before liveAfter for the
          // two counts to be comparable.
          host.reset();
          sink.reset();
          liveAfter = test::liveAllocations();
        },
        [&](bool triggered) {
          EXPECT_EQ(liveAfter, liveBefore);
          EXPECT_FALSE(left);
          if (triggered) {
            EXPECT_EQ(status, 4);
            EXPECT_EQ(console, "Out of memory.\r\n");
            EXPECT_EQ(index, withEarlier ? Index::earlier : Index::absent);
          } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(console, "");
            EXPECT_EQ(index, Index::written);
          }
        });
    RecordProperty(withEarlier ? "failed_allocations_with_earlier_index"
                               : "failed_allocations",
                   static_cast<int>(injected));
    // Guards against a sweep that passes because it hardly failed anything.
    EXPECT_GT(injected, 20u);
  }
}

}  // namespace
}  // namespace bruntel
