#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/host.h"

namespace bruntel {

// The host services on a POSIX file system. Drive C: is the root and its
// current directory the working directory; no other drive exists. DOS path
// components are found by exact name, then by name with ASCII case ignored,
// then (for the final one) without a trailing lone dot, then by their 8.3
// cut; more than one candidate at a step is ambiguous and finds nothing.
// Each host directory is listed at most once per object.
class PosixHost : public Host {
 public:
  PosixHost();
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;
  ~PosixHost() override;

  char currentDrive() override { return 'C'; }
  std::optional<std::string> currentDirectory(int drive) override;
  std::vector<std::string> findFiles(const std::string& dosPattern) override;
  std::unique_ptr<ByteSource> openDosPath(const std::string& dosPath) override;
  std::unique_ptr<ByteSource> openHostPath(
      const std::string& hostPath) override;
  std::unique_ptr<ByteSink> createFile(const std::string& name) override;
  void removeFile(const std::string& name) override;

 private:
  struct Listing;
  class DirectoryHandle;

  bool openDirectoryOf(const std::string& dosPath, DirectoryHandle& handle,
                       std::string& finalComponent);
  bool resolve(const std::string& dosPath, DirectoryHandle& handle,
               std::string& chosen);
  Listing* listingOf(DirectoryHandle& handle);
  const std::string& workingDirectory();

  std::unordered_map<std::string, std::unique_ptr<Listing>> listings;
  std::string cwd;
  bool haveCwd = false;
};

// Standard output as a sink that is never closed.
std::unique_ptr<ByteSink> standardOutput();

}  // namespace bruntel
