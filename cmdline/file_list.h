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

  // The merged path at which the specification names what cannot be
  // opened, so that the run must fail there, after the paths of the list:
  // a path filled in from a current directory that has gone (given at the
  // drive's root, "C:\A.HLP", though the root is never read in its place);
  // a wildcard whose directory exists but could not be listed, so that the
  // list may lack files; a found name that no DOS path can hold (a
  // backslash in it), which ends the list. Empty when there is none.
  const std::string& failing() const { return failingPath; }

 private:
  std::string failingPath;
};

}  // namespace bruntel
