#include "cmdline/file_list.h"

#include <string>

#include "dos/ascii.h"
#include "dos/dos_path.h"
#include "host/host.h"

namespace bruntel {

FileList::FileList(const char* spec, Host& host) {
  DosPathParts parts = splitDosPath(spec);
  if (parts.drive.empty()) parts.drive = {host.currentDrive(), ':'};
  std::string drive = upperCased(parts.drive);

  std::string directory = parts.directory;
  if (directory.empty()) {
    // A drive the host does not have is taken at its root.
    int number = static_cast<unsigned char>(drive[0]) - 64;
    directory.push_back('\\');
    directory += host.currentDirectory(number).value_or("");
    if (directory.back() != '\\') directory += '\\';
  }
  directory = upperCased(directory);

  if (parts.name.empty()) return;
  std::string path = mergeDosPath(drive, directory, upperCased(parts.name),
                                  upperCased(parts.extension));
  if (!parts.wildcards) {
    add(path);
    return;
  }
  for (const std::string& found : host.findFiles(path)) {
    // Found names are kept as the host spells them, so opening them later
    // matches exactly.
    std::size_t dot = found.find('.');
    std::string_view name = std::string_view(found).substr(0, dot);
    std::string extension = dot == std::string::npos ? "." : found.substr(dot);
    add(mergeDosPath(drive, directory, name, extension));
  }
}

}  // namespace bruntel
