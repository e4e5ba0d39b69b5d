/*
 * Checks the paths FileList makes of a specification, the failure it keeps, and which host file
 * each path opens. The fake host supplies drives, a working directory and files, and can lose that
 * directory or refuse to list one. Tests that look only at the paths go through pathsFor; those
 * that open files or read failures keep the list and its DosFiles alive themselves, since the list
 * holds a reference to it.
 */
#include "cmdline/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "testing/alloc_fail.h"
#include "testing/fake_host.h"
#include "testing/lists.h"

namespace bruntel {
namespace {

using Paths = std::vector<std::string>;

Paths pathsFor(const std::string& spec, FakeHost& host) {
  DosFiles files(host);
  return test::itemsOf(FileList(spec.c_str(), files));
}

TEST(FileListTest, FillsInDriveAndDirectoryAndUpperCases) {
  FakeHost host;
  host.setWorkingDirectory("/work");
  host.addDrive('D', "Docs\\Help");
  host.addFile("/help/one.txt", "");
  host.addFile("/help/Two.TXT", "");
  host.addFile("/help/three.hlp", "");
  host.addFile("/help/README", "");
  host.addFile("/help/plain", "");
  host.addFile("/help/plain.", "");
  const std::string longDirectory(70, 'd');
  struct Row {
    std::string spec;
    Paths paths;
  };
  // Typed names are cut to eight characters and three of extension: "user.guide.chapter1.hlp"
  // splits at its last dot, and "user.guide.chapter1" becomes "USER.GUI". Found names keep their
  // spelling, and Two.TXT precedes one.txt because 'T' sorts before 'o'. A typed relative
  // directory stays relative, so "help\x.txt" gives "C:HELP\X.TXT" with no backslash after the
  // colon. \xe9 is left as it is by upper-casing.
  const Row rows[] = {
      {"topics.txt", {"C:\\WORK\\TOPICS.TXT"}},
      {"D:x.txt", {"D:\\DOCS\\HELP\\X.TXT"}},
      {"d:x.txt", {"D:\\DOCS\\HELP\\X.TXT"}},
      {"E:x.txt", {"E:\\X.TXT"}},
      {"help\\x.txt", {"C:HELP\\X.TXT"}},
      {"a/x.txt", {"C:A/X.TXT"}},
      {"\\help\\*.txt", {"C:\\HELP\\Two.TXT", "C:\\HELP\\one.txt"}},
      {"\\help\\r*", {"C:\\HELP\\README."}},
      // With its dotted twin found too, a name keeps no lone dot.
      {"\\help\\p*", {"C:\\HELP\\plain", "C:\\HELP\\plain."}},
      {"\\help\\*.none", {}},
      {"\\help\\", {}},
      {"C:", {}},
      {"..", {}},
      {"averyverylongname.txt", {"C:\\WORK\\AVERYVER.TXT"}},
      {"user.guide.chapter1.hlp", {"C:\\WORK\\USER.GUI.HLP"}},
      {"readme..", {"C:\\WORK\\README.."}},
      {"\\h*\\a.txt", {"C:\\H*\\A.TXT"}},
      {"  \xe9t\xe9.txt", {"C:\\WORK\\\xe9T\xe9.TXT"}},
      {"\\" + longDirectory + "\\x.txt",
       {"C:" + ("\\" + std::string(64, 'D')) + "\\X.TXT"}},
      // 81 characters: the 81st, the extension's last letter, is not seen.
      {"\\" + std::string(72, 'e') + "\\abc.txt",
       {"C:\\" + std::string(64, 'E') + "\\ABC.TX"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.spec);
    EXPECT_EQ(pathsFor(row.spec, host), row.paths);
  }
}

// At the root the directory is already "\" and gets no second backslash, while "\deep" needs one
// before the name.
TEST(FileListTest, RootOfTheCurrentDriveHasNoDoubleBackslash) {
  FakeHost host;
  EXPECT_EQ(pathsFor("a.txt", host), (Paths{"C:\\A.TXT"}));
  host.setWorkingDirectory("/deep");
  EXPECT_EQ(pathsFor("a.txt", host), (Paths{"C:\\DEEP\\A.TXT"}));
}

TEST(FileListTest, WorkingDirectoryAndFoundNamesAreNeverCut) {
  FakeHost host;
  // Each component has 100 characters, more than the 64 that the table above shows a typed
  // directory cut to.
  const std::string deep = std::string(100, 'w') + "/" + std::string(100, 'x');
  host.setWorkingDirectory("/" + deep);
  host.addFile("a-very-long-chapter-name.first.hlp", "");
  EXPECT_EQ(
      pathsFor("*.HLP", host),
      (Paths{"C:\\" + std::string(100, 'W') + "\\" + std::string(100, 'X') +
             "\\a-very-long-chapter-name.first.hlp"}));
}

TEST(FileListTest, WithoutACurrentDirectoryPathsAreNamedAtTheRootOnly) {
  FakeHost host;
  // This file sits at the root under the very name the first path will show, so a list that looked
  // its own spelling up again would wrongly open it.
  host.addFile("/a.hlp", "");
  host.setWorkingDirectory("/gone");
  host.removeWorkingDirectory();
  DosFiles files(host);
  // Filled in from the directory that has gone: named, never listed.
  for (const char* spec : {"a.hlp", "*.hlp"}) {
    SCOPED_TRACE(spec);
    FileList list(spec, files);
    EXPECT_EQ(test::itemsOf(list), (Paths{"C:\\" + upperCased(spec)}));
    EXPECT_EQ(list.failure().failure, OpenFailure::noCurrentDirectory);
    EXPECT_EQ(list.open(0).source, nullptr);
  }
  // The root as the user wrote it is the root.
  FileList written("\\a.hlp", files);
  EXPECT_EQ(test::itemsOf(written), (Paths{"C:\\A.HLP"}));
  EXPECT_FALSE(written.failure().failed());
  EXPECT_NE(written.open(0).source, nullptr);
}

// Sets two cases apart: a directory that exists but cannot be listed is a failure and leaves the
// pattern in the list, while a missing one just matches nothing and leaves the list empty.
TEST(FileListTest, ADirectoryThatCannotBeListedEndsTheListWithThePattern) {
  FakeHost host;
  host.setWorkingDirectory("/work");
  host.addFile("sub/a.hlp", "");
  host.makeUnlistable("sub");
  DosFiles files(host);
  FileList unlistable("sub\\*.hlp", files);
  EXPECT_EQ(test::itemsOf(unlistable), (Paths{"C:SUB\\*.HLP"}));
  EXPECT_EQ(unlistable.failure().failure, OpenFailure::unlistable);
  // A directory that is not there has no matches, which is no failure.
  FileList missing("nowhere\\*.hlp", files);
  EXPECT_EQ(missing.count(), 0u);
  EXPECT_FALSE(missing.failure().failed());
  EXPECT_EQ(missing.nothingFound().failure, OpenFailure::noSuchDirectory);
  // The component is in capitals because the directory is upper-cased before the route is made
  // from it.
  EXPECT_EQ(missing.nothingFound().component, "NOWHERE");
}

TEST(FileListTest, AFoundNameNoPathCanHoldEndsTheListMergedLikeTheOthers) {
  FakeHost host;
  host.setWorkingDirectory("/work");
  for (const char* name : {"a.hlp", "a\\b.hlp", "x\\readme", "z.hlp"})
    host.addFile(name, "");
  DosFiles files(host);
  struct Row {
    const char* spec;
    Paths paths;
    const char* unreachable;
  };
  // "z.hlp" matches the first pattern too, but it sorts after the name with the backslash, where
  // the list ends, so it must not appear.
  const Row rows[] = {
      {"*.hlp", {"C:\\WORK\\a.hlp", "C:\\WORK\\a\\b.hlp"}, "a\\b.hlp"},
      // Without a dot it gets the lone dot, as every such found name does.
      {"x*", {"C:\\WORK\\x\\readme."}, "x\\readme"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.spec);
    FileList list(row.spec, files);
    EXPECT_EQ(test::itemsOf(list), row.paths);
    EXPECT_EQ(list.failure().failure, OpenFailure::unreachableName);
    EXPECT_EQ(list.failure().component, row.unreachable);
    EXPECT_EQ(list.open(list.count() - 1).source, nullptr);
    // In the second row the unreachable path is the only one, so there is no earlier path to open.
    if (list.count() > 1) {
      EXPECT_NE(list.open(0).source, nullptr);
    }
  }
}

TEST(FileListTest, EachPathOpensWhatItsOneWalkFound) {
  FakeHost host;
  host.setWorkingDirectory("/work");
  host.addFile("Help/Topics.hlp", "topics");
  host.addFile("averyverylongname.txt", "long");
  DosFiles files(host);
  for (const char* spec : {"help\\topics.hlp", "averyverylongname.txt"}) {
    SCOPED_TRACE(spec);
    FileList list(spec, files);
    // Counted after the list is made, so the check below sees only what open does: exactly one
    // file opened per call.
    const std::size_t before = host.opened.size();
    EXPECT_NE(list.open(0).source, nullptr);
    ASSERT_EQ(host.opened.size(), before + 1);
  }
  // The host is asked for its own spellings. The second file's path reads AVERYVER.TXT, which
  // names no file here, so opening by the listed path would fail.
  EXPECT_EQ(host.opened,
            (Paths{"/work/Help/Topics.hlp", "/work/averyverylongname.txt"}));
  // A plain name that is missing still takes its place in the list, and opening it gives the same
  // reason that failure() does.
  FileList missing("help\\gone.hlp", files);
  EXPECT_EQ(missing.failure().failure, OpenFailure::noSuchFile);
  EXPECT_EQ(missing.open(0).failure.failure, OpenFailure::noSuchFile);
}

TEST(FileListTest, RunningOutOfMemoryThrowsAndLeaksNothing) {
  FakeHost host;
  host.setWorkingDirectory("/work");
  for (const char* name : {"a.hlp", "b.hlp", "README", "c.hlp"})
    host.addFile(name, "");
  std::size_t count = 0;
  // The host is built inside the callable, so its allocations can fail as well as those of the
  // list.
  std::size_t injected = test::sweepExpectingBadAlloc([&] {
    FakeHost fresh;  // a listing cached by the first try would hide allocations
    fresh.setWorkingDirectory("/work");
    for (const char* name : {"a.hlp", "b.hlp", "README", "c.hlp"})
      fresh.addFile(name, "");
    DosFiles files(fresh);
    FileList list("*.*", files);
    count = list.count();
  });
  RecordProperty("failed_allocations", static_cast<int>(injected));
  EXPECT_GT(injected, 5u);
  // "*.*" also matches README, which has no dot, so all four files are found.
  EXPECT_EQ(count, 4u);
}

}  // namespace
}  // namespace bruntel
