/*
 * Runs routeOf over a table of paths with C as the current drive, then checks the choice of drive
 * in driveOf by itself.
 */
#include "dos/path_route.h"

#include <gtest/gtest.h>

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

TEST(PathRouteTest, DriveIsTheNamedOneOrTheCurrentOne) {
  EXPECT_EQ(driveOf("d:\\x", 'C'), 'D');
  EXPECT_EQ(driveOf("\\x", 'E'), 'E');
  // A drive with nothing after the colon still counts as named, so the current drive is not used.
  EXPECT_EQ(driveOf("x:", 'C'), 'X');
}

}  // namespace
}  // namespace bruntel
