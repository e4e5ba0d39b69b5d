/*
 * Applies the DOS naming rules on top of the primitive calls that open and list directories.
 * Opening and searching share one path: routeFor splits the DOS path, walk opens its directories
 * one by one, and the last directory's listing decides the file names. The walk also builds the
 * key under which listingOf caches each listing.
 */
#include "host/host.h"

#include "dos/path_route.h"

namespace bruntel {

Host::Host() = default;
Host::~Host() = default;

DirectoryListing* Host::listingOf(Directory& directory,
                                  const std::string& key) {
  // A null entry counts as found too, so a directory that could not be listed is not tried again.
  // The cache owns the listing; callers only borrow the pointer.
  auto found = listings.find(key);
  if (found != listings.end()) return found->second.get();
  std::unique_ptr<DirectoryListing> listing;
  if (std::optional<std::vector<DirectoryEntry>> entries = list(directory))
    listing = std::make_unique<DirectoryListing>(std::move(*entries));
  return listings.emplace(key, std::move(listing)).first->second.get();
}

Host::Reach Host::walk(const PathRoute& route,
                       std::unique_ptr<Directory>& directory,
                       std::string& key) {
  const bool fromRoot = route.start == PathRoute::Start::root;
  Opened start = openStart(route.drive, fromRoot);
  if (start.reach != Reach::opened) return start.reach;
  directory = std::move(start.directory);
  key = {route.drive, ':', fromRoot ? '/' : '.'};

  for (std::string_view component : route.directories) {
    std::string name(component);
    bool chosen = true;
    // A ".." is passed to openChild as it is, without being looked up in the listing.
    if (component != "..") {
      // A directory that cannot be listed is walked by the names as given.
      if (DirectoryListing* listing = listingOf(*directory, key)) {
        Choice choice = chooseDirectory(*listing, component);
        if (choice.result == ChoiceResult::none) return Reach::missing;
        if (choice.result == ChoiceResult::ambiguous) return Reach::failed;
        name = choice.entry->name;
      } else {
        chosen = false;
      }
    }
    Opened child = openChild(*directory, name);
    // Not found as given, it may still be there spelled otherwise: unknown.
    if (child.reach == Reach::missing && !chosen) return Reach::failed;
    if (child.reach != Reach::opened) return child.reach;
    // Replaced only now, because openChild needs the parent still open.
    directory = std::move(child.directory);
    key += '/';
    key += name;
  }
  return Reach::opened;
}

PathRoute Host::routeFor(const std::string& dosPath) {
  char drive = currentDrive();
  // The current directory asked for is that of the path's own drive, which may differ from the
  // current drive.
  return routeOf(dosPath, drive, currentDirectory(driveOf(dosPath, drive)));
}

std::unique_ptr<ByteSource> Host::openDosPath(const std::string& dosPath) {
  PathRoute route = routeFor(dosPath);
  if (route.name.empty() || route.name == "..") return nullptr;
  std::unique_ptr<Directory> directory;
  std::string key;
  if (walk(route, directory, key) != Reach::opened) return nullptr;
  std::string name(route.name);
  // Without a listing the name is tried as written, and openFile decides whether it exists.
  if (DirectoryListing* listing = listingOf(*directory, key)) {
    Choice choice = chooseFile(*listing, route.name);
    if (choice.result != ChoiceResult::found) return nullptr;
    name = choice.entry->name;
  }
  return openFile(*directory, name);
}

Host::Search Host::findFiles(const std::string& dosPattern) {
  PathRoute route = routeFor(dosPattern);
  Search search;
  std::unique_ptr<Directory> directory;
  std::string key;
  // A missing directory simply has no matches, while a failed walk clears listed, so the caller
  // can tell "nothing there" from "could not look".
  switch (walk(route, directory, key)) {
    case Reach::missing:
      return search;
    case Reach::failed:
      search.listed = false;
      return search;
    case Reach::opened:
      break;
  }
  if (const DirectoryListing* listing = listingOf(*directory, key)) {
    search.names = searchDirectory(*listing, route.name);
  } else {
    search.listed = false;
  }
  return search;
}

}  // namespace bruntel
