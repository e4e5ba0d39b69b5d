// The Windows host in a scratch directory on the machine (under Wine in
// the test command), and the splitting of the system's full paths.
#include "host/win32_host.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dos/dos_path.h"
#include "dos/path_route.h"
#include "host/dos_files.h"
#include "testing/host_cases.h"
#include "testing/memory_stream.h"

namespace bruntel {
namespace {

namespace fs = std::filesystem;
using test::contentsOf;

using test::opened;
using test::search;

// A fresh directory under the system's temporary directory, the working
// directory while it lives, removed with everything in it afterwards.
class Scratch {
 public:
  Scratch() : Scratch(fs::temp_directory_path()) {}
  explicit Scratch(const fs::path& parent) {
    // Process id and running count together make the name unique, so that test processes running
    // side by side, or two of these objects alive in one test, do not share a directory.
    static int made = 0;
    root = parent / ("bruntel-test-" + std::to_string(::GetCurrentProcessId()) +
                     "-" + std::to_string(++made));
    fs::create_directories(root);
    // The old working directory has to be read before it is changed. Objects nested in one scope
    // are destroyed in reverse order, so each puts back the directory it found.
    previous = fs::current_path();
    fs::current_path(root);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    std::error_code ignored;
    // Windows does not remove a directory that is a process's current one, so the working
    // directory moves away first.
    fs::current_path(previous, ignored);
    // DeleteFile refuses a read-only file, so the attributes set by `file` are cleared before the
    // tree is removed.
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(root, ignored);
  }

