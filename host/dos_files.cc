/*
 * Finds host files by DOS path in two steps: a walk down the directories from a drive's root or
 * its current directory, then a choice among the names in the last one. Both steps take their
 * names from directory listings, which are read once and kept in a table by the way walked. A
 * search gives a Found with the open directory, the names chosen and the way there, and opening a
 * file or showing its path takes that Found with an index into its names. Failures are returned as
 * a Resolution, except exhausted memory, which throws.
 */
#include "host/dos_files.h"

#include <new>

#include "dos/name_choice.h"

namespace bruntel {
namespace {

// A call the machine could not make for want of memory ends the run as
// every exhausted allocation does; it is no file that cannot be opened.
void throwIfOutOfMemory(HostError error) {
  if (error == HostError::noMemory) throw std::bad_alloc();
}

// Copies the component, so that the result does not depend on the path text it was a view of.
Resolution failedAt(OpenFailure failure, std::string_view component) {
  return {failure, std::string(component), {}};
}

Resolution ambiguousAt(OpenFailure failure, std::string_view component,
                       const Choice& choice) {
  Resolution resolution = failedAt(failure, component);
  for (const DirectoryEntry* entry : choice.candidates)
    resolution.candidates.push_back(entry->name);
  return resolution;
}

// Why a route could not set out from its drive.
Resolution startFailure(HostError error) {
  // Ahead of the switch, whose default would pass exhausted memory off as a refusal.
  throwIfOutOfMemory(error);
  switch (error) {
    case HostError::noDrive:
      return failedAt(OpenFailure::otherDrive, {});
    case HostError::missing:
    case HostError::noCurrentDirectory:
      return failedAt(OpenFailure::noCurrentDirectory, {});
    default:
      return failedAt(OpenFailure::refused, {});
  }
}

}  // namespace

// A walk under way: the directory reached and the key that names it in the
// table of listings.
struct DosFiles::Walk {
  std::unique_ptr<Host::Directory> directory;
  std::string key;
  std::vector<std::string> names;  // the host names walked through
};

DosFiles::DosFiles(Host& host) : host(host) {}
DosFiles::~DosFiles() = default;

// Null when the directory cannot be listed. The table holds pointers to the listings, so one
// handed out stays put while later directories are added.
DirectoryListing* DosFiles::listingOf(Walk& at) {
  auto found = listings.find(at.key);
  if (found != listings.end()) return found->second.get();
  std::unique_ptr<DirectoryListing> listing;
  Host::Listing listed = host.list(*at.directory);
  // Throws before anything is stored, so that a passing want of memory is not remembered as an
  // unlistable directory.
  throwIfOutOfMemory(listed.error);
  if (listed.error == HostError::none)
    listing = std::make_unique<DirectoryListing>(std::move(listed.entries));
  // A null is stored too: the host is not asked again for a listing it has refused.
  return listings.emplace(at.key, std::move(listing)).first->second.get();
}

// An empty Resolution means the whole route was walked. On a failure further down, `at` stays at
// the last directory reached.
Resolution DosFiles::walk(const PathRoute& route, Walk& at) {
  const bool fromRoot = route.start == PathRoute::Start::root;
  Host::Result<Host::Directory> start = host.openStart(route.drive, fromRoot);
  if (!start.value) return startFailure(start.error);
  at.directory = std::move(start.value);
  at.key = {route.drive, ':', fromRoot ? '/' : '.'};

  for (std::string_view component : route.directories) {
    std::string name(component);
    bool chosen = true;
    // ".." goes to the host as it is, without a look at the listing, and joins the key and the
    // names like any other component.
    if (component != "..") {
      // A directory that cannot be listed is walked by the names as given.
      if (DirectoryListing* listing = listingOf(at)) {
        Choice choice = chooseDirectory(*listing, component);
        switch (choice.result) {
          case ChoiceResult::found:
            name = choice.entry->name;
            break;
          case ChoiceResult::none:
          case ChoiceResult::wrongKind:
            return failedAt(OpenFailure::noSuchDirectory, component);
          case ChoiceResult::ambiguous:
            return ambiguousAt(OpenFailure::ambiguousDirectory, component,
                               choice);
        }
      } else {
        chosen = false;
      }
    }
    Host::Result<Host::Directory> child = host.openChild(*at.directory, name);
    if (!child.value) {
      throwIfOutOfMemory(child.error);
      if (child.error != HostError::missing)
        return failedAt(OpenFailure::refused, component);
      // Not found as given, it may still be there spelled otherwise.
      return failedAt(
          chosen ? OpenFailure::noSuchDirectory : OpenFailure::unlistable,
          component);
    }
    // The parent is let go only now, since the child had to be opened from it.
    at.directory = std::move(child.value);
    at.key += '/';
    // The chosen name, not the one written: two spellings that choose the same entry share one
    // listing.
    at.key += name;
    at.names.push_back(std::move(name));
  }
  return {};
}

namespace {

// Takes the names out of the finished walk and leaves it without them.
void keepWay(DosFiles::Found& found, const PathRoute& route,
             std::vector<std::string>& names) {
  found.drive = route.drive;
  found.fromRoot = route.start == PathRoute::Start::root;
  found.walked = std::move(names);
}

}  // namespace

// Without a failure, the result holds an open directory and exactly one name.
DosFiles::Found DosFiles::findFile(const PathRoute& route) {
  Found found;
  if (route.name.empty() || route.name == "." || route.name == "..") {
    found.failure = failedAt(OpenFailure::notRegularFile, route.name);
    return found;
  }
  Walk at;
  found.failure = walk(route, at);
  if (found.failure.failed()) return found;
  // Must come before the directory is moved out of the walk, as listing one not yet in the table
  // reads it.
  DirectoryListing* listing = listingOf(at);
  found.directory = std::move(at.directory);
  keepWay(found, route, at.names);
  if (listing == nullptr) {
    // Nothing could confirm the name, so it is kept as written, and open() reports a missing file
    // as unlistable rather than as no such file.
    found.listed = false;
    found.names.emplace_back(route.name);
    return found;
  }
  Choice choice = chooseFile(*listing, route.name);
  switch (choice.result) {
    case ChoiceResult::found:
      found.names.push_back(choice.entry->name);
      break;
    case ChoiceResult::none:
      found.failure =
          failedAt(mayBeCut(route.name) ? OpenFailure::cutFoundNothing
                                        : OpenFailure::noSuchFile,
                   route.name);
      break;
    case ChoiceResult::ambiguous:
      found.failure = ambiguousAt(
          choice.byCut ? OpenFailure::cutAmbiguous : OpenFailure::ambiguousFile,
          route.name, choice);
      break;
    case ChoiceResult::wrongKind:
      found.failure = failedAt(choice.entry->kind == EntryKind::brokenLink
                                   ? OpenFailure::brokenLink
                                   : OpenFailure::notRegularFile,
                               route.name);
      break;
  }
  return found;
}

// A missing directory or another drive goes into nothingFound, every other failure into failure; a
// caller has to look at both before using the directory, which is null in either case.
DosFiles::Found DosFiles::findFiles(const PathRoute& pattern) {
  Found found;
  Walk at;
  Resolution reached = walk(pattern, at);
  if (reached.failure == OpenFailure::noSuchDirectory ||
      reached.failure == OpenFailure::otherDrive) {
    found.nothingFound = std::move(reached);
    return found;
  }
  if (reached.failed()) {
    found.failure = std::move(reached);
    return found;
  }
  const DirectoryListing* listing = listingOf(at);
  if (listing == nullptr) {
    found.failure = failedAt(OpenFailure::unlistable, {});
    return found;
  }
  found.names = searchDirectory(*listing, pattern.name);
  found.directory = std::move(at.directory);
  keepWay(found, pattern, at.names);
  return found;
}

// Needs a Found that has its directory, and `i` below the number of its names. The Found is left
// as it was, so its names can be opened one after another.
DosFiles::Opened DosFiles::open(const Found& found, std::size_t i) {
  const std::string& name = found.names[i];
  Host::Result<ByteSource> file = host.openFile(*found.directory, name);
  if (file.value) return {std::move(file.value), {}};
  throwIfOutOfMemory(file.error);
  switch (file.error) {
    case HostError::missing:
      return {nullptr, failedAt(found.listed ? OpenFailure::noSuchFile
                                             : OpenFailure::unlistable,
                                name)};
    case HostError::notRegular:
      return {nullptr, failedAt(OpenFailure::notRegularFile, name)};
    case HostError::brokenLink:
      return {nullptr, failedAt(OpenFailure::brokenLink, name)};
    default:
      return {nullptr, failedAt(OpenFailure::refused, name)};
  }
}

std::string DosFiles::hostPathOf(const Found& found, std::size_t i) {
  std::vector<std::string> names = found.walked;
  names.push_back(found.names[i]);
  bool fromRoot = found.fromRoot;
  // Shown as the user would open it: relative to the working directory
  // when it lies below it, however the path was written.
  if (fromRoot && found.drive == host.currentDrive()) {
    std::optional<std::string> current = host.currentDirectory(found.drive);
    std::optional<std::size_t> depth;
    if (current) depth = workingDirectoryDepth(names, *current);
    // A depth of 0 counts as well: no name is dropped, but the path turns relative. With WORK,
    // GAMES and PLAY.EXE, a depth of 1 leaves GAMES and PLAY.EXE.
    if (depth) {
      names.erase(names.begin(),
                  names.begin() + static_cast<std::ptrdiff_t>(*depth));
      fromRoot = false;
    }
  }
  return host.hostPath(found.drive, fromRoot, names);
}

DosFiles::Opened DosFiles::openDosPath(std::string_view dosPath) {
  Found found = findFile(routeOf(dosPath, host.currentDrive()));
  if (found.failure.failed()) return {nullptr, std::move(found.failure)};
  // Index 0 is there, since findFile leaves one name whenever it does not fail.
  return open(found, 0);
}

// The name is tried as a host path first and read as a DOS path only when that gives no source. A
// failure of the second try is returned as an empty result, without its reason.
DosFiles::ResponseFile DosFiles::openResponseFile(const std::string& name) {
  if (std::unique_ptr<ByteSource> source = host.openHostPath(name))
    return {std::move(source), name};
  Found found = findFile(routeOf(name, host.currentDrive()));
  if (found.failure.failed()) return {};
  Opened opened = open(found, 0);
  if (!opened.source) return {};
  return {std::move(opened.source), hostPathOf(found, 0)};
}

}  // namespace bruntel
