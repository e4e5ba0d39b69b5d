#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bruntel {

// How a DOS path reaches its file: from which directory of which drive, and
// through which components. A route holds views into the text it was made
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

// The route through `directory` (a DOS directory part, which may be empty)
// to `name` on `drive`. Both separators count; a directory that begins with
// one starts at the root, any other at the drive's current directory.
PathRoute routeOf(char drive, std::string_view directory,
                  std::string_view name);

// The route of the whole path `dosPath`, on `currentDrive` unless it names
// a drive: its drive split off, its final component the name.
PathRoute routeOf(std::string_view dosPath, char currentDrive);

// How many of `names`, host names walked from the root of a drive, spell
// the current directory `currentDirectory` of that drive (in DOS form:
// "\"-joined, empty at the root), so that the rest is a path relative to
// it; nothing unless `names` lies below it, leaving at least one name.
// Names are compared exactly, as the host spells them.
std::optional<std::size_t> workingDirectoryDepth(
    const std::vector<std::string>& names, std::string_view currentDirectory);

}  // namespace bruntel