  // Writes `contents` byte for byte, creating the parent directories and replacing an earlier
  // file. The attributes come last: the stream is a temporary, closed by the end of its statement,
  // and a file already read-only could not be opened for writing.
  fs::path file(const fs::path& relative, const std::string& contents,
                DWORD attributes = 0) const {
    fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    if (attributes != 0) ::SetFileAttributesW(path.c_str(), attributes);
    return path;
  }
  void directory(const fs::path& relative) const {
    fs::create_directories(root / relative);
  }
  // A missing file reads as an empty string, so only a comparison with non-empty text shows that
  // the file is there.
  std::string read(const fs::path& relative) const {
    std::ifstream in(root / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool exists(const fs::path& relative) const {
    return fs::exists(root / relative);
  }
  // The directory in DOS form, as the host reports it: no drive, no
  // leading separator.
  std::string dosDirectory() const { return root.string().substr(3); }
  // `relative` below the directory as the file list names it.
  std::string dosPath(const std::string& relative) const {
    // Only the scratch directory is upper-cased; `relative` is kept as given. With the root
    // C:\Temp\bruntel-test-7-1, "HELP\A.HLP" gives "C:\TEMP\BRUNTEL-TEST-7-1\HELP\A.HLP".
    return root.string().substr(0, 2) + "\\" + upperCased(dosDirectory()) +
           "\\" + relative;
  }
  // Clearing bit 0x20 turns a lower-case ASCII letter into upper case: 'c' (0x63) becomes 'C'
  // (0x43).
  char drive() const { return static_cast<char>(root.string()[0] & ~0x20); }

 private:
  fs::path root;
  fs::path previous;
};

// A drive letter the machine does not have.
char missingDrive() {
  DWORD drives = ::GetLogicalDrives();
  // Bit 0 of the mask stands for A, so Q is bit 16. Z is left out because Wine maps it. When all
  // of Q to Y are taken the result is 0, which callers must check before building a path from it.
  for (char letter = 'Q'; letter <= 'Y'; ++letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return letter;
  }
  return 0;
}

TEST(Win32HostTest, SplitsFullPathsIntoDriveAndDosDirectory) {
  struct Row {
    const char* fullPath;
    char drive;  // 0: no drive letter
    const char* directory;
  };
  // The drive letter comes back in upper case while the directory keeps its case, and a trailing
  // separator is dropped. The letter counts only at the very start, so "\\?\C:\help" gives
  // nothing.
  const Row rows[] = {
      {"Z:\\home\\ann\\help", 'Z', "home\\ann\\help"},
      {"c:\\", 'C', ""},
      {"C:\\Help\\Deep\\", 'C', "Help\\Deep"},
      {"D:\\averyverylongdirectoryname\\x", 'D',
       "averyverylongdirectoryname\\x"},
      {"\\\\server\\share\\help", 0, ""},
      {"\\\\?\\C:\\help", 0, ""},
      {"help", 0, ""},
      {"", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fullPath);
    std::optional<DriveDirectory> split = splitFullPath(row.fullPath);
    ASSERT_EQ(split.has_value(), row.drive != 0);
    // A row without a drive has passed by now, and dereferencing the empty optional would be
    // undefined.
    if (!split) continue;
    EXPECT_EQ(split->drive, row.drive);
    EXPECT_EQ(split->directory, row.directory);
  }
}

TEST(Win32HostTest, TheManifestMakesTheCodePageUtf8) {
  // This asks about the test's own process, so the test executable needs the manifest too. The
  // accented names in the next test depend on it, being spelled as UTF-8 bytes.
  EXPECT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8));
}

TEST(Win32HostTest, OpensDosPathsByTheDosRules) {
  Scratch dir;
  for (const test::HostFile& file : test::kHostFiles)
    dir.file(file.path, file.contents);
  for (const char* directory : test::kHostDirectories) dir.directory(directory);
  dir.file("help/secret.hlp", "secret", FILE_ATTRIBUTE_HIDDEN);
  // The wide literal puts the name on disk whatever the code page is. The rows below then ask for
  // it in UTF-8: C3 A9 is the same letter and opens, while C3 89 is its capital and must not,
  // although Windows file systems usually ignore that difference.
  dir.file(L"caf\u00e9.hlp", "accented");
  // Beyond the cases every host shares.
  const test::OpenCase rows[] = {
      {"HELP\\SECRET.HLP", "secret"},  // hidden from searches only
      {"..\\"
       "..\\MIXED\\DEEP\\FILE.HLP",
       "<none>"},
      {"CAF\xC3\xA9.HLP", "accented"},  // upper-casing leaves bytes 128-255
      {"CAF\xC3\x89.HLP", "<none>"},
  };
  // The host asks for the working directory once and keeps the answer, so the scratch directory
  // must be in place before the host is first used.
  Win32Host host;
  DosFiles files(host);
  for (std::span<const test::OpenCase> table :
       {std::span<const test::OpenCase>(test::kOpenCases),
        std::span<const test::OpenCase>(rows)}) {
    for (const test::OpenCase& row : table) {
      SCOPED_TRACE(row.path);
      EXPECT_EQ(opened(files, dir.dosPath(row.path)), row.contents);
    }
  }
  // Relative to the working directory, as the file list may leave them.
  EXPECT_EQ(opened(files, "HELP\\TOPICS.HLP"), "topics");
}

TEST(Win32HostTest, SaysWhyAPathOpensNothing) {
  Scratch dir;
  for (const test::HostFile& file : test::kHostFiles)
    dir.file(file.path, file.contents);
  for (const char* directory : test::kHostDirectories) dir.directory(directory);
  const char missing = missingDrive();
  ASSERT_NE(missing, 0);
  Win32Host host;
  for (const test::FailureCase& row : test::kFailureCases) {
    test::expectFailure(
        host, row, [&](const char* path) { return dir.dosPath(path); }, missing,
        dir.drive());
  }
}

TEST(Win32HostTest, DevicesAreNeverOpened) {
  Scratch dir;
  // The help directory has to exist, so that HELP\COM1.HLP fails for its name and not for a
  // missing directory.
  dir.file("help/topics.hlp", "topics");
  Win32Host host;
  DosFiles files(host);
  // Windows has traditionally reserved device names in every directory and with an extension as
  // well, hence nul.txt and HELP\LPT1. Each name is tried as a full path, as a relative one and as
  // a host path.
  for (const char* name : {"CON", "NUL", "nul.txt", "HELP\\COM1.HLP",
                           "HELP\\LPT1", "AUX.HLP", "PRN"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(opened(files, dir.dosPath(name)), "<none>");
    EXPECT_EQ(opened(files, name), "<none>");
    EXPECT_EQ(host.openHostPath(name), nullptr);
  }
}

TEST(Win32HostTest, FindsVisibleRegularFilesInByteOrder) {
  Scratch dir;
  dir.file("src/b.hlp", "b");
  dir.file("src/A.HLP", "a");
  dir.file("src/C.hlp", "c");
  dir.file("src/averyverylongname.hlp", "long");
  dir.file("src/hidden.hlp", "hidden", FILE_ATTRIBUTE_HIDDEN);
  dir.file("src/system.hlp", "system", FILE_ATTRIBUTE_SYSTEM);
  dir.file("src/locked.hlp", "read-only", FILE_ATTRIBUTE_READONLY);
  dir.file("src/notes.txt", "notes");
  dir.file("src/README", "readme");
  // The name fits *.HLP and ?.HLP, but a directory is not a regular file and must stay out of the
  // results.
  dir.directory("src/x.hlp");
  struct Row {
    const char* pattern;
    std::vector<std::string> names;
  };
  // Byte order puts upper case first: 'A' (0x41) and 'C' (0x43) come before 'a' (0x61), so C.hlp
  // precedes averyverylongname.hlp. A bare * matches only names without an extension, here README
  // alone. Hidden and system files are left out, while the read-only one is listed.
  const Row rows[] = {
      {"SRC\\*.HLP",
       {"A.HLP", "C.hlp", "averyverylongname.hlp", "b.hlp", "locked.hlp"}},
      {"SRC\\*", {"README"}},
      {"SRC\\?.HLP", {"A.HLP", "C.hlp", "b.hlp"}},
      {"SRC\\AVERYVER*.HLP", {"averyverylongname.hlp"}},
      // The system's short names are not the file list's cut.
      {"SRC\\AVERYV~1.*", {}},
      {"SRC\\Q*.*", {}},
      {"NOPE\\*.*", {}},
  };
  Win32Host host;
  DosFiles files(host);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    DosFiles::Found found = search(files, dir.dosPath(row.pattern));
    // Matching nothing is not a failure, not even when the directory itself is missing, as in the
    // NOPE row.
    EXPECT_FALSE(found.failure.failed());
    EXPECT_EQ(found.names, row.names);
  }
}

TEST(Win32HostTest, DrivesAreTheMachinesOwn) {
  Scratch dir;
  dir.file("topics.hlp", "topics");
  Win32Host host;
  DosFiles files(host);
  EXPECT_EQ(host.currentDrive(), dir.drive());
  EXPECT_EQ(host.currentDirectory(dir.drive()), dir.dosDirectory());
  // Without a separator after the colon the name is relative to that drive's current directory,
  // which is the scratch directory here.
  EXPECT_EQ(opened(files, std::string{dir.drive(), ':'} + "TOPICS.HLP"),
            "topics");

  char missing = missingDrive();
  ASSERT_NE(missing, 0);
  // The system answers a full path even for a drive that is not there.
  EXPECT_EQ(host.currentDirectory(missing), std::nullopt);
  std::string root{missing, ':', '\\'};
  EXPECT_EQ(files.openDosPath(root + "X.TXT").failure.failure,
            OpenFailure::otherDrive);
  // A search reports the absent drive through `nothingFound`, beside an empty list of names.
  DosFiles::Found found = search(files, root + "*.HLP");
  EXPECT_TRUE(found.names.empty());
  EXPECT_EQ(found.nothingFound.failure, OpenFailure::otherDrive);
}

TEST(Win32HostTest, AnotherDriveIsReachedFromItsOwnCurrentDirectory) {
  // Wine's drive Z: is the host root; elsewhere any second fixed drive.
  std::string other;
  DWORD drives = ::GetLogicalDrives();
  // Runs from Z down to D and stops at the first fixed drive. C is not considered.
  for (char letter = 'Z'; letter > 'C' && other.empty(); --letter) {
    std::string root{letter, ':', '\\'};
    if ((drives & (1u << (letter - 'A'))) != 0 &&
        ::GetDriveTypeA(root.c_str()) == DRIVE_FIXED)
      other = root;
  }
  if (other.empty()) GTEST_SKIP() << "no second drive";
  Scratch away(fs::path(other) / "tmp");
  away.file("Away.hlp", "away");
  std::string drive = other.substr(0, 2);
  // Made after `away`, this moves the working directory back under the temporary directory, so the
  // other drive has to be reached by its letter.
  Scratch dir;
  Win32Host host;
  DosFiles files(host);
  // Never visited, the drive's current directory is its root.
  std::optional<std::string> current = host.currentDirectory(other[0]);
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(*current, "");
  // No separator follows the colon, so the path is drive-relative, such as
  // "Z:TMP\BRUNTEL-TEST-7-1\". It leads to `away` only because that drive's current directory is
  // its root, as just checked.
  std::string below = drive + upperCased(away.dosDirectory()) + "\\";
  EXPECT_EQ(opened(files, below + "AWAY.HLP"), "away");
  EXPECT_EQ(search(files, below + "*.HLP").names,
            std::vector<std::string>{"Away.hlp"});
}

// The names in the working directory, with their attributes.
std::vector<std::pair<std::string, DWORD>> entriesHere() {
  std::vector<std::pair<std::string, DWORD>> entries;
  for (const auto& entry : fs::directory_iterator(fs::current_path()))
    entries.emplace_back(entry.path().filename().string(),
                         ::GetFileAttributesW(entry.path().c_str()));
  return entries;
}

TEST(Win32HostTest, AnOutputFileTakesItsPlaceInOneStep) {
  for (bool earlier : {true, false}) {
    for (bool closed : {true, false}) {
      SCOPED_TRACE(std::string(earlier ? "earlier INDEX.TXT" : "none") +
                   (closed ? ", closed" : ", dropped"));
      Scratch dir;
      // The earlier file's attributes stay with the name.
      if (earlier) dir.file("INDEX.TXT", "earlier\r\n", FILE_ATTRIBUTE_HIDDEN);
      Win32Host host;
      {
        std::unique_ptr<ByteSink> sink = host.createFile("INDEX.TXT");
        ASSERT_NE(sink, nullptr);
        EXPECT_TRUE(sink->write("new\r\n", 5));
        // Meanwhile the earlier file is whole, the new one hidden beside
        // it, and no search of the tool's finds it.
        EXPECT_EQ(dir.exists("INDEX.TXT"), earlier);
        if (earlier) {
          EXPECT_EQ(dir.read("INDEX.TXT"), "earlier\r\n");
        }
        std::size_t hidden = 0;
        for (const auto& [name, attributes] : entriesHere())
          hidden +=
              name != "INDEX.TXT" && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        EXPECT_EQ(hidden, 1u);
        // The earlier one is hidden itself here.
        DosFiles files(host);
        EXPECT_TRUE(search(files, "*.*").names.empty());
        if (closed) {
          EXPECT_TRUE(sink->close());
        }
      }
      std::vector<std::pair<std::string, DWORD>> left = entriesHere();
      if (!closed && !earlier) {
        EXPECT_TRUE(left.empty());
        continue;
      }
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].first, "INDEX.TXT");
      EXPECT_EQ(dir.read("INDEX.TXT"), closed ? "new\r\n" : "earlier\r\n");
      EXPECT_EQ((left[0].second & FILE_ATTRIBUTE_HIDDEN) != 0, earlier);
    }
  }
}

