// File specifications of any bytes: the split keeps to the DOS limits, a
// merged path splits back into the same name and extension, and the file
// list only yields paths with a drive, each of which either opens the file
// its one walk found or says why it has none, only the last one failing.
// The tree holds what makes walks go wrong: case twins, dotted and
// backslash names, a long name, a directory that cannot be listed, and,
// when the input asks, a working directory that has gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cmdline/file_list.h"
#include "dos/dos_path.h"
#include "host/dos_files.h"
#include "testing/fake_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace bruntel;
  std::string spec(reinterpret_cast<const char*>(data), size);
  spec = spec.substr(0, spec.find('\0'));
  DosPathParts parts = splitDosPath(spec);
  if (parts.drive.size() > DosPathParts::kDrive ||
      parts.directory.size() > DosPathParts::kDirectory ||
      parts.name.size() > DosPathParts::kName ||
      parts.extension.size() > DosPathParts::kExtension) {
    std::abort();
  }
  if (!parts.extension.empty() && parts.extension[0] != '.') std::abort();
  std::string merged =
      mergeDosPath(parts.drive, parts.directory, parts.name, parts.extension);
  // A merged path is split back into the same name and extension: what the
  // file list merges is what a later split or open sees.
  DosPathParts again = splitDosPath(merged);
  if (again.name != parts.name || again.extension != parts.extension)
    std::abort();

  FakeHost host;
  host.setWorkingDirectory("/work/help");
  for (const char* name :
       {"topics.hlp", "README", "README.", "Twin.hlp", "twin.HLP", "a\\b.hlp",
        "x\\readme", "user.guide.chapter1.hlp", "averyverylongname.txt",
        ".hidden.hlp", "sub/inner.hlp", "Sub/other.hlp", "locked/in.hlp",
        "/work/up.hlp"})
    host.addFile(name, "");
  host.addDirectory("dir.hlp");
  host.addFifo("pipe.hlp");
  host.makeUnlistable("locked");
  // Some inputs run with the working directory gone.
  if (size > 0 && data[size - 1] == '!') host.removeWorkingDirectory();
  DosFiles dos(host);
  FileList files(spec.c_str(), dos);
  for (std::size_t i = 0; i < files.count(); ++i) {
    std::string path = files.item(static_cast<std::ptrdiff_t>(i));
    if (path.size() < 3 || path[1] != ':') std::abort();
    DosFiles::Opened opened = files.open(i);
    // A source, or a reason, never both and never neither.
    if ((opened.source != nullptr) == opened.failure.failed()) std::abort();
    // Only the last path of a list may lead nowhere.
    if (opened.failure.failed() && i + 1 != files.count()) std::abort();
  }
  if (files.failure().failed() && files.count() == 0) std::abort();
  return 0;
}
