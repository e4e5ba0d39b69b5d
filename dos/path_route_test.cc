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
    std::optional<std::string> current;
    char drive;
    Start start;
    std::vector<std::string> directories;
    const char* name;
  };
  const std::optional<std::string> help = "home\\ann\\help";
  const Row rows[] = {
      {"C:\\HOME\\ANN\\HELP\\TOPICS.HLP",
       help,
       'C',
       Start::currentDirectory,
       {},
       "TOPICS.HLP"},
      {"c:/home/ann/help/x", help, 'C', Start::currentDirectory, {}, "x"},
      {"C:\\HOME\\ANN\\HELPER\\X",
       help,
       'C',
       Start::root,
       {"HOME", "ANN", "HELPER"},
       "X"},
      {"C:\\HOME\\ANN\\X", help, 'C', Start::root, {"HOME", "ANN"}, "X"},
      {"C:\\HOME\\ANN\\HELP\\..\\SUB\\.\\X",
       help,
       'C',
       Start::currentDirectory,
       {"..", "SUB"},
       "X"},
      {"C:SUB\\X.HLP", help, 'C', Start::currentDirectory, {"SUB"}, "X.HLP"},
      {"X.HLP", help, 'C', Start::currentDirectory, {}, "X.HLP"},
      {"D:\\X.TXT", std::nullopt, 'D', Start::root, {}, "X.TXT"},
      {"d:x", std::nullopt, 'D', Start::currentDirectory, {}, "x"},
      {"C:\\A\\\\B\\", help, 'C', Start::root, {"A", "B"}, ""},
      {"\\X", std::string(), 'C', Start::root, {}, "X"},
      // A backslash inside a directory's own name still matches it.
      {"C:\\A\\B\\X", "a\\b", 'C', Start::currentDirectory, {}, "X"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    PathRoute route = routeOf(row.path, 'C', row.current);
    EXPECT_EQ(route.drive, row.drive);
    EXPECT_EQ(route.start, row.start);
    EXPECT_EQ(std::vector<std::string>(route.directories.begin(),
                                       route.directories.end()),
              row.directories);
    EXPECT_EQ(route.name, row.name);
  }
}

TEST(PathRouteTest, DriveIsTheNamedOneOrTheCurrentOne) {
  EXPECT_EQ(driveOf("d:\\x", 'C'), 'D');
  EXPECT_EQ(driveOf("\\x", 'E'), 'E');
  EXPECT_EQ(driveOf("x:", 'C'), 'X');
}

}  // namespace
}  // namespace bruntel
