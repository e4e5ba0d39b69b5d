#include "cmdline/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/fake_host.h"
#include "testing/alloc_fail.h"

namespace bruntel {
namespace {

using Paths = std::vector<std::string>;

Paths pathsFor(const std::string& spec, FakeHost& host) {
  FileList list(spec.c_str(), host);
  Paths paths;
  for (std::size_t i = 0; i < list.count(); ++i)
    paths.emplace_back(list.item(static_cast<std::ptrdiff_t>(i)));
  return paths;
}

TEST(FileListTest, FillsInDriveAndDirectoryAndUpperCases) {
  FakeHost host;
  host.setCurrentDirectory('C', "work");
  host.setCurrentDirectory('D', "Docs\\Help");
  host.addFile("C:\\help\\one.txt", "");
  host.addFile("C:\\help\\Two.TXT", "");
  host.addFile("C:\\help\\three.hlp", "");
  host.addFile("C:\\help\\README", "");
  const std::string longDirectory(70, 'd');
  struct Row {
    std::string spec;
    Paths paths;
  };
  const Row rows[] = {
      {"topics.txt", {"C:\\WORK\\TOPICS.TXT"}},
      {"D:x.txt", {"D:\\DOCS\\HELP\\X.TXT"}},
      {"d:x.txt", {"D:\\DOCS\\HELP\\X.TXT"}},
      {"E:x.txt", {"E:\\X.TXT"}},
      {"help\\x.txt", {"C:HELP\\X.TXT"}},
      {"a/x.txt", {"C:A/X.TXT"}},
      {"\\help\\*.txt", {"C:\\HELP\\Two.TXT", "C:\\HELP\\one.txt"}},
      {"\\help\\r*", {"C:\\HELP\\README."}},
      {"\\help\\*.none", {}},
      {"\\help\\", {}},
      {"C:", {}},
      {"..", {}},
      {"averyverylongname.txt", {"C:\\WORK\\AVERYVER.TXT"}},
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

TEST(FileListTest, RootOfTheCurrentDriveHasNoDoubleBackslash) {
  FakeHost host;
  EXPECT_EQ(pathsFor("a.txt", host), (Paths{"C:\\A.TXT"}));
  host.setCurrentDirectory('C', "deep\\");
  EXPECT_EQ(pathsFor("a.txt", host), (Paths{"C:\\DEEP\\A.TXT"}));
}

TEST(FileListTest, WorkingDirectoryAndFoundNamesAreNeverCut) {
  FakeHost host;
  const std::string deep = std::string(100, 'w') + "\\" + std::string(100, 'x');
  host.setCurrentDirectory('C', deep);
  host.addFile("C:\\" + deep + "\\a-very-long-chapter-name.first.hlp", "");
  Paths paths = pathsFor("*.HLP", host);
  EXPECT_EQ(paths, (Paths{"C:\\" + std::string(100, 'W') + "\\" +
                          std::string(100, 'X') +
                          "\\a-very-long-chapter-name.first.hlp"}));
}

TEST(FileListTest, RunningOutOfMemoryThrowsAndLeaksNothing) {
  FakeHost host;
  host.setCurrentDirectory('C', "work");
  for (const char* name : {"a.hlp", "b.hlp", "README", "c.hlp"}) {
    host.addFile(std::string("C:\\work\\") + name, "");
  }
  std::size_t count = 0;
  std::size_t injected = testing::sweepExpectingBadAlloc([&] {
    FileList list("*.*", host);
    count = list.count();
  });
  RecordProperty("failed_allocations", static_cast<int>(injected));
  EXPECT_GT(injected, 5u);
  EXPECT_EQ(count, 4u);
}

}  // namespace
}  // namespace bruntel
