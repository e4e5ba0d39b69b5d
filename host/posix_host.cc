#include "host/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "dos/ascii.h"
#include "dos/dos_path.h"
#include "dos/wildcard.h"

namespace bruntel {
namespace {

constexpr int kDriveC = 3;

class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd(fd) {}
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;
  ~FdSource() override { ::close(fd); }

  long read(char* buffer, std::size_t size) override {
    while (true) {
      ssize_t got = ::read(fd, buffer, size);
      if (got >= 0 || errno != EINTR)
        return got < 0 ? -1 : static_cast<long>(got);
    }
  }

 private:
  int fd;
};

class FdSink final : public ByteSink {
 public:
  FdSink(int fd, bool owned) : fd(fd), owned(owned) {}
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;
  ~FdSink() override { (void)closeDescriptor(); }

  bool write(const char* data, std::size_t size) override {
    while (size > 0) {
      ssize_t put = ::write(fd, data, size);
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += put;
      size -= static_cast<std::size_t>(put);
    }
    return true;
  }

  void adopt(int descriptor) { fd = descriptor; }

  bool close() override { return closeDescriptor(); }

 private:
  bool closeDescriptor() {
    if (!owned || fd < 0) return true;
    int result = ::close(fd);
    fd = -1;
    return result == 0;
  }

  int fd;
  bool owned;
};

// Opens `name` in `dirFd` only if it is a regular file. O_NONBLOCK keeps a
// FIFO without a writer from hanging the open; a FIFO is refused anyway.
int openRegularFile(int dirFd, const char* name) {
  int fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::unique_ptr<ByteSource> sourceFor(int fd) {
  if (fd < 0) return nullptr;
  try {
    return std::make_unique<FdSource>(fd);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    throw;
  }
}

// The DOS 8.3 cut of a host name: the part before its last dot cut to 8
// characters, the part after it to 3, upper-cased.
std::string cutTo83(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::string cut = upperCased(name.substr(0, std::min<std::size_t>(dot, 8)));
  if (dot != std::string_view::npos && dot + 1 < name.size()) {
    cut += '.';
    cut += upperCased(name.substr(dot + 1, 3));
  }
  return cut;
}

bool isIn83Form(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return !name.empty() && name.size() <= 8;
  return dot > 0 && dot <= 8 && name.size() - dot - 1 <= 3 &&
         name.substr(0, dot).find('.') == std::string_view::npos;
}

// True when `path` starts with the host directory `directory` followed by a
// separator, letters compared without case and any separator standing for
// a slash.
bool startsWithDirectory(std::string_view path, std::string_view directory) {
  if (path.size() <= directory.size() ||
      !isDosSeparator(path[directory.size()]))
    return false;
  for (std::size_t i = 0; i < directory.size(); ++i) {
    char d = directory[i];
    char p = path[i];
    if (d == '/' ? !isDosSeparator(p) : !equalsIgnoringCase(p, d)) return false;
  }
  return true;
}

enum class Lookup { found, missing, ambiguous };

}  // namespace

struct PosixHost::Listing {
  struct Entry {
    std::string name;
    unsigned char type;
  };
  std::vector<Entry> entries;  // in byte order of the names
  std::unordered_map<std::string, std::vector<std::size_t>> byUpperName;
  std::unordered_map<std::string, std::vector<std::size_t>> byCut;
  bool cutsBuilt = false;

  const Entry* exact(std::string_view name) const {
    auto it = std::lower_bound(
        entries.begin(), entries.end(), name,
        [](const Entry& e, std::string_view n) { return e.name < n; });
    return it != entries.end() && it->name == name ? &*it : nullptr;
  }

  Lookup byName(std::string_view name, std::string& chosen) const {
    if (exact(name) != nullptr) {
      chosen = name;
      return Lookup::found;
    }
    auto it = byUpperName.find(upperCased(name));
    if (it == byUpperName.end()) return Lookup::missing;
    if (it->second.size() > 1) return Lookup::ambiguous;
    chosen = entries[it->second[0]].name;
    return Lookup::found;
  }

