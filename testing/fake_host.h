#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace bruntel {

// An in-memory host for tests that behaves like a Linux file system: names
// are case-sensitive (Abc.hlp and abc.HLP can both exist), long and dotted;
// entries are regular files, directories, FIFOs or symbolic links that lead
// nowhere; a directory can refuse
// to be listed; the working directory can be removed. Failing reads and
// writes come from FaultyHost, around this host as around the real ones. Drive
// C: is its root, as on a POSIX host, and further drives can be added. Like
// every adapter it holds no DOS rule: DosFiles reaches its files by the same
// rules as on every host.
//
// Host paths are "/"-separated, absolute ("/work/a.hlp") or relative to the
// working directory; "D:/x" lies on drive D. Missing parent directories are
// made. Nothing can be added in place of a root, or of the working directory
// or a directory above it.
class FakeHost final : public Host {
 public:
  FakeHost();
  ~FakeHost() override;

  void addFile(const std::string& hostPath, std::string contents);
  void addDirectory(const std::string& hostPath);
  void addFifo(const std::string& hostPath);
  // A symbolic link that leads to no entry.
  void addBrokenLink(const std::string& hostPath);
  // A directory that can be walked through but not listed.
  void makeUnlistable(const std::string& hostPath);
  void setWorkingDirectory(const std::string& hostPath);
  void removeWorkingDirectory();
  // A drive with its own empty root and `currentDirectory` in DOS form.
  void addDrive(char letter, std::string currentDirectory);
  void setCurrentDrive(char letter) { drive = letter; }

  // The contents of a regular file, or nothing.
  std::optional<std::string> contents(const std::string& hostPath) const;
  // The names in a directory, in byte order; none if there is none.
  std::vector<std::string> names(const std::string& hostPath) const;

  // The host path of every file opened for reading, in order.
  std::vector<std::string> opened;

  char currentDrive() override { return drive; }
  std::optional<std::string> currentDirectory(char letter) override;
  Result<Directory> openStart(char letter, bool root) override;
  Result<Directory> openChild(Directory& parent,
                              const std::string& name) override;
  Listing list(Directory& directory) override;
  Result<ByteSource> openFile(Directory& directory,
                              const std::string& name) override;
  std::string hostPath(char drive, bool root,
                       const std::vector<std::string>& names) override;
  std::unique_ptr<ByteSource> openHostPath(
      const std::string& hostPath) override;
  // Written as a scratch file beside `name`, which takes its place when
  // closed, as on the real hosts.
  std::unique_ptr<ByteSink> createFile(const std::string& name) override;

  struct Node;

 private:
  // A source for `node` if it is a regular file, recorded in `opened`.
  Result<ByteSource> openNode(const Node* node);
  // The node at `hostPath`, made with its parents when `make` is set.
  Node* find(const std::string& hostPath, bool make) const;
  // The node at `hostPath`, made, emptied and ready to be a file; null
  // where nothing may stand (a root, the working directory or above it).
  Node* add(const std::string& hostPath);

  char drive = 'C';
  std::map<char, std::unique_ptr<Node>> roots;
  std::map<char, std::string> driveDirectories;  // drives other than C
  Node* working = nullptr;                       // null once removed
  std::vector<std::unique_ptr<Node>> removed;
  std::uint32_t scratchFiles = 0;
};

}  // namespace bruntel
