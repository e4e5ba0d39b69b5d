#include "host/win32_host.h"

#include <windows.h>

#include <cstdint>
#include <utility>

#include "dos/ascii.h"
#include "dos/device_name.h"
#include "dos/dos_path.h"
#include "dos/name_choice.h"
#include "host/process.h"

namespace bruntel {
namespace {

// The tool's bytes as UTF-16 for the system, through the ANSI code page;
// nothing for bytes that page cannot read.
std::optional<std::wstring> wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  int size = static_cast<int>(text.size());
  int length = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(),
                                     size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size,
                        result.data(), length);
  return result;
}

// A name of the system in the ANSI code page; nothing when the page cannot
// spell it, since a look-alike would open another file or none.
std::optional<std::string> narrow(std::wstring_view text) {
  if (text.empty()) return std::string();
  int size = static_cast<int>(text.size());
  const bool utf8 = ::GetACP() == CP_UTF8;
  // UTF-8 has no default character: invalid input fails instead.
  DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* usedDefault = utf8 ? nullptr : &defaulted;
  int length = ::WideCharToMultiByte(CP_ACP, flags, text.data(), size, nullptr,
                                     0, nullptr, usedDefault);
  if (length <= 0 || defaulted) return std::nullopt;
  std::string result(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, flags, text.data(), size, result.data(), length,
                        nullptr, usedDefault);
  return result;
}

// A full path as the system takes it without reinterpreting it: no
// trailing dots or spaces dropped, no device names, no length limit.
std::wstring verbatim(const std::wstring& fullPath) {
  return L"\\\\?\\" + fullPath;
}

std::wstring joined(const std::wstring& directory, const std::wstring& name) {
  return directory.back() == L'\\' ? directory + name
                                   : directory + L'\\' + name;
}

std::wstring driveRoot(char drive) { return {wchar_t(drive), L':', L'\\'}; }

// Whether the drive exists and is ready: the system answers a full path
// for any letter, so that alone proves nothing.
bool driveReady(char drive) {
  std::wstring root = driveRoot(drive);
  UINT type = ::GetDriveTypeW(root.c_str());
  if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) return false;
  return ::GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The full path the system keeps as the current directory of `drive`.
std::optional<std::wstring> driveDirectory(char drive) {
  const wchar_t relative[] = {wchar_t(drive), L':', L'\0'};
  DWORD size = ::GetFullPathNameW(relative, 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring path(size, L'\0');
  DWORD length = ::GetFullPathNameW(relative, size, path.data(), nullptr);
  if (length == 0 || length >= size) return std::nullopt;
  path.resize(length);
  return path;
}

constexpr UINT kInterruptedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// What the rules above need to tell of a failed call.
HostError errorOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      return HostError::missing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return HostError::denied;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return HostError::noMemory;
    default:
      return HostError::failed;
  }
}

// Writes all of `data`, in pieces the call can take.
bool writeAll(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD put = 0;
    if (!::WriteFile(handle, data, piece, &put, nullptr) || put == 0)
      return false;
    data += put;
    size -= put;
  }
  return true;
}

class HandleSource final : public ByteSource {
 public:
  HandleSource() = default;
  HandleSource(const HandleSource&) = delete;
  HandleSource& operator=(const HandleSource&) = delete;
  ~HandleSource() override {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }

  void adopt(HANDLE file) { handle = file; }

  long read(char* buffer, std::size_t size) override {
    DWORD wanted = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!::ReadFile(handle, buffer, wanted, &got, nullptr)) return -1;
    return static_cast<long>(got);
  }

 private:
  HANDLE handle = INVALID_HANDLE_VALUE;
};

// Calls `attempt` until it succeeds or fails for another reason than a
// file that another program has open for a moment: another run of the
// tool checking or replacing the same INDEX.TXT, a virus scanner, an
// indexer. A program that keeps it open is given a second.
template <typename Attempt>
bool untilNotBusy(Attempt attempt) {
  for (int tries = 0;; ++tries) {
    if (attempt()) return true;
    DWORD error = ::GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
         error != ERROR_LOCK_VIOLATION) ||
        tries == 40)
      return false;
    ::Sleep(25);
  }
}

// Standard output: never closed, never allocated.
class StandardOutput final : public ByteSink {
 public:
  explicit StandardOutput(HANDLE handle) : handle(handle) {}
  bool write(const char* data, std::size_t size) override {
    return writeAll(handle, data, size);
  }
  bool close() override { return true; }

 private:
  HANDLE handle;
};

