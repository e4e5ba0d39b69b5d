#include "cmdline/file_list.h"

#include <optional>
#include <string>

#include "dos/dos_path.h"
#include "host/host.h"

namespace bruntel {

FileList::FileList(const char* spec, Host& host) {
  DosPathParts parts = splitDosPath(spec);
  if (parts.drive.empty()) parts.drive = {host.currentDrive(), ':'};
  std::string drive = upperCased(parts.drive);
  std::string directory = parts.directory;
  if (directory.empty()) {
    std::optional<std::string> current = host.currentDirectory(drive[0]);
    if (current) {
      directory = "\\" + *current;
      if (directory.back() != '\\') directory += '\\';
    } else if (drive[0] != host.currentDrive()) {
      // A drive the host does not have is taken at its root.
      directory = "\\";
    }
    // The current drive without a current directory (the working directory
    // was removed) keeps the path relative to it, so that it fails to open
    // rather than naming a file at the root in its place.
  }
  directory = upperCased(directory);
  if (parts.name.empty()) return;
  std::string path = mergeDosPath(drive, directory, upperCased(parts.name),
                                  upperCased(parts.extension));
  if (!parts.wildcards) {
    add(path);
    return;
  }
  Host::Search search = host.findFiles(path);
  if (!search.listed) unlistablePattern = path;
  for (const std::string& found : search.names) {
    // Found names are kept as the host spells them, so opening them later
    // matches exactly.
    std::size_t dot = found.find('.');
    std::string_view name = std::string_view(found).substr(0, dot);
    std::string extension = dot == std::string::npos ? "." : found.substr(dot);
    add(mergeDosPath(drive, directory, name, extension));
  }
}

}  // namespace bruntel
