#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/byte_stream.h"
#include "dos/path_route.h"
#include "host/host.h"

namespace bruntel {

class DirectoryListing;

// Why a DOS path names no file the tool can read.
enum class OpenFailure : std::uint8_t {
  none,
  otherDrive,          // a drive the machine does not have, or not ready
  noCurrentDirectory,  // the drive's current directory is gone or unknown
  noSuchDirectory,     // a directory on the way is not there
  ambiguousDirectory,  // several directories match by case, none exactly
  unlistable,  // a directory on the way cannot be listed, so the name as
               // given cannot be chosen by the rules, nor the matches found
  noSuchFile,
  ambiguousFile,    // several files match by case, none exactly
  cutFoundNothing,  // no such file, nor one whose 8.3 cut the name may be
  cutAmbiguous,     // several files have the name as their 8.3 cut
  notRegularFile,   // the name is a directory, a FIFO or a device
  brokenLink,       // the name is a symbolic link that leads to no file
  unreachableName,  // a found name no DOS path can hold (a separator)
  refused,          // the machine would not open it (permission, I/O)
};

// Where and why a DOS path failed.
struct Resolution {
  OpenFailure failure = OpenFailure::none;
  // The component of the path at which it failed, as the path holds it
  // (empty where the drive or its start failed).
  std::string component;
  // For the ambiguous: the host names it could not choose among.
  std::vector<std::string> candidates;

  bool failed() const { return failure != OpenFailure::none; }
};

// The DOS services the tool relies on, over any adapter: drives and their
// current directories, the directory search, and opening files by the DOS
// rules of dos/ (the walk, the choice of each component by kind, the lone
// dot, the 8.3 cut). A path is walked once; what it found is held in a
// `Found` and opened from there, with no second walk. Each directory is
// listed at most once per object, so a run over thousands of sources in
// one directory lists it once.
//
// Exhausted memory, in the machine's calls too, throws std::bad_alloc.
class DosFiles {
 public:
  explicit DosFiles(Host& host);
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;
  ~DosFiles();

  char currentDrive() { return host.currentDrive(); }
  std::optional<std::string> currentDirectory(char drive) {
    return host.currentDirectory(drive);
  }

  // What a route led to: the directory it names, held open, and the files
  // chosen or found in it, spelled as the host spells them.
  struct Found {
    std::unique_ptr<Host::Directory> directory;
    std::vector<std::string> names;
    // False where the directory could not be listed and the name was taken
    // as written: opening it then tells whether it is there.
    bool listed = true;
    // Why the route led to no file, or (after `names`) to no more.
    Resolution failure;
    // Why a search had no directory to look in, which is no failure.
    Resolution nothingFound;
    // How `directory` was reached: from the root or the current directory
    // of `drive`, through these host names.
    char drive = 0;
    bool fromRoot = false;
    std::vector<std::string> walked;
  };

  // The one regular file that `route` names, or why none.
  Found findFile(const PathRoute& route);
  // The regular files, not hidden, in `pattern`'s directory whose names
  // match its final component, in byte order. A directory that does not
  // exist, or a drive the machine does not have, has no matches; one that
  // cannot be listed or is ambiguous fails.
  Found findFiles(const PathRoute& pattern);

  struct Opened {
    std::unique_ptr<ByteSource> source;
    Resolution failure;  // set exactly when `source` is null
  };
  // Opens `found.names[i]` in `found.directory`.
  Opened open(const Found& found, std::size_t i);
  // Where `found.names[i]` lies, as a host path the user would open.
  std::string hostPathOf(const Found& found, std::size_t i);
  // Walks `dosPath` from the current drive and directories and opens it.
  Opened openDosPath(std::string_view dosPath);
  // A response file: the name as the host spells it first, then as a DOS
  // path. No source when neither opens.
  struct ResponseFile {
    std::unique_ptr<ByteSource> source;
    std::string shown;  // the host path it opened, as a user would open it
  };
  ResponseFile openResponseFile(const std::string& name);

  std::unique_ptr<ByteSink> createFile(const std::string& name) {
    return host.createFile(name);
  }

 private:
  struct Walk;
  // Opens the directory of `route`, choosing each component by the rules.
  Resolution walk(const PathRoute& route, Walk& walk);
  DirectoryListing* listingOf(Walk& walk);

  Host& host;
  // Null where the directory could not be listed.
  std::unordered_map<std::string, std::unique_ptr<DirectoryListing>> listings;
};

}  // namespace bruntel