// The output file: see Host::createFile. The scratch file is marked for
// deletion until it is complete, so that it goes however the process ends
// meanwhile (Ctrl-C, Ctrl-Break, the console closed, a crash), and hidden;
// it takes the earlier file's attributes just before it takes its place.
class Win32Output final : public ByteSink {
 public:
  Win32Output() = default;
  Win32Output(const Win32Output&) = delete;
  Win32Output& operator=(const Win32Output&) = delete;
  // Dropped unclosed, a file still marked for deletion goes with its
  // handle.
  ~Win32Output() override {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }

  bool write(const char* data, std::size_t size) override {
    if (writeAll(handle, data, size)) return true;
    failed = true;
    return false;
  }

  // Ends the writing and puts the new file in place.
  bool close() override {
    if (failed || handle == INVALID_HANDLE_VALUE) return false;
    if (scratch.empty()) {
      const bool closed = ::CloseHandle(handle) != 0;
      handle = INVALID_HANDLE_VALUE;
      return closed;
    }
    FILE_BASIC_INFO basic{};  // times of zero are left as they are
    basic.FileAttributes = attributes;
    const bool ready = ::SetFileInformationByHandle(handle, FileBasicInfo,
                                                    &basic, sizeof basic) &&
                       markForDeletion(false);
    const bool closed = ::CloseHandle(handle) != 0;
    handle = INVALID_HANDLE_VALUE;
    if (ready && closed && untilNotBusy([this] {
          return ::MoveFileExW(scratch.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING) != 0;
        }))
      return true;
    // Still marked, it went with its handle.
    if (ready) (void)::DeleteFileW(scratch.c_str());
    return false;
  }

  bool markForDeletion(bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? 1 : 0;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo,
                                        &disposition, sizeof disposition) != 0;
  }

  HANDLE handle = INVALID_HANDLE_VALUE;
  // Where it goes, its links followed, and the scratch file's name; none
  // when it is written in place.
  std::wstring target;
  std::wstring scratch;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;  // the earlier file's

 private:
  bool failed = false;
};

std::uint32_t nextScratchSalt() {
  static std::uint32_t calls = 0;
  LARGE_INTEGER now{};
  (void)::QueryPerformanceCounter(&now);
  return scratchSalt(static_cast<std::uint64_t>(now.QuadPart), ++calls);
}

class PathDirectory final : public Host::Directory {
 public:
  explicit PathDirectory(std::wstring path) : path(std::move(path)) {}
  const std::wstring path;  // full, without a trailing separator but a root's
};

