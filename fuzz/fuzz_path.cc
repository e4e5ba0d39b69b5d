// File specifications of any bytes: the split keeps to the DOS limits, the
// merge stays within them, and the file list only yields paths with a
// drive.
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
  if (parts.drive.size() > 2 || parts.directory.size() > 65 ||
      parts.name.size() > 8 || parts.extension.size() > 4) {
    std::abort();
  }
  if (!parts.extension.empty() && parts.extension[0] != '.') std::abort();
  std::string merged =
      mergeDosPath(parts.drive, parts.directory, parts.name, parts.extension);
  // Drive, directory, the backslash added to a directory cut before its
  // last separator, name and extension: 2 + 65 + 1 + 8 + 4.
  if (merged.size() > 80) std::abort();

  FakeHost host;
  host.setWorkingDirectory("/work/help");
  host.addFile("topics.hlp", "");
  host.addFile("README", "");
  FileList files(spec.c_str(), host);
  for (std::size_t i = 0; i < files.count(); ++i) {
    std::string path = files.item(static_cast<std::ptrdiff_t>(i));
    if (path.size() < 3 || path[1] != ':') std::abort();
  }
  return 0;
}
