#pragma once

#include <string>

#include "cmdline/string_list.h"

namespace bruntel {

class Host;

// The complete paths one file specification names: the drive and
// directory filled in from the host's current ones where missing, drive,
// directory, name and extension upper-cased, and a name or extension with
// "*" or "?" expanded by the host's directory search. A specification
// without a name, or a wildcard matching nothing, gives an empty list.
class FileList : public StringList {
 public:
  FileList(const char* spec, Host& host);

  // The merged path at which the run must fail once the listed paths are
  // read, or empty: a path filled in from a current directory that has
  // gone (named at the root, which is never read in its place); a wildcard
  // whose directory exists but cannot be listed, so that the list may lack
  // files; or a found name no DOS path can hold (a backslash in it), which
  // ends the list.
  const std::string& failing() const { return failingPath; }

 private:
  std::string failingPath;
};

}  // namespace bruntel
