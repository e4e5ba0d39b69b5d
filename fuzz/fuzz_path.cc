// File specifications of any bytes: the split keeps to the DOS limits, a
// merged path splits back into the same name and extension, and the file
// list only yields paths with a drive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cmdline/file_list.h"
#include "dos/dos_path.h"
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
  host.addFile("topics.hlp", "");
  host.addFile("README", "");
  DosFiles dos(host);
  FileList files(spec.c_str(), dos);
  for (std::size_t i = 0; i < files.count(); ++i) {
    std::string path = files.item(static_cast<std::ptrdiff_t>(i));
    if (path.size() < 3 || path[1] != ':') std::abort();
  }
  return 0;
}
