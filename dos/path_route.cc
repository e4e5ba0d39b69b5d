/*
 * Splits a DOS path in one pass from left to right, first the drive, then a leading root
 * separator, then the components, without copying characters.
 */
#include "dos/path_route.h"

#include "dos/ascii.h"
#include "dos/dos_path.h"

namespace bruntel {

char driveOf(std::string_view dosPath, char currentDrive) {
  return toUpper(hasDosDrive(dosPath) ? dosPath[0] : currentDrive);
}

PathRoute routeOf(std::string_view dosPath, char currentDrive) {
  PathRoute route;
  route.drive = driveOf(dosPath, currentDrive);
  std::string_view rest = dosPath;
  if (hasDosDrive(rest)) rest.remove_prefix(2);
  if (!rest.empty() && isDosSeparator(rest[0])) {
    route.start = PathRoute::Start::root;
    rest.remove_prefix(1);
  }

  // The component that reaches the end of the path becomes the name unfiltered, so a final "." or
  // ".." is kept there.
  while (true) {
    std::size_t end = 0;
    while (end < rest.size() && !isDosSeparator(rest[end])) ++end;
    std::string_view component = rest.substr(0, end);
    if (end == rest.size()) {
      route.name = component;
      return route;
    }
    if (!component.empty() && component != ".")
      route.directories.push_back(component);
    rest.remove_prefix(end + 1);
  }
}

}  // namespace bruntel
