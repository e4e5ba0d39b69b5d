/*
 * Expands each specification after the value to its file list and hands every path, already
 * opened, to the visitor, which can end the walk by returning false.
 */
#include "cmdline/source_walk.h"

#include <string_view>

#include "cmdline/file_list.h"
#include "dos/ascii.h"

namespace bruntel {

void SourceVisitor::nothingNamed(const SpecItem&, const FileList&) {}

bool hasValueAndFiles(const ArgList& args) {
  // The count is tested first, so item(0) is not null; stored strings are never empty.
  return args.count() >= 2 && isDigit(args.item(0)[0]);
}

bool walkSources(const ArgList& args, DosFiles& dos, SourceVisitor& visitor) {
  for (std::size_t i = 1; i < args.count(); ++i) {
    const SpecItem item{args.item(static_cast<std::ptrdiff_t>(i)),
                        args.place(i)};
    if (std::string_view(item.spec) == ",") continue;
    FileList files(item.spec, dos);
    if (files.count() == 0) visitor.nothingNamed(item, files);
    for (std::size_t j = 0; j < files.count(); ++j) {
      if (!visitor.source(item, files, j, files.open(j))) return false;
    }
  }
  return true;
}

}  // namespace bruntel