// Opens `path` for reading only if it is a regular disk file: devices,
// pipes and directories are refused, and none of them is read or waited on.
Host::Result<ByteSource> openRegularFile(const std::wstring& path) {
  // Allocated first, so that nothing can fail once the handle is open.
  auto source = std::make_unique<HandleSource>();
  HANDLE handle =
      ::CreateFileW(path.c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    HostError error = errorOf(::GetLastError());
    // Not found through a link that is there itself: the attributes are
    // the link's own, not its target's.
    DWORD own = ::GetFileAttributesW(path.c_str());
    if (error == HostError::missing && own != INVALID_FILE_ATTRIBUTES &&
        (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      error = HostError::brokenLink;
    return {nullptr, error};
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(handle) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(handle);
    return {nullptr, HostError::notRegular};
  }
  source->adopt(handle);
  return {std::move(source)};
}

// Ends the process at once, with the status Windows gives an interrupted
// program, so that no caller takes an interrupted run for a finished one.
// An INDEX.TXT being written goes with the process's handles, as it is
// still marked for deletion.
BOOL WINAPI endOnInterrupt(DWORD) {
  ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
  return TRUE;
}

}  // namespace

std::optional<DriveDirectory> splitFullPath(std::string_view fullPath) {
  if (fullPath.size() < 2 || !isLetter(fullPath[0]) || fullPath[1] != ':')
    return std::nullopt;
  std::string_view rest = fullPath.substr(2);
  while (!rest.empty() && isDosSeparator(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && isDosSeparator(rest.back())) rest.remove_suffix(1);
  return DriveDirectory{toUpper(fullPath[0]), std::string(rest)};
}

Win32Host::Win32Host() = default;
Win32Host::~Win32Host() = default;

const Win32Host::Working& Win32Host::working() {
  if (!cwd) {
    cwd = Working();
    DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring path(size, L'\0');
    DWORD length = size == 0 ? 0 : ::GetCurrentDirectoryW(size, path.data());
    if (length > 0 && length < size) {
      path.resize(length);
      std::optional<std::string> spelled = narrow(path);
      std::optional<DriveDirectory> split;
      if (spelled) split = splitFullPath(*spelled);
      if (split) {
        cwd->drive = split->drive;
        cwd->directory = std::move(split->directory);
        cwd->path = std::move(path);
      } else if (path.size() >= 2 && path[1] == L':' && path[0] < 128 &&
                 isLetter(static_cast<char>(path[0]))) {
        // A working directory the code page cannot spell is on its drive
        // still, but has no current directory to name.
        cwd->drive = toUpper(static_cast<char>(path[0]));
      }
    }
  }
  return *cwd;
}

char Win32Host::currentDrive() { return working().drive; }

std::optional<std::string> Win32Host::currentDirectory(char drive) {
  if (drive == working().drive) return cwd->directory;
  if (!driveReady(drive)) return std::nullopt;
  std::optional<std::wstring> path = driveDirectory(drive);
  if (!path) return std::nullopt;
  std::optional<std::string> spelled = narrow(*path);
  if (!spelled) return std::nullopt;
  std::optional<DriveDirectory> split = splitFullPath(*spelled);
  if (!split || split->drive != drive) return std::nullopt;
  return std::move(split->directory);
}

Host::Result<Host::Directory> Win32Host::openStart(char drive, bool root) {
  if (!driveReady(drive)) return {nullptr, HostError::noDrive};
  std::wstring path;
  if (root) {
    path = driveRoot(drive);
  } else if (drive == working().drive) {
    // The working directory itself, never its spelling looked up again.
    if (!cwd->directory) return {nullptr, HostError::noCurrentDirectory};
    path = cwd->path;
  } else {
    std::optional<std::wstring> current = driveDirectory(drive);
    if (!current) return {nullptr, HostError::noCurrentDirectory};
    path = std::move(*current);
  }
  DWORD attributes = ::GetFileAttributesW(verbatim(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // A current directory that has gone is no place to guess from.
    return {nullptr, root ? HostError::failed : HostError::noCurrentDirectory};
  }
  return {std::make_unique<PathDirectory>(std::move(path))};
}

Host::Result<Host::Directory> Win32Host::openChild(Directory& parent,
                                                   const std::string& name) {
  const std::wstring& from = static_cast<PathDirectory&>(parent).path;
  std::wstring path;
  if (name == "..") {
    // Verbatim paths keep ".." as a name, so it is taken here; the root is
    // its own parent, as on DOS.
    std::size_t cut = from.find_last_of(L'\\');
    path = cut <= 2 ? from.substr(0, 3) : from.substr(0, cut);
  } else {
    std::optional<std::wstring> child = wide(name);
    if (!child) return {nullptr, HostError::missing};
    path = joined(from, *child);
  }
  DWORD attributes = ::GetFileAttributesW(verbatim(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return {nullptr, errorOf(::GetLastError())};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return {nullptr, HostError::missing};
  return {std::make_unique<PathDirectory>(std::move(path))};
}

Host::Listing Win32Host::list(Directory& directory) {
  std::wstring pattern =
      verbatim(joined(static_cast<PathDirectory&>(directory).path, L"*"));
  WIN32_FIND_DATAW found{};
  // The basic level leaves out the generated short names, which are not
  // the names the rules choose from.
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
  Listing listing;
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) listing.error = errorOf(error);
    return listing;
  }
  std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> closer(search, ::FindClose);
  do {
    std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::optional<std::string> spelled = narrow(name);
    if (!spelled) continue;
    DWORD attributes = found.dwFileAttributes;
    EntryKind kind = EntryKind::regular;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      kind = EntryKind::directory;
    } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
      kind = EntryKind::other;
    }
    bool hidden =
        (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    listing.entries.push_back({std::move(*spelled), kind, hidden});
  } while (::FindNextFileW(search, &found));
  // A listing cut short is no listing.
  DWORD error = ::GetLastError();
  if (error != ERROR_NO_MORE_FILES) listing = {{}, errorOf(error)};
  return listing;
}

Host::Result<ByteSource> Win32Host::openFile(Directory& directory,
                                             const std::string& name) {
  if (isDeviceName(name)) return {nullptr, HostError::notRegular};
  std::optional<std::wstring> file = wide(name);
  if (!file) return {nullptr, HostError::missing};
  return openRegularFile(
      verbatim(joined(static_cast<PathDirectory&>(directory).path, *file)));
}

std::string Win32Host::hostPath(char drive, bool root,
                                const std::vector<std::string>& names) {
  std::string path;
  if (root) {
    path = {drive, ':', '\\'};
  } else if (drive != working().drive) {
    path = {drive, ':'};
  }
  for (const std::string& name : names) {
    if (!path.empty() && path.back() != '\\' && path.back() != ':')
      path += '\\';
    path += name;
  }
  return path;
}

std::unique_ptr<ByteSource> Win32Host::openHostPath(
    const std::string& hostPath) {
  std::size_t slash = hostPath.find_last_of("\\/:");
  std::string_view last = std::string_view(hostPath).substr(
      slash == std::string::npos ? 0 : slash + 1);
  if (last.empty() || isDeviceName(last)) return nullptr;
  std::optional<std::wstring> path = wide(hostPath);
  if (!path) return nullptr;
  return std::move(openRegularFile(*path).value);
}

std::unique_ptr<ByteSink> Win32Host::createFile(const std::string& name) {
  std::optional<std::wstring> path = wide(name);
  if (!path || path->empty() || isDeviceName(name)) return nullptr;
  // Allocated first: nothing needs memory once a file is made or emptied.
  auto output = std::make_unique<Win32Output>();
  output->target = *path;
  // Windows refuses to replace a read-only file; checked here as well, for
  // hosts (Wine run by root) that would let it through.
  const DWORD attributes = ::GetFileAttributesW(path->c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
    return nullptr;
  std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> existing(nullptr, ::CloseHandle);
  if (exists) {
    // Opened for writing and deleting, as the replace will need: fails now
    // rather than after the writing where the user may not write it or a
    // program holds it open without letting it be deleted.
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (!untilNotBusy([&] {
          handle = ::CreateFileW(
              path->c_str(), GENERIC_WRITE | DELETE,
              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
          return handle != INVALID_HANDLE_VALUE;
        }))
      return nullptr;
    existing.reset(handle);
    if (::GetFileType(handle) != FILE_TYPE_DISK) return nullptr;
    // Where its links lead, which stay links.
    DWORD size = ::GetFinalPathNameByHandleW(handle, nullptr, 0, 0);
    std::wstring final(size, L'\0');
    DWORD length =
        size == 0 ? 0
                  : ::GetFinalPathNameByHandleW(handle, final.data(), size, 0);
    if (length > 0 && length < size) {
      final.resize(length);
      output->target = std::move(final);
    }
    constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if ((attributes & kKept) != 0) output->attributes = attributes & kKept;
  }
  const std::size_t cut = output->target.find_last_of(L"\\/");
  const std::wstring directory =
      cut == std::wstring::npos ? L"" : output->target.substr(0, cut + 1);
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0;
       attempt < kScratchAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
    std::string scratch =
        scratchNameFor(::GetCurrentProcessId(), nextScratchSalt());
    output->scratch = directory + std::wstring(scratch.begin(), scratch.end());
    output->handle = ::CreateFileW(
        output->scratch.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
        nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    error = output->handle == INVALID_HANDLE_VALUE ? ::GetLastError()
                                                   : ERROR_SUCCESS;
    if (error == ERROR_ALREADY_EXISTS) error = ERROR_FILE_EXISTS;
  }
  if (error == ERROR_SUCCESS) {
    if (output->markForDeletion(true)) return output;
    ::CloseHandle(std::exchange(output->handle, INVALID_HANDLE_VALUE));
    (void)::DeleteFileW(output->scratch.c_str());
    return nullptr;
  }
  // A directory that takes no new file: the file itself, if there is one.
  if (error != ERROR_ACCESS_DENIED || !existing ||
      ::SetFilePointer(existing.get(), 0, nullptr, FILE_BEGIN) != 0 ||
      !::SetEndOfFile(existing.get()))
    return nullptr;
  output->handle = existing.release();
  output->scratch.clear();
  return output;
}

// A failed write here is only a failed write; Ctrl-C, Ctrl-Break and a
// closed console all end the run.
void prepareProcess() { (void)::SetConsoleCtrlHandler(endOnInterrupt, TRUE); }

ByteSink& standardOutput() {
  // Not allocated: it must work when no memory is left at all.
  static StandardOutput output(::GetStdHandle(STD_OUTPUT_HANDLE));
  return output;
}

std::string_view nativeLineEnd() { return "\r\n"; }

Host& nativeHost() {
  static Win32Host host;
  return host;
}

}  // namespace bruntel
