#include "host/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "dos/name_choice.h"
#include "host/posix_hidden.h"
#include "host/process.h"

namespace bruntel {
namespace {

// Without the large-file interface a 32-bit readdir fails on a directory
// whose inode numbers or offsets need 64 bits (XFS, btrfs, NFS), and every
// source in it would be unable to open.
static_assert(sizeof(ino_t) >= 8 && sizeof(off_t) >= 8,
              "build with _FILE_OFFSET_BITS=64");

#ifdef O_PATH
// Enough to walk through and to open entries in; needs no read permission,
// so a directory that cannot be listed can still be reached.
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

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

// The scratch file that a signal ending the process removes first: an
// output file's, from when it has a name until it has taken its place or
// gone. The handler reads only the pointer, which is null or points into
// the name of the one PosixOutput that has it, set and cleared with the
// interrupts blocked.
std::atomic<const char*> incompleteFile{nullptr};
// The handler relies on its exchange never waiting for a lock that the code
// it interrupted holds. Where the compiler does not promise that at build
// time (ARMv5, armel: "sometimes lock-free"), a pointer's atomics call the
// compiler's run-time (libgcc, or libatomic with clang), which loops on the
// kernel's cmpxchg helper: a short sequence the kernel restarts when a
// signal lands inside it, not a lock.
// Only a platform whose pointer atomics always lock is refused.
static_assert(ATOMIC_POINTER_LOCK_FREE != 0);

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: removes the file it already holds, then lets the
// signal end the process as it would have, so that the shell sees it.
void removeIncompleteAndReraise(int signal) {
  if (const char* name = incompleteFile.exchange(nullptr)) (void)::unlink(name);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  (void)::sigaction(signal, &fallback, nullptr);
  // Blocked while this handler runs, so it arrives, with the default
  // action, as the handler returns.
  (void)::raise(signal);
}

// Catches the interrupts that are not ignored (a command started with
// nohup or in the background keeps ignoring them).
void catchInterrupts() {
  for (int signal : kInterrupts) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0 ||
        previous.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = removeIncompleteAndReraise;
    sigemptyset(&action.sa_mask);
    for (int other : kInterrupts) sigaddset(&action.sa_mask, other);
    (void)::sigaction(signal, &action, nullptr);
  }
}

// Blocks the interrupts while it lives, so that naming a scratch file and
// arming its removal, or renaming it and disarming it, are one step.
class InterruptsBlocked {
 public:
  InterruptsBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : kInterrupts) sigaddset(&blocked, signal);
    (void)::sigprocmask(SIG_BLOCK, &blocked, &previous);
  }
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;
  ~InterruptsBlocked() { (void)::sigprocmask(SIG_SETMASK, &previous, nullptr); }

 private:
  sigset_t previous;
};

// Writes all of `data`, going on after an interrupted call.
bool writeAll(int fd, const char* data, std::size_t size) {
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

// Standard output: never closed, never allocated.
class StandardOutput final : public ByteSink {
 public:
  bool write(const char* data, std::size_t size) override {
    return writeAll(STDOUT_FILENO, data, size);
  }
  bool close() override { return true; }
};

// Closes a descriptor when it goes, unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { (void)close(); }

  int get() const { return fd; }
  int release() { return std::exchange(fd, -1); }
  void reset(int descriptor) {
    (void)close();
    fd = descriptor;
  }
  bool close() {
    if (fd < 0) return true;
    return ::close(std::exchange(fd, -1)) == 0;
  }

 private:
  int fd;
};

// The directory of `path`, as a path to open or to name files below.
std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// `path` with its symbolic links followed to what they lead to, which need
// not exist; nothing when a link cannot be read, or they lead round.
std::optional<std::string> followLinks(std::string path) {
  constexpr int kMostLinks = 40;  // as the kernel follows them
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
      return errno == ENOENT ? std::optional(std::move(path)) : std::nullopt;
    if (!S_ISLNK(status.st_mode)) return path;
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    // A link that grew since, or reports no size, is read again, larger.
    while (length >= 0 && static_cast<std::size_t>(length) == target.size()) {
      target.resize(target.size() * 2 + 64);
      length = ::readlink(path.c_str(), target.data(), target.size());
    }
    if (length <= 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' || path.find('/') == std::string::npos
               ? std::move(target)
               : directoryOf(path) + "/" + target;
  }
  return std::nullopt;
}

