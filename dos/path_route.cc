/*
 * Splits a DOS path into drive, starting point, directory components and final name, and measures
 * how far a walk of host names follows the current directory. The whole-path overload removes the
 * drive, cuts after the last separator and hands both parts to the other overload, so one loop
 * sets the rules for components.
 */
#include "dos/path_route.h"

#include <algorithm>

#include "dos/ascii.h"
#include "dos/dos_path.h"

namespace bruntel {

char driveOf(std::string_view dosPath, char currentDrive) {
  return toUpper(hasDosDrive(dosPath) ? dosPath[0] : currentDrive);
}

PathRoute routeOf(char drive, std::string_view directory,
                  std::string_view name) {
  PathRoute route;
  route.drive = toUpper(drive);
  route.name = name;
  if (!directory.empty() && isDosSeparator(directory[0])) {
    route.start = PathRoute::Start::root;
    directory.remove_prefix(1);
  }
  while (!directory.empty()) {
    std::size_t end = 0;
    while (end < directory.size() && !isDosSeparator(directory[end])) ++end;
    std::string_view component = directory.substr(0, end);
    if (!component.empty() && component != ".")
      route.directories.push_back(component);
    // The separator goes with its component; after the last one there may be none, and removing
    // end + 1 would overrun the view.
    directory.remove_prefix(end == directory.size() ? end : end + 1);
  }
  return route;
}

PathRoute routeOf(std::string_view dosPath, char currentDrive) {
  const char drive = driveOf(dosPath, currentDrive);
  if (hasDosDrive(dosPath)) dosPath.remove_prefix(2);
  std::size_t last = dosPath.size();
  while (last > 0 && !isDosSeparator(dosPath[last - 1])) --last;
  return routeOf(drive, dosPath.substr(0, last), dosPath.substr(last));
}

std::optional<std::size_t> workingDirectoryDepth(
    const std::vector<std::string>& names, std::string_view currentDirectory) {
  std::size_t depth = 0;
  while (!currentDirectory.empty()) {
    // Without a backslash find gives npos, which min turns into the whole remaining length.
    std::size_t end =
        std::min(currentDirectory.find('\\'), currentDirectory.size());
    // One name must remain beyond the match: {"work"} in "work" fails at once, as 0 + 1 >= 1.
    if (depth + 1 >= names.size() ||
        names[depth] != currentDirectory.substr(0, end))
      return std::nullopt;
    ++depth;
    currentDirectory.remove_prefix(std::min(end + 1, currentDirectory.size()));
  }
  if (names.size() <= depth) return std::nullopt;
  return depth;
}

}  // namespace bruntel
