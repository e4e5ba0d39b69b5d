#pragma once

#include <map>
#include <string>

#include "host/host.h"

namespace bruntel {

// An in-memory host for tests: drives with their current directories and a
// tree of files addressed by DOS paths. Names are found with ASCII case
// ignored and returned as they were spelled when added.
class FakeHost : public Host {
 public:
  FakeHost();

  void setCurrentDrive(char drive) { drive_ = drive; }
  // `directory` in DOS form without drive or leading backslash ("WORK").
  void setCurrentDirectory(char drive, std::string directory);
  // `dosPath` is absolute with a drive: "C:\HELP\topics.hlp".
  void addFile(const std::string& dosPath, std::string contents);
  // A file whose reading fails after `contents`.
  void addUnreadableFile(const std::string& dosPath, std::string contents);
  // A file that only opens by its host path, exactly as written.
  void addHostFile(const std::string& hostPath, std::string contents);
  // Makes createFile fail.
  void failCreate() { createFails = true; }
  // Makes the created file's n-th write (from 1) fail, or its close.
  void failWrite(int n) { failingWrite = n; }
  void failClose() { closeFails = true; }

  // What createFile wrote, by name; removed files are gone.
  std::map<std::string, std::string> created;
  // Every DOS path openDosPath was asked for, in order.
  std::vector<std::string> opened;
  // Writes made to created files so far.
  int writes = 0;

  char currentDrive() override { return drive_; }
  std::optional<std::string> currentDirectory(int drive) override;
  std::vector<std::string> findFiles(const std::string& dosPattern) override;
  std::unique_ptr<ByteSource> openDosPath(const std::string& dosPath) override;
  std::unique_ptr<ByteSource> openHostPath(
      const std::string& hostPath) override;
  std::unique_ptr<ByteSink> createFile(const std::string& name) override;
  void removeFile(const std::string& name) override;

 private:
  struct File {
    std::string directory;  // normalised key of the directory
    std::string name;       // as spelled
    std::string contents;
    bool readFails = false;
  };
  // "C:\A\B" for the directory of a DOS path, upper-cased; empty when the
  // drive has no current directory and the path is relative.
  std::string normalisedDirectory(const std::string& dosPath,
                                  std::string& finalComponent);
  File& addFileEntry(const std::string& dosPath, std::string contents);

  char drive_ = 'C';
  std::map<char, std::string> directories;
  std::map<std::string, File> files;  // by upper-cased full key
  std::map<std::string, std::string> hostFiles;
  bool createFails = false;
  int failingWrite = 0;
  bool closeFails = false;
};

}  // namespace bruntel