std::uint32_t nextScratchSalt() {
  static std::uint32_t calls = 0;
  return scratchSalt(
      static_cast<std::uint64_t>(
          std::chrono::steady_clock::now().time_since_epoch().count()),
      ++calls);
}

// How the output file is written.
enum class Writing : std::uint8_t {
  unnamed,  // a file without a name until it is complete (O_TMPFILE)
  named,    // a scratch file by name from the start
  inPlace,  // into the file itself: a device, a FIFO, or no new file allowed
};

// The output file: see Host::createFile.
class PosixOutput final : public ByteSink {
 public:
  PosixOutput() = default;
  PosixOutput(const PosixOutput&) = delete;
  PosixOutput& operator=(const PosixOutput&) = delete;
  ~PosixOutput() override {
    file.reset(-1);
    if (named) forgetScratch(true);
  }

  bool write(const char* data, std::size_t size) override {
    if (writeAll(file.get(), data, size)) return true;
    failed = true;
    return false;
  }

  // Ends the writing and puts the new file in place. An unnamed one gets
  // its scratch name only now, just before the rename, so that a kill
  // leaves one beside INDEX.TXT only between those two calls, and whole.
  bool close() override {
    if (failed) {
      file.reset(-1);
      return false;
    }
    if (!file.close()) return false;
    if (writing == Writing::inPlace) return true;
    InterruptsBlocked blocked;
    if (writing == Writing::unnamed && !giveName()) return false;
    const bool renamed = ::rename(scratch.c_str(), target.c_str()) == 0;
    forgetScratch(!renamed);
    return renamed;
  }

  // Where the file goes, its links followed; and the scratch file's name.
  std::string target;
  std::string scratch;
  Descriptor file;
  Writing writing = Writing::inPlace;

