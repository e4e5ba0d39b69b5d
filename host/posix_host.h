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
  // How the output file is written before it takes its place: with no
  // name until it is complete, where the system can give it one then (so
  // that not even a kill leaves a scratch file), else by name from the
  // start; or by name always, as on the systems that cannot.
  enum class ScratchFiles { unnamedWhereSupported, named };

  explicit PosixHost(
      ScratchFiles scratchFiles = ScratchFiles::unnamedWhereSupported);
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
  // Once prepareProcess has run, SIGINT, SIGTERM and SIGHUP remove the
  // output's scratch file, if it has one by name, and then end the process
  // as they would have: one output file at a time in a process.
  std::unique_ptr<ByteSink> createFile(const std::string& name) override;

 private:
  // The working directory as the system reports it, asked once.
  const std::optional<std::string>& workingDirectory();

  ScratchFiles scratchFiles;
  std::optional<std::string> cwd;
  bool cwdAsked = false;
};

}  // namespace bruntel
