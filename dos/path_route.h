#pragma once

#include <string_view>
#include <vector>

namespace bruntel {

// How a DOS path reaches its file: from which directory of which drive, and
// through which components. A route holds views into the path it was made
// from.
struct PathRoute {
  enum class Start { root, currentDirectory };

  char drive = 0;  // upper case
  Start start = Start::currentDirectory;
  // The components to walk in order; "." and empty ones are dropped, ".."
  // is kept.
  std::vector<std::string_view> directories;
  // The final component; empty when the path ends in a separator.
  std::string_view name;
};

// The drive a DOS path names ("d:x" is D), or `currentDrive` when it names
// none.
char driveOf(std::string_view dosPath, char currentDrive);

// The route of `dosPath`, on `currentDrive` unless it names a drive. Both
// separators count; a directory that begins with one starts at the root,
// any other at the drive's current directory.
PathRoute routeOf(std::string_view dosPath, char currentDrive);

}  // namespace bruntel
