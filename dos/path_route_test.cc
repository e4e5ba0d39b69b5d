#include "dos/path_route.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bruntel {
namespace {

TEST(PathRouteTest, StartsAtTheRootOrTheCurrentDirectory) {
  using Start = PathRoute::Start;
  struct Row {
    const char* path;
    char drive;
    Start start;
    std::vector<std::string> directories;
    const char* name;
  };
  const Row rows[] = {
      {"C:\\HOME\\ANN\\HELP\\TOPICS.HLP",
       'C',
       Start::root,
       {"HOME", "ANN", "HELP"},
       "TOPICS.HLP"},
      {"c:/home/ann/x", 'C', Start::root, {"home", "ann"}, "x"},
      {"C:SUB\\..\\X\\.\\Y.HLP",
       'C',
       Start::currentDirectory,
       {"SUB", "..", "X"},
       "Y.HLP"},
      {"X.HLP", 'C', Start::currentDirectory, {}, "X.HLP"},
      {"D:\\X.TXT", 'D', Start::root, {}, "X.TXT"},
      {"d:x", 'D', Start::currentDirectory, {}, "x"},
      {"C:\\A\\\\B\\", 'C', Start::root, {"A", "B"}, ""},
      {"\\X", 'C', Start::root, {}, "X"},
      {"/", 'C', Start::root, {}, ""},
      {"", 'C', Start::currentDirectory, {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // The route holds views into the path, which is a string literal here and so outlives it.
    PathRoute route = routeOf(row.path, 'C');
    EXPECT_EQ(route.drive, row.drive);
    EXPECT_EQ(route.start, row.start);
    // The views are copied into strings so that both sides have the same vector type and compare
    // by content.
    EXPECT_EQ(std::vector<std::string>(route.directories.begin(),
                                       route.directories.end()),
              row.directories);
    EXPECT_EQ(route.name, row.name);
  }
}

TEST(PathRouteTest, PartsGiveTheRouteTheirMergedPathGives) {
  // The file list routes the parts it split, never their merged text.
  struct Row {
    const char* directory;
    const char* name;
    const char* merged;
  };
  const Row rows[] = {
      {"\\HOME\\ANN\\", "TOPICS.HLP", "C:\\HOME\\ANN\\TOPICS.HLP"},
      {"SUB/../X/./", "Y.HLP", "C:SUB/../X/./Y.HLP"},
      {"", "X.HLP", "C:X.HLP"},
      {"/", "A", "C:/A"},
      {"\\A\\\\B\\", "", "C:\\A\\\\B\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.merged);
    PathRoute parts = routeOf('c', row.directory, row.name);
    PathRoute whole = routeOf(row.merged, 'E');
    EXPECT_EQ(parts.drive, 'C');
    EXPECT_EQ(parts.start, whole.start);
    EXPECT_EQ(parts.directories, whole.directories);
    EXPECT_EQ(parts.name, whole.name);
  }
}

TEST(PathRouteTest, NamesBelowTheWorkingDirectoryAreShownRelativeToIt) {
  struct Row {
    std::vector<std::string> names;  // walked from the root
    const char* current;             // the drive's current directory
    std::optional<std::size_t> depth;
  };
  const Row rows[] = {
      {{"work", "a.hlp"}, "work", 1},
      {{"work", "help", "a.hlp"}, "work", 1},
      {{"home", "ann", "a.hlp"}, "home\\ann", 2},
      {{"a.hlp"}, "", 0},  // the working directory is the root
      // A sibling that begins like it, or differs in case, is not below it.
      {{"workshop", "a.hlp"}, "work", std::nullopt},
      {{"xy", "a.hlp"}, "x", std::nullopt},
      {{"Work", "a.hlp"}, "work", std::nullopt},
      // Above it, or the directory itself, which is no file below it.
      {{"home", "a.hlp"}, "home\\ann", std::nullopt},
      {{"work"}, "work", std::nullopt},
      // A backslash inside a host name is no separator of the directory.
      {{"a\\b", "c.hlp"}, "a\\b", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.names) + " in " + row.current);
    EXPECT_EQ(workingDirectoryDepth(row.names, row.current), row.depth);
  }
}

TEST(PathRouteTest, DriveIsTheNamedOneOrTheCurrentOne) {
  EXPECT_EQ(driveOf("d:\\x", 'C'), 'D');
  EXPECT_EQ(driveOf("\\x", 'E'), 'E');
  // A drive with nothing after the colon still counts as named, so the current drive is not used.
  EXPECT_EQ(driveOf("x:", 'C'), 'X');
}

}  // namespace
}  // namespace bruntel
