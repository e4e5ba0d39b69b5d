#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/host.h"

namespace bruntel {

// The host on a POSIX file system: drive C: is the root and its current
// directory the working directory; no other drive exists.
class PosixHost final : public Host {
 public:
  PosixHost();
  ~PosixHost() override;

  char currentDrive() override { return 'C'; }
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
  // Once prepareProcess has run, the file is removed by SIGINT, SIGTERM or
  // SIGHUP (which then end the process as they would have) until every
  // write to it and its close have succeeded, or until `removeFile`
  // removes it.
  std::unique_ptr<ByteSink> createFile(const std::string& name) override;
  void removeFile(const std::string& name) override;

 private:
  // The working directory as the system reports it, asked once.
  const std::optional<std::string>& workingDirectory();

  std::optional<std::string> cwd;
  bool cwdAsked = false;
};

}  // namespace bruntel
