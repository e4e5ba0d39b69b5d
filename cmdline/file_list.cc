#include "cmdline/file_list.h"

#include <optional>
#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "dos/name_choice.h"
#include "dos/path_route.h"

namespace bruntel {

FileList::FileList(const char* spec, DosFiles& files) : files(files) {
  DosPathParts parts = splitDosPath(spec);
  if (parts.drive.empty()) parts.drive = {files.currentDrive(), ':'};
  std::string drive = upperCased(parts.drive);
  std::string directory = parts.directory;
  const bool filledIn = directory.empty();
  if (filledIn) {
    // A drive without a current directory is named at its root, for the
    // message only: its route still starts at the current directory,
    // which fails.
    std::optional<std::string> current = files.currentDirectory(drive[0]);
    directory = "\\" + current.value_or("");
    if (directory.back() != '\\') directory += '\\';
  }
  directory = upperCased(directory);
  if (parts.name.empty()) return;
  const std::string name =
      mergeDosPath({}, {}, upperCased(parts.name), upperCased(parts.extension));
  // A directory cut to its 65 characters may have lost its separator,
  // which the merge gives back.
  std::string path = mergeDosPath(drive, directory, name, {});
  // Routed from the parts as split: a filled-in directory is the current
  // one itself, never its spelling walked again.
  const PathRoute route =
      filledIn
          ? PathRoute{drive[0], PathRoute::Start::currentDirectory, {}, name}
          : routeOf(drive[0], directory, name);
  if (!parts.wildcards) {
    found = files.findFile(route);
    add(path);
    return;
  }
  found = files.findFiles(route);
  if (found.failure.failed()) {
    add(path);
    return;
  }
  const std::vector<DosName> forms = dosFormsOf(found.names);
  for (std::size_t i = 0; i < forms.size(); ++i) {
    add(mergeDosPath(drive, directory, forms[i].name, forms[i].extension));
    if (!forms[i].reopens) {
      found.failure = {OpenFailure::unreachableName, found.names[i], {}};
      found.names.resize(i);
      return;
    }
  }
}

DosFiles::Opened FileList::open(std::size_t i) {
  if (i < found.names.size()) return files.open(found, i);
  return {nullptr, found.failure};
}

}  // namespace bruntel