  Lookup by83Cut(std::string_view name, std::string& chosen) {
    if (!isIn83Form(name)) return Lookup::missing;
    if (!cutsBuilt) {
      for (std::size_t i = 0; i < entries.size(); ++i)
        byCut[cutTo83(entries[i].name)].push_back(i);
      cutsBuilt = true;
    }
    auto it = byCut.find(upperCased(name));
    if (it == byCut.end()) return Lookup::missing;
    if (it->second.size() > 1) return Lookup::ambiguous;
    chosen = entries[it->second[0]].name;
    return Lookup::found;
  }
};

// An open host directory and the path it was reached by, which keys the
// listing table.
class PosixHost::DirectoryHandle {
 public:
  DirectoryHandle() = default;
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  ~DirectoryHandle() {
    if (fd >= 0) ::close(fd);
  }

  bool open(int at, const char* name, std::string path) {
    int opened = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) return false;
    if (fd >= 0) ::close(fd);
    fd = opened;
    key = std::move(path);
    return true;
  }

  int fd = -1;
  std::string key;
};

PosixHost::PosixHost() = default;
PosixHost::~PosixHost() = default;

const std::string& PosixHost::workingDirectory() {
  if (!haveCwd) {
    // glibc sizes the buffer itself, however deep the directory lies.
    std::unique_ptr<char, void (*)(void*)> path(::getcwd(nullptr, 0),
                                                std::free);
    if (path) {
      cwd = path.get();
      haveCwd = true;
    }
  }
  return cwd;
}

std::optional<std::string> PosixHost::currentDirectory(int drive) {
  if (drive != kDriveC) return std::nullopt;
  std::string path = workingDirectory();
  if (!haveCwd) return std::nullopt;
  std::string dos = path.substr(1);
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

PosixHost::Listing* PosixHost::listingOf(DirectoryHandle& handle) {
  auto found = listings.find(handle.key);
  if (found != listings.end()) return found->second.get();

  std::unique_ptr<Listing> listing;
  int fd = ::dup(handle.fd);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fd >= 0 ? ::fdopendir(fd) : nullptr,
                                          ::closedir);
  if (!dir) {
    if (fd >= 0) ::close(fd);
  } else {
    listing = std::make_unique<Listing>();
    ::rewinddir(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      listing->entries.push_back({std::string(name), entry->d_type});
    }
    dir.reset();
    std::sort(listing->entries.begin(), listing->entries.end(),
              [](const Listing::Entry& a, const Listing::Entry& b) {
                return a.name < b.name;
              });
    for (std::size_t i = 0; i < listing->entries.size(); ++i) {
      listing->byUpperName[upperCased(listing->entries[i].name)].push_back(i);
    }
  }
  // A directory that cannot be listed is remembered too: its names are then
  // tried exactly as written.
  return listings.emplace(handle.key, std::move(listing)).first->second.get();
}

bool PosixHost::openDirectoryOf(const std::string& dosPath,
                                DirectoryHandle& handle,
                                std::string& finalComponent) {
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (toUpper(rest[0]) != 'C') return false;
    rest.remove_prefix(2);
  }
  // The directory the file list fills in from the working directory names
  // it directly, whatever other spellings of it exist and however deep it
  // lies.
  const std::string& wd = workingDirectory();
  bool opened;
  if (haveCwd && wd != "/" && startsWithDirectory(rest, wd)) {
    rest.remove_prefix(wd.size());
    opened = handle.open(AT_FDCWD, ".", ".");
  } else if (!rest.empty() && isDosSeparator(rest[0])) {
    opened = handle.open(AT_FDCWD, "/", "/");
  } else {
    opened = handle.open(AT_FDCWD, ".", ".");
  }
  if (!opened) return false;

  while (true) {
    std::size_t end = 0;
    while (end < rest.size() && !isDosSeparator(rest[end])) ++end;
    std::string_view component = rest.substr(0, end);
    if (end == rest.size()) {
      finalComponent = component;
      return true;
    }
    rest.remove_prefix(end + 1);
    if (component.empty() || component == ".") continue;

    std::string name;
    if (component == "..") {
      name = "..";
    } else if (Listing* listing = listingOf(handle)) {
      if (listing->byName(component, name) != Lookup::found) return false;
    } else {
      name = component;
    }
    std::string key = handle.key == "/" ? "/" + name : handle.key + "/" + name;
    if (!handle.open(handle.fd, name.c_str(), std::move(key))) return false;
  }
}

