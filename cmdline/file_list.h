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

  // The merged path of a wildcard specification whose directory exists
  // but could not be listed, so that the list may lack files; else empty.
  const std::string& unlistable() const { return unlistablePattern; }

 private:
  std::string unlistablePattern;
};

}  // namespace bruntel
