#include "dos/path_route.h"

#include "dos/ascii.h"
#include "dos/dos_path.h"

namespace bruntel {
namespace {

bool hasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':';
}

// The length of the leading separator, `directory` and the separator after
// it in `path`, letters compared without case and either separator standing
// for either; 0 when `path` does not begin so.
std::size_t prefixLength(std::string_view path, std::string_view directory) {
  if (path.size() < directory.size() + 2 || !isDosSeparator(path[0])) return 0;
  for (std::size_t i = 0; i < directory.size(); ++i) {
    char d = directory[i];
    char p = path[i + 1];
    bool same =
        isDosSeparator(d) ? isDosSeparator(p) : equalsIgnoringCase(p, d);
    if (!same) return 0;
  }
  return isDosSeparator(path[directory.size() + 1]) ? directory.size() + 2 : 0;
}

}  // namespace

char driveOf(std::string_view dosPath, char currentDrive) {
  return toUpper(hasDrive(dosPath) ? dosPath[0] : currentDrive);
}

PathRoute routeOf(std::string_view dosPath, char currentDrive,
                  const std::optional<std::string>& currentDirectory) {
  PathRoute route;
  route.drive = driveOf(dosPath, currentDrive);
  std::string_view rest = dosPath;
  if (hasDrive(rest)) rest.remove_prefix(2);

  std::size_t skip = 0;
  if (currentDirectory && !currentDirectory->empty())
    skip = prefixLength(rest, *currentDirectory);
  if (skip > 0) {
    rest.remove_prefix(skip);
  } else if (!rest.empty() && isDosSeparator(rest[0])) {
    route.start = PathRoute::Start::root;
    rest.remove_prefix(1);
  }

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
