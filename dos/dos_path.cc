/*
 * Takes a DOS path apart and puts one together. Splitting narrows a single view from the left,
 * drive, then directory, then final component, and cuts each part only when copying it out.
 * Merging cuts nothing and adds only the punctuation that is missing.
 */
#include "dos/dos_path.h"

#include <algorithm>

#include "dos/ascii.h"

namespace bruntel {
namespace {

std::string cut(std::string_view text, std::size_t limit) {
  return std::string(text.substr(0, limit));
}

}  // namespace

DosPathParts splitDosPath(std::string_view spec) {
  std::size_t first = spec.find_first_not_of(' ');
  spec =
      first == std::string_view::npos ? std::string_view() : spec.substr(first);
  // This limit comes before any splitting, so a dot or separator past it has no effect.
  spec = spec.substr(0, DosPathParts::kConsidered);

  DosPathParts parts;
  std::string_view rest = spec;
  if (hasDosDrive(rest)) {
    parts.drive = cut(rest, DosPathParts::kDrive);
    rest.remove_prefix(2);
  }

  std::size_t lastSeparator = rest.find_last_of("\\/");
  std::size_t componentStart =
      lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  std::string_view component = rest.substr(componentStart);
  std::string_view directory = rest.substr(0, componentStart);
  // Left as a component, ".." would be split at its last dot into the name "." and the extension
  // ".".
  if (component == "." || component == "..") {
    directory = rest;
    component = {};
  }
  parts.directory = cut(directory, DosPathParts::kDirectory);
  // Looks at the uncut component, so a wildcard beyond the eighth character of the name still
  // counts.
  parts.wildcards = component.find_first_of("*?") != std::string_view::npos;

  NameAndExtension split = splitAtLastDot(component);
  parts.name = cut(split.name, DosPathParts::kName);
  parts.extension = cut(split.extension, DosPathParts::kExtension);
  return parts;
}

std::string mergeDosPath(std::string_view drive, std::string_view directory,
                         std::string_view name, std::string_view extension) {
  std::string path;
  // The 3 leaves room for an added colon, backslash and dot.
  path.reserve(drive.size() + directory.size() + name.size() +
               extension.size() + 3);
  if (!drive.empty()) {
    path += drive[0];
    path += ':';
  }
  path += directory;
  if (!directory.empty() && !isDosSeparator(directory.back())) path += '\\';
  path += name;
  if (!extension.empty()) {
    if (extension[0] != '.') path += '.';
    path += extension;
  }
  return path;
}

std::string upperCased(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), toUpper);
  return result;
}

}  // namespace bruntel
