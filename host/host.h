#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/byte_stream.h"

namespace bruntel {

// The services DOS gave the tool, on whatever machine it runs: drives and
// their current directories, the directory search, and opening files. DOS
// paths name files the way the file list builds them (C:\HELP\TOPICS.HLP);
// the host maps them onto its own file system.
class Host {
 public:
  virtual ~Host() = default;

  // The current drive's letter, upper case.
  virtual char currentDrive() = 0;
  // The current directory of drive `drive` (1 is A) as DOS reports it: no
  // drive, no leading backslash, empty at the root; nothing when the drive
  // does not exist.
  virtual std::optional<std::string> currentDirectory(int drive) = 0;
  // The names of the ordinary files in the directory of `dosPattern` that
  // match its final component, in byte order, spelled as the host spells
  // them.
  virtual std::vector<std::string> findFiles(const std::string& dosPattern) = 0;
  // Opens a DOS path for reading; null unless it names a readable regular
  // file.
  virtual std::unique_ptr<ByteSource> openDosPath(
      const std::string& dosPath) = 0;
  // Opens a host path exactly as written; null unless it names a readable
  // regular file.
  virtual std::unique_ptr<ByteSource> openHostPath(
      const std::string& hostPath) = 0;
  // Creates or truncates `name` in the working directory; null on failure.
  virtual std::unique_ptr<ByteSink> createFile(const std::string& name) = 0;
  // Removes `name` from the working directory, if it is there.
  virtual void removeFile(const std::string& name) = 0;
};

}  // namespace bruntel
