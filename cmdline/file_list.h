#pragma once

#include <cstddef>
#include <string>

#include "cmdline/string_list.h"
#include "host/dos_files.h"

namespace bruntel {

// The complete paths one file specification names: the drive and
// directory filled in from the host's current ones where missing, drive,
// directory, name and extension upper-cased, and a name or extension with
// "*" or "?" expanded by the host's directory search. A specification
// without a name, or a wildcard matching nothing, gives an empty list.
//
// Each path is walked once, as the list is made, and opened from what that
// walk found, so a directory filled in from the working directory is that
// directory itself, never its spelling looked up again. A path that leads
// to no file stays in the list, last, so that the run fails there once the
// paths before it are read: a named file that is not there, a path from a
// current directory that has gone (named at the root, which is never read
// in its place), a wildcard whose directory cannot be listed (the pattern's
// path, since the list may lack files), or a found name no DOS path can
// hold (a backslash in it).
class FileList : public StringList {
 public:
  FileList(const char* spec, DosFiles& files);

  // Opens the file of path `i`, or says why it has none.
  DosFiles::Opened open(std::size_t i);
  // Where the file of path `i` lies, as a host path the user would open;
  // empty for a path that leads to no file.
  std::string hostPath(std::size_t i) {
    return i < found.names.size() ? files.hostPathOf(found, i) : "";
  }

  // Why the list holds no more paths than it does, or why nothing was
  // found; none when every path leads to a file.
  const Resolution& failure() const { return found.failure; }
  const Resolution& nothingFound() const { return found.nothingFound; }

 private:
  DosFiles& files;
  DosFiles::Found found;
};

}  // namespace bruntel
