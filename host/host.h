#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dos/byte_stream.h"
#include "dos/name_choice.h"

namespace bruntel {

struct PathRoute;

// The services DOS gave the tool, on whatever machine it runs: drives and
// their current directories, the directory search, and opening files. DOS
// paths name files the way the file list builds them (C:\HELP\TOPICS.HLP).
//
// How a DOS path finds a host file is decided here, once, by the DOS rules;
// an adapter for a machine only reports its drives, opens and lists
// directories, and opens and creates files. Each directory is listed at
// most once per host object, so a run over thousands of sources in one
// directory lists it once.
class Host {
 public:
  Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host();

  // The current drive's letter, upper case.
  virtual char currentDrive() = 0;
  // The current directory of `drive` (an upper-case letter) in DOS form: no
  // drive, no leading separator, "\"-joined, empty at the root; nothing when
  // the drive does not exist or its current directory cannot be told.
  virtual std::optional<std::string> currentDirectory(char drive) = 0;

  // Opens a DOS path for reading; null unless it names a readable regular
  // file, unambiguously.
  std::unique_ptr<ByteSource> openDosPath(const std::string& dosPath);

  struct Search {
    bool listed = true;  // false: the directory exists but cannot be listed
    std::vector<std::string> names;
  };
  // The names of the ordinary files in the directory of `dosPattern` that
  // match its final component, in byte order, spelled as the host spells
  // them. A directory that does not exist has no matches.
  Search findFiles(const std::string& dosPattern);

  // Opens a host path exactly as written; null unless it names a readable
  // regular file.
  virtual std::unique_ptr<ByteSource> openHostPath(
      const std::string& hostPath) = 0;
  // Creates or truncates `name` in the working directory; null on failure.
  virtual std::unique_ptr<ByteSink> createFile(const std::string& name) = 0;
  // Removes `name` from the working directory, if it is there.
  virtual void removeFile(const std::string& name) = 0;

  // What an adapter gives the rules above.
  // A directory of the machine, held open while a path is walked.
  class Directory {
   public:
    virtual ~Directory() = default;
  };
  enum class Reach { opened, missing, failed };
  struct Opened {
    Reach reach = Reach::missing;
    std::unique_ptr<Directory> directory;
  };

 protected:
  // The root or the current directory of `drive`.
  virtual Opened openStart(char drive, bool root) = 0;
  // `name` in `parent`, where ".." is the parent's parent.
  virtual Opened openChild(Directory& parent, const std::string& name) = 0;
  // The entries of `directory`, or nothing when it cannot be listed.
  virtual std::optional<std::vector<DirectoryEntry>> list(
      Directory& directory) = 0;
  // `name` in `directory`, if it is a readable regular file.
  virtual std::unique_ptr<ByteSource> openFile(Directory& directory,
                                               const std::string& name) = 0;

 private:
  // Opens the directory of `route`; `key` names it for the listing table.
  Reach walk(const PathRoute& route, std::unique_ptr<Directory>& directory,
             std::string& key);
  DirectoryListing* listingOf(Directory& directory, const std::string& key);
  // The route of `dosPath` from the host's current drive and directories.
  PathRoute routeFor(const std::string& dosPath);

  // Null where the directory could not be listed.
  std::unordered_map<std::string, std::unique_ptr<DirectoryListing>> listings;
};

}  // namespace bruntel
