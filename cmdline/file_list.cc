#include "cmdline/file_list.h"

#include <optional>
#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "dos/name_choice.h"
#include "host/host.h"

namespace bruntel {

FileList::FileList(const char* spec, Host& host) {
  DosPathParts parts = splitDosPath(spec);
  if (parts.drive.empty()) parts.drive = {host.currentDrive(), ':'};
  std::string drive = upperCased(parts.drive);
  std::string directory = parts.directory;
  bool noCurrentDirectory = false;
  if (directory.empty()) {
    std::optional<std::string> current = host.currentDirectory(drive[0]);
    if (current) {
      directory = "\\" + *current;
      if (directory.back() != '\\') directory += '\\';
    } else {
      // A drive without a current directory is named at its root. On the
      // current drive (the working directory was removed) the root is no
      // stand-in for it: the path is only named, never opened.
      directory = "\\";
      noCurrentDirectory = drive[0] == host.currentDrive();
    }
  }
  directory = upperCased(directory);
  if (parts.name.empty()) return;
  std::string path = mergeDosPath(drive, directory, upperCased(parts.name),
                                  upperCased(parts.extension));
  if (noCurrentDirectory) {
    failingPath = path;
    return;
  }
  if (!parts.wildcards) {
    add(path);
    return;
  }
  Host::Search search = host.findFiles(path);
  if (!search.listed) {
    failingPath = path;
    return;
  }
  std::vector<std::optional<DosName>> forms = dosFormsOf(search.names);
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (!forms[i]) {
      failingPath = mergeDosPath(drive, directory, search.names[i], "");
      return;
    }
    // Found names are kept as the host spells them, so opening them later
    // matches exactly.
    add(mergeDosPath(drive, directory, forms[i]->name, forms[i]->extension));
  }
}

}  // namespace bruntel
