#include "host/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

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

// The created file that a signal ending the process removes first, while
// it is incomplete. The handler reads only the pointer, which is null or
// points into `incompleteName`; the name is set only while it is null and
// the signals are blocked.
std::string incompleteName;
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

// Blocks the interrupts while it lives, so that arming the removal and
// creating the file happen as one step.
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

class FdSink final : public ByteSink {
 public:
  // With `created`, the sink writes a file that an interrupt removes until
  // every write and the close have succeeded.
  FdSink(int fd, bool owned, bool created = false)
      : fd(fd), owned(owned), created(created) {}
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;
  ~FdSink() override { (void)closeDescriptor(); }

  bool write(const char* data, std::size_t size) override {
    while (size > 0) {
      ssize_t put = ::write(fd, data, size);
      if (put < 0) {
        if (errno == EINTR) continue;
        failed = true;
        return false;
      }
      data += put;
      size -= static_cast<std::size_t>(put);
    }
    return true;
  }

  void adopt(int descriptor) { fd = descriptor; }

  bool close() override {
    bool closed = closeDescriptor();
    // Complete now: an interrupt from here on leaves it.
    if (closed && !failed && created) incompleteFile = nullptr;
    return closed;
  }

 private:
  bool closeDescriptor() {
    if (!owned || fd < 0) return true;
    int result = ::close(fd);
    fd = -1;
    return result == 0;
  }

  int fd;
  bool owned;
  bool created;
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

PosixHost::PosixHost() = default;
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
  // Allocated first: once the file is created or truncated nothing may
  // fail, or an earlier INDEX.TXT would be lost without a word.
  auto sink = std::make_unique<FdSink>(-1, true, true);
  InterruptsBlocked blocked;
  incompleteFile = nullptr;
  incompleteName = name;
  // O_NONBLOCK only for the open, so a FIFO without a reader fails at once.
  int fd = ::open(
      name.c_str(),
      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return nullptr;
  incompleteFile = incompleteName.c_str();
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  sink->adopt(fd);
  return sink;
}

void PosixHost::removeFile(const std::string& name) {
  InterruptsBlocked blocked;
  (void)::unlink(name.c_str());
  if (name == incompleteName) incompleteFile = nullptr;
}

void prepareProcess() {
  (void)::signal(SIGPIPE, SIG_IGN);
  (void)::signal(SIGXFSZ, SIG_IGN);
  catchInterrupts();
}

ByteSink& standardOutput() {
  // Not allocated: it must work when no memory is left at all.
  static FdSink output(STDOUT_FILENO, false);
  return output;
}

std::string_view nativeLineEnd() { return "\n"; }

Host& nativeHost() {
  static PosixHost host;
  return host;
}

}  // namespace bruntel
