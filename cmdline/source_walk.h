#pragma once

#include <cstddef>

#include "cmdline/arg_list.h"
#include "host/dos_files.h"

namespace bruntel {

class FileList;

// A file specification of the command line, with where it came from.
struct SpecItem {
  const char* spec;
  ArgList::Place place;
};

// What a walk of the command line's sources tells, in reading order: the
// specifications in the order of their items, and each one's paths in the
// order of its file list.
class SourceVisitor {
 public:
  virtual ~SourceVisitor() = default;

  // The file list of `item` holds no path: its file specification names no
  // file (no name part), or its wildcard matched nothing.
  virtual void nothingNamed(const SpecItem& item, const FileList& files);
  // Path `i` of `files`, the list of `item`: `opened.source` to read it
  // from, or why it cannot be opened. False ends the walk.
  virtual bool source(const SpecItem& item, FileList& files, std::size_t i,
                      DosFiles::Opened opened) = 0;
};

// Whether `args` hold what both commands need: a value that begins with a
// digit, then at least one file.
bool hasValueAndFiles(const ArgList& args);

// The one walk of a command line that both commands make: every item of
// `args` after the value, but the commas, which only separate them, is
// expanded to its file list, and each of its paths opened in turn; each
// list is gone before the next is made. False when `visitor` ended it.
bool walkSources(const ArgList& args, DosFiles& dos, SourceVisitor& visitor);

}  // namespace bruntel
