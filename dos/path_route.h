#pragma once

#include <optional>
#include <string>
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

// The route of `dosPath` on its drive, whose current directory, in DOS form
// (no drive, no leading separator), is `currentDirectory`, if it has one.
// Both separators count. A directory that begins with a separator starts at
// the root, except that one beginning with the current directory itself
// (as the file list fills it in, letters compared without case) starts
// there: the working directory is reached as such, never by looking its
// spelling up again.
PathRoute routeOf(std::string_view dosPath, char currentDrive,
                  const std::optional<std::string>& currentDirectory);

}  // namespace bruntel