  // Makes a new scratch file by name in the target's directory; 0, or why
  // it could not.
  int createNamed(mode_t mode) {
    int error = EEXIST;
    for (int attempt = 0; attempt < kScratchAttempts && error == EEXIST;
         ++attempt) {
      nameScratch();
      InterruptsBlocked blocked;
      int fd = ::open(scratch.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
      if (fd < 0) {
        error = errno;
        continue;
      }
      file.reset(fd);
      named = true;
      incompleteFile = scratch.c_str();
      writing = Writing::named;
      return 0;
    }
    return error;
  }

  // Makes a file with no name in the target's directory, where the system
  // can give it one later; false where it cannot.
  bool createUnnamed(mode_t mode) {
#ifdef O_TMPFILE
    Descriptor fd(::open(directoryOf(target).c_str(),
                         O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (fd.get() < 0) return false;
    // Named later through its link in /proc, which must be there, by a
    // descriptor that outlives the writing one, whose close tells whether
    // the data was stored.
    held.reset(::open(("/proc/self/fd/" + std::to_string(fd.get())).c_str(),
                      O_PATH | O_CLOEXEC));
    if (held.get() < 0) return false;
    linkPath = "/proc/self/fd/" + std::to_string(held.get());
    nameScratch();  // allocated now, so that nothing allocates at the close
    file.reset(fd.release());
    writing = Writing::unnamed;
    return true;
#else
    (void)mode;
    return false;
#endif
  }

 private:
  void nameScratch() {
    std::string name = scratchNameFor(static_cast<std::uint32_t>(::getpid()),
                                      nextScratchSalt());
    if (scratch.empty()) {
      std::string directory = directoryOf(target);
      scratch = directory == "." ? name : directory + "/" + name;
    } else {
      // Of the same length, so that nothing is allocated.
      scratch.replace(scratch.size() - name.size(), name.size(), name);
    }
  }

  // Links the complete unnamed file to a scratch name beside its target;
  // called with the interrupts blocked.
  bool giveName() {
    for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
      if (attempt > 0) nameScratch();
      if (::linkat(AT_FDCWD, linkPath.c_str(), AT_FDCWD, scratch.c_str(),
                   AT_SYMLINK_FOLLOW) == 0) {
        named = true;
        incompleteFile = scratch.c_str();
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  // Disarms the removal by an interrupt, removing the scratch file first
  // if asked.
  void forgetScratch(bool remove) {
    InterruptsBlocked blocked;
    if (remove) (void)::unlink(scratch.c_str());
    incompleteFile = nullptr;
    named = false;
  }

  Descriptor held;  // the unnamed file, for its name at the end
  std::string linkPath;
  bool named = false;  // `scratch` is a file of this output's
  bool failed = false;
};

class FdDirectory final : public Host::Directory {
 public:
  explicit FdDirectory(int fd) : fd(fd) {}
  FdDirectory(const FdDirectory&) = delete;
  FdDirectory& operator=(const FdDirectory&) = delete;
  ~FdDirectory() override { ::close(fd); }

  const int fd;
};

// What the rules above need to tell of a failed call.
HostError errorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return HostError::missing;
    case EACCES:
    case EPERM:
      return HostError::denied;
    case ENOMEM:
      return HostError::noMemory;
    default:
      return HostError::failed;
  }
}

// Whether `name` in `dirFd` is a symbolic link, itself, whatever it leads
// to.
bool isLink(int dirFd, const char* name) {
  struct stat status {};
  return ::fstatat(dirFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(status.st_mode);
}

// Opens `name` in `dirFd` only if it is a regular file. O_NONBLOCK keeps a
// FIFO without a writer from hanging the open; a FIFO is refused anyway.
int openRegularFile(int dirFd, const char* name, HostError& error) {
  int fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int why = errno;
    // Missing, or a loop, at the end of a link: the link itself is there.
    error = (why == ENOENT || why == ELOOP) && isLink(dirFd, name)
                ? HostError::brokenLink
                : errorOf(why);
    return -1;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = HostError::notRegular;
    ::close(fd);
    return -1;
  }
  return fd;
}

Host::Result<ByteSource> sourceFor(int fd, HostError error) {
  if (fd < 0) return {nullptr, error};
  try {
    return {std::make_unique<FdSource>(fd)};
  } catch (const std::bad_alloc&) {
    ::close(fd);
    throw;
  }
}

Host::Result<Host::Directory> directoryFor(int fd) {
  if (fd < 0) return {nullptr, errorOf(errno)};
  try {
    return {std::make_unique<FdDirectory>(fd)};
  } catch (const std::bad_alloc&) {
    ::close(fd);
    throw;
  }
}

EntryKind kindOf(int dirFd, const dirent& entry) {
  unsigned char type = entry.d_type;
  if (type == DT_LNK || type == DT_UNKNOWN) {
    struct stat status {};
    if (::fstatat(dirFd, entry.d_name, &status, 0) != 0) {
      const int why = errno;
      return (why == ENOENT || why == ELOOP) && isLink(dirFd, entry.d_name)
                 ? EntryKind::brokenLink
                 : EntryKind::other;
    }
    if (S_ISREG(status.st_mode)) return EntryKind::regular;
    return S_ISDIR(status.st_mode) ? EntryKind::directory : EntryKind::other;
  }
  if (type == DT_REG) return EntryKind::regular;
  return type == DT_DIR ? EntryKind::directory : EntryKind::other;
}

}  // namespace

PosixHost::PosixHost(ScratchFiles scratchFiles) : scratchFiles(scratchFiles) {}
PosixHost::~PosixHost() = default;

const std::optional<std::string>& PosixHost::workingDirectory() {
  if (!cwdAsked) {
    cwdAsked = true;
    // glibc sizes the buffer itself, however deep the directory lies. It
    // fails once the directory has been removed.
    std::unique_ptr<char, void (*)(void*)> path(::getcwd(nullptr, 0),
                                                std::free);
    if (path && path.get()[0] == '/') cwd = path.get();
  }
  return cwd;
}

std::optional<std::string> PosixHost::currentDirectory(char drive) {
  if (drive != 'C' || !workingDirectory()) return std::nullopt;
  std::string dos = cwd->substr(1);
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

Host::Result<Host::Directory> PosixHost::openStart(char drive, bool root) {
  if (drive != 'C') return {nullptr, HostError::noDrive};
  if (!root && !workingDirectory())
    return {nullptr, HostError::noCurrentDirectory};
  return directoryFor(::open(root ? "/" : ".", kDirectoryFlags));
}

Host::Result<Host::Directory> PosixHost::openChild(Directory& parent,
                                                   const std::string& name) {
  return directoryFor(::openat(static_cast<FdDirectory&>(parent).fd,
                               name.c_str(), kDirectoryFlags));
}

Host::Listing PosixHost::list(Directory& directory) {
  Listing listing;
  int at = static_cast<FdDirectory&>(directory).fd;
  int fd = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    listing.error = errorOf(errno);
    return listing;
  }
  // fdopendir allocates its buffer with malloc.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    listing.error = errorOf(errno);
    ::close(fd);
    return listing;
  }
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing.entries.push_back({std::string(name),
                               kindOf(::dirfd(dir.get()), *entry),
                               hiddenOnPosix(name)});
  }
  // A listing cut short is no listing.
  if (errno != 0) listing = {{}, errorOf(errno)};
  return listing;
}

