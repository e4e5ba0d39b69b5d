#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace bruntel {

// The host on Windows, through the Win32 API alone. Drives are the
// machine's own: the current drive is the working directory's, and each
// drive's current directory is the one the system keeps for it. The tool's
// bytes (arguments, response-file lines, file names) are text in the
// process's ANSI code page, which the executable's manifest makes UTF-8
// where the system allows it; names that code page cannot spell are not
// listed.
//
// A working directory without a drive letter (a UNC path such as
// \\server\share\help) leaves the current drive, reported as C, without a
// current directory: names relative to it fail to open rather than being
// looked up on a drive the user did not name, while paths on lettered
// drives still work and INDEX.TXT is still written in the working
// directory.
//
// Once prepareProcess has run, Ctrl-C, Ctrl-Break or closing the console
// end the process at once, with the status Windows gives an interrupted
// program (0xC000013A).
class Win32Host final : public Host {
 public:
  Win32Host();
  ~Win32Host() override;

  char currentDrive() override;
  std::optional<std::string> currentDirectory(char drive) override;
  Result<Directory> openStart(char drive, bool root) override;
  Result<Directory> openChild(Directory& parent,
                              const std::string& name) override;
  Listing list(Directory& directory) override;
  Result<ByteSource> openFile(Directory& directory,
                              const std::string& name) override;
  std::string hostPath(char drive, bool root,
                       const std::vector<std::string>& names) override;
  std::unique_ptr<ByteSource> openHostPath(
      const std::string& hostPath) override;
  // The scratch file is marked for deletion until it is complete, so that
  // it goes however the process ends meanwhile (Ctrl-C, Ctrl-Break, the
  // console closed, a crash); the replace is the system's own rename over
  // the earlier file. A read-only file is refused, and so is one that a
  // program holds open without letting it be deleted, which could not be
  // replaced. The new file takes the earlier one's attributes, and the
  // permissions its directory gives to new files.
  std::unique_ptr<ByteSink> createFile(const std::string& name) override;

 private:
  struct Working {
    char drive = 'C';
    std::optional<std::string> directory;  // in DOS form
    std::wstring path;                     // full, when `directory` is set
  };
  // The working directory as the system reports it, asked once.
  const Working& working();

  std::optional<Working> cwd;
};

// A Windows full path split into its drive letter (upper case) and its
// directory in DOS form: "Z:\home\ann" gives Z and "home\ann", "c:\" gives
// C and "". Nothing for a path without a drive letter (UNC, device paths).
struct DriveDirectory {
  char drive = 0;
  std::string directory;
};
std::optional<DriveDirectory> splitFullPath(std::string_view fullPath);

}  // namespace bruntel
