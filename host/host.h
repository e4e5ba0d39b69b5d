#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/byte_stream.h"
#include "dos/name_choice.h"

namespace bruntel {

// Why a call of the machine failed, in the few kinds the DOS rules above
// it tell apart.
enum class HostError : std::uint8_t {
  none,
  missing,             // no such entry, or not of the kind asked for
  noDrive,             // the machine has no such drive, or it is not ready
  noCurrentDirectory,  // gone, or it cannot be told
  notRegular,          // a directory, FIFO or device where a file was asked
  brokenLink,          // a symbolic link that leads to no entry
  denied,              // no permission
  noMemory,            // the system ran out of memory for the call
  failed,              // anything else: an I/O error, no descriptor left
};

// What differs between the machines the tool runs on, and nothing more: the
// current drive and directories, opening and listing directories, opening
// files, and writing the output file. No DOS rule lives in an adapter;
// DosFiles applies them over any adapter.
class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  // A directory of the machine, held open while a path is walked and while
  // the files found in it are read.
  class Directory {
   public:
    virtual ~Directory() = default;
  };
  template <typename T>
  struct Result {
    std::unique_ptr<T> value;  // null exactly when `error` is set
    HostError error = HostError::none;
  };
  struct Listing {
    std::vector<DirectoryEntry> entries;  // in the order the machine gives
    HostError error = HostError::none;    // set: no listing, or one cut short
  };

  // The current drive's letter, upper case.
  virtual char currentDrive() = 0;
  // The current directory of `drive` (an upper-case letter) in DOS form: no
  // drive, no leading separator, "\"-joined, empty at the root, spelled as
  // the machine spells it; nothing when the drive does not exist or its
  // current directory cannot be told.
  virtual std::optional<std::string> currentDirectory(char drive) = 0;

  // The root (`root`) or the current directory of `drive`.
  virtual Result<Directory> openStart(char drive, bool root) = 0;
  // The directory `name` in `parent`, where ".." is the parent's parent.
  virtual Result<Directory> openChild(Directory& parent,
                                      const std::string& name) = 0;
  virtual Listing list(Directory& directory) = 0;
  // `name` in `directory`, if it is a readable regular file.
  virtual Result<ByteSource> openFile(Directory& directory,
                                      const std::string& name) = 0;

  // The host path of the entry reached from the root (`root`) or the
  // current directory of `drive` through `names`, spelled as the machine
  // spells paths. Which of the two a path is shown from is DosFiles'
  // choice, the same on every machine.
  virtual std::string hostPath(char drive, bool root,
                               const std::vector<std::string>& names) = 0;

  // Opens a host path exactly as written; null unless it names a readable
  // regular file.
  virtual std::unique_ptr<ByteSource> openHostPath(
      const std::string& hostPath) = 0;
  // Starts writing the output file `name` in the working directory, or
  // where its symbolic links lead, which stay links. It is written as a new
  // file beside that one, under a name of its own (see scratchNameFor),
  // which takes its place in one step when the sink's `close` succeeds, so
  // that no reader, no second run and no end of the process ever meets
  // half of one. Dropped unclosed, or when any write or the close fails,
  // the new file is removed and the earlier one left as it was. An
  // existing file keeps its permission bits and, where the user may keep
  // it, its owner. Where no new file can stand in for it (the file, or
  // what its links lead to, is a device or a FIFO; or its directory takes
  // no new file but the file itself may be written), the writing goes into
  // the file itself, and nothing is removed. Null when it cannot be
  // written: a directory, a FIFO without a reader, a file the user may not
  // write (the new file never overrides a file's own protection), a
  // directory that takes no new file where there is none yet.
  virtual std::unique_ptr<ByteSink> createFile(const std::string& name) = 0;
};

}  // namespace bruntel