Host::Result<ByteSource> PosixHost::openFile(Directory& directory,
                                             const std::string& name) {
  HostError error = HostError::none;
  int fd = openRegularFile(static_cast<FdDirectory&>(directory).fd,
                           name.c_str(), error);
  return sourceFor(fd, error);
}

std::string PosixHost::hostPath(char, bool root,
                                const std::vector<std::string>& names) {
  std::string path = root ? "/" : "";
  for (const std::string& name : names) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
  }
  return path;
}

std::unique_ptr<ByteSource> PosixHost::openHostPath(
    const std::string& hostPath) {
  if (hostPath.empty()) return nullptr;
  HostError error = HostError::none;
  int fd = openRegularFile(AT_FDCWD, hostPath.c_str(), error);
  return std::move(sourceFor(fd, error).value);
}

std::unique_ptr<ByteSink> PosixHost::createFile(const std::string& name) {
  // Allocated first: nothing needs memory once a file is made or emptied.
  auto output = std::make_unique<PosixOutput>();
  std::optional<std::string> target = followLinks(name);
  if (!target) return nullptr;
  output->target = std::move(*target);
  // An existing file must be one this user may write: the new file never
  // overrides its protection. O_NONBLOCK keeps a FIFO without a reader from
  // hanging the open, which then fails at once.
  Descriptor existing(::open(output->target.c_str(),
                             O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status {};
  if (existing.get() < 0) {
    if (errno != ENOENT) return nullptr;
  } else if (::fstat(existing.get(), &status) != 0) {
    return nullptr;
  }
  const bool regular = existing.get() >= 0 && S_ISREG(status.st_mode);
  if (existing.get() < 0 || regular) {
    // An existing file's bits are set on the new one below, which no one
    // else may open meanwhile.
    const mode_t mode = regular ? S_IRUSR | S_IWUSR : 0666;
    int error = 0;
    if (scratchFiles != ScratchFiles::unnamedWhereSupported ||
        !output->createUnnamed(mode))
      error = output->createNamed(mode);
    if (error == 0) {
      if (regular) {
        // The owner only where the system lets this user keep it, else
        // the group where it does; the bits always.
        if (::fchown(output->file.get(), status.st_uid, status.st_gid) != 0 &&
            ::fchown(output->file.get(), static_cast<uid_t>(-1),
                     status.st_gid) != 0) {
          // Left with this user's group, as any file this user makes.
        }
        (void)::fchmod(output->file.get(), status.st_mode & 07777);
      }
      return output;
    }
    // A directory that takes no new file: the file itself, if there is one.
    if (!regular || (error != EACCES && error != EPERM)) return nullptr;
    if (::ftruncate(existing.get(), 0) != 0) return nullptr;
  }
  // Written in place, blocking as any file does once open.
  int flags = ::fcntl(existing.get(), F_GETFL);
  if (flags >= 0) (void)::fcntl(existing.get(), F_SETFL, flags & ~O_NONBLOCK);
  output->file.reset(existing.release());
  output->writing = Writing::inPlace;
  return output;
}

void prepareProcess() {
  (void)::signal(SIGPIPE, SIG_IGN);
  (void)::signal(SIGXFSZ, SIG_IGN);
  catchInterrupts();
}

ByteSink& standardOutput() {
  // Not allocated: it must work when no memory is left at all.
  static StandardOutput output;
  return output;
}

std::string_view nativeLineEnd() { return "\n"; }

Host& nativeHost() {
  static PosixHost host;
  return host;
}

}  // namespace bruntel