TEST(Win32HostTest, AnOutputFileHeldOpenWithoutDeletingIsNotReplaced) {
  Scratch dir;
  dir.file("INDEX.TXT", "earlier\r\n");
  Win32Host host;
  // As a viewer holds it, sharing reading and writing but not deleting.
  auto holdOpen = [] {
    return ::CreateFileW(L"INDEX.TXT", GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE viewer = holdOpen();
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(host.createFile("INDEX.TXT"), nullptr);
  ::CloseHandle(viewer);
  // Opened once the writing has begun, it makes the replace fail at the
  // close instead, which removes the new file.
  std::unique_ptr<ByteSink> sink = host.createFile("INDEX.TXT");
  ASSERT_NE(sink, nullptr);
  EXPECT_TRUE(sink->write("new\r\n", 5));
  viewer = holdOpen();
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(sink->close());
  sink.reset();
  ::CloseHandle(viewer);
  EXPECT_EQ(dir.read("INDEX.TXT"), "earlier\r\n");
  EXPECT_EQ(entriesHere().size(), 1u);
  // Held for a moment only, as another run checking the same file holds
  // it, it is waited for, before and after the writing.
  for (bool beforeTheWriting : {true, false}) {
    SCOPED_TRACE(beforeTheWriting ? "before" : "after");
    std::unique_ptr<ByteSink> later;
    if (!beforeTheWriting) later = host.createFile("INDEX.TXT");
    viewer = holdOpen();
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    std::thread release([viewer] {
      ::Sleep(200);
      ::CloseHandle(viewer);
    });
    if (beforeTheWriting) later = host.createFile("INDEX.TXT");
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->write("new\r\n", 5));
    EXPECT_TRUE(later->close());
    release.join();
    EXPECT_EQ(dir.read("INDEX.TXT"), "new\r\n");
    dir.file("INDEX.TXT", "earlier\r\n");
  }
}

TEST(Win32HostTest, ReadOnlyOutputOrADirectoryIsNotCreatedOver) {
  Scratch dir;
  dir.file("INDEX.TXT", "earlier\r\n", FILE_ATTRIBUTE_READONLY);
  dir.directory("index.dir");
  Win32Host host;
  EXPECT_EQ(host.createFile("INDEX.TXT"), nullptr);
  // The refusal must also leave the earlier contents untouched, not merely return null.
  EXPECT_EQ(dir.read("INDEX.TXT"), "earlier\r\n");
  EXPECT_EQ(host.createFile("index.dir"), nullptr);
  // Windows itself lets NUL be opened for writing and discards the bytes, so the host has to
  // refuse it for the index not to vanish unnoticed.
  EXPECT_EQ(host.createFile("NUL"), nullptr);
}

TEST(Win32HostTest, OpensHostPathsOnlyWhenTheyAreRegularFiles) {
  Scratch dir;
  dir.file("help/topics.hlp", "topics");
  Win32Host host;
  // Both separators are accepted here, and relative as well as full paths.
  EXPECT_EQ(contentsOf(host.openHostPath("help/topics.hlp")), "topics");
  EXPECT_EQ(contentsOf(host.openHostPath("help\\topics.hlp")), "topics");
  EXPECT_EQ(contentsOf(host.openHostPath(dir.dosPath("HELP\\TOPICS.HLP"))),
            "topics");
  EXPECT_EQ(host.openHostPath("help"), nullptr);
  EXPECT_EQ(host.openHostPath("help\\missing.hlp"), nullptr);
  EXPECT_EQ(host.openHostPath(""), nullptr);
  EXPECT_EQ(host.openHostPath("\\\\.\\pipe\\bruntel-none"), nullptr);
}

}  // namespace
}  // namespace bruntel