bool PosixHost::resolve(const std::string& dosPath, DirectoryHandle& handle,
                        std::string& chosen) {
  std::string component;
  if (!openDirectoryOf(dosPath, handle, component) || component.empty() ||
      component == "." || component == "..") {
    return false;
  }
  Listing* listing = listingOf(handle);
  if (listing == nullptr) {
    chosen = component;
    return true;
  }
  Lookup result = listing->byName(component, chosen);
  // A wildcard match on a name without extension comes back with a lone
  // trailing dot, which DOS ignores.
  std::string_view undotted = component;
  if (result == Lookup::missing && undotted.size() > 1 &&
      undotted.back() == '.' && undotted[undotted.size() - 2] != '.') {
    undotted.remove_suffix(1);
    result = listing->byName(undotted, chosen);
  }
  // The file list cuts long names to 8.3; find the one host name so cut.
  if (result == Lookup::missing) result = listing->by83Cut(undotted, chosen);
  return result == Lookup::found;
}

std::unique_ptr<ByteSource> PosixHost::openDosPath(const std::string& dosPath) {
  DirectoryHandle handle;
  std::string chosen;
  if (!resolve(dosPath, handle, chosen)) return nullptr;
  return sourceFor(openRegularFile(handle.fd, chosen.c_str()));
}

std::unique_ptr<ByteSource> PosixHost::openHostPath(
    const std::string& hostPath) {
  if (hostPath.empty()) return nullptr;
  return sourceFor(openRegularFile(AT_FDCWD, hostPath.c_str()));
}

std::vector<std::string> PosixHost::findFiles(const std::string& dosPattern) {
  std::vector<std::string> names;
  DirectoryHandle handle;
  std::string pattern;
  if (!openDirectoryOf(dosPattern, handle, pattern)) return names;
  const Listing* listing = listingOf(handle);
  if (listing == nullptr) return names;
  for (const Listing::Entry& entry : listing->entries) {
    if (entry.name[0] == '.' || !matchesWildcard(pattern, entry.name)) continue;
    bool regular = entry.type == DT_REG;
    if (entry.type == DT_LNK || entry.type == DT_UNKNOWN) {
      struct stat status {};
      regular = ::fstatat(handle.fd, entry.name.c_str(), &status, 0) == 0 &&
                S_ISREG(status.st_mode);
    }
    if (regular) names.push_back(entry.name);
  }
  return names;
}

std::unique_ptr<ByteSink> PosixHost::createFile(const std::string& name) {
  // Allocated first: once the file is created or truncated nothing may
  // fail, or an earlier INDEX.TXT would be lost without a word.
  auto sink = std::make_unique<FdSink>(-1, true);
  // O_NONBLOCK only for the open, so a FIFO without a reader fails at once.
  int fd = ::open(
      name.c_str(),
      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return nullptr;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  sink->adopt(fd);
  return sink;
}

void PosixHost::removeFile(const std::string& name) {
  (void)::unlink(name.c_str());
}

std::unique_ptr<ByteSink> standardOutput() {
  return std::make_unique<FdSink>(STDOUT_FILENO, false);
}

}  // namespace bruntel
