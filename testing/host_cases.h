#pragma once

// What every host answers alike, whatever its machine: a tree of files
// below the working directory, the DOS paths that open them and the ones
// that fail and why, for the host tables of the POSIX and the Windows
// build to share.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dos/path_route.h"
#include "host/dos_files.h"
#include "testing/faulty_host.h"
#include "testing/memory_stream.h"

namespace bruntel::test {

struct HostFile {
  const char* path;  // below the working directory, "/"-separated
  const char* contents;
};

inline constexpr HostFile kHostFiles[] = {
    {"help/topics.hlp", "topics"},
    {"help/readme", "readme"},
    {"help/averyverylongname.txt", "long"},
    {"help/chapter10.hlp", "ten"},
    {"help/chapter11.hlp", "eleven"},
    {"user.guide.chapter1.hlp", "dotted long name"},
    {"a.b.longname.txt", "two dots"},
    {"Mixed/Deep/file.hlp", "deep"},
};
inline constexpr const char* kHostDirectories[] = {"help/subdir.hlp", "locked"};

struct OpenCase {
  const char* path;      // below the working directory, as the file list has it
  const char* contents;  // the first line of what opens, or "<none>"
};

inline constexpr OpenCase kOpenCases[] = {
    {"HELP\\TOPICS.HLP", "topics"},
    {"help/topics.hlp", "topics"},
    {"HELP\\README.", "readme"},
    {"HELP\\README", "readme"},
    {"HELP\\AVERYVER.TXT", "long"},
    {"HELP\\CHAPTER1.HLP", "<none>"},  // two names with this cut
    {"HELP\\CHAPTER10.HLP", "ten"},    // its own name still opens it
    {"USER.GUI.HLP", "dotted long name"},
    {"A.B.LONG.TXT", "two dots"},
    {"MIXED\\DEEP\\FILE.HLP", "deep"},
    {"HELP\\..\\MIXED\\.\\DEEP\\FILE.HLP", "deep"},
    {"HELP\\SUBDIR.HLP", "<none>"},
    {"HELP\\MISSING.HLP", "<none>"},
    {"HELP\\", "<none>"},
    {"NOWHERE\\TOPICS.HLP", "<none>"},
};

// A call the fault wrapper makes fail, where the row needs one.
struct Fault {
  FaultyHost::Call call;
  HostError error;
  const char* where;
};

struct FailureCase {
  // Below the working directory, as the file list has it; a path with a
  // colon is taken as written, "@:" standing for a drive the host lacks.
  const char* path;
  OpenFailure failure;
  const char* component;
  const char* candidates = "";  // host names, ", "-joined
  const Fault* fault = nullptr;
};

inline constexpr Fault kLockedListing{FaultyHost::Call::list, HostError::denied,
                                      "locked"};
inline constexpr Fault kDeniedFile{FaultyHost::Call::openFile,
                                   HostError::denied, "help/topics.hlp"};
inline constexpr Fault kDeniedDirectory{FaultyHost::Call::openChild,
                                        HostError::denied, "help"};
inline constexpr Fault kGoneWorkingDirectory{FaultyHost::Call::openStart,
                                             HostError::noCurrentDirectory, ""};

inline const FailureCase kFailureCases[] = {
    {"@:\\X.TXT", OpenFailure::otherDrive, ""},
    {"C:HELP\\TOPICS.HLP", OpenFailure::noCurrentDirectory, "", "",
     &kGoneWorkingDirectory},
    {"NOWHERE\\TOPICS.HLP", OpenFailure::noSuchDirectory, "NOWHERE"},
    {"HELP\\TOPICS.HLP\\X.HLP", OpenFailure::noSuchDirectory, "TOPICS.HLP"},
    {"LOCKED\\MISSING.HLP", OpenFailure::unlistable, "MISSING.HLP", "",
     &kLockedListing},
    {"LOCKED\\NOPE\\X.HLP", OpenFailure::unlistable, "NOPE", "",
     &kLockedListing},
    {"HELP\\MISSING.HLP", OpenFailure::noSuchFile, "MISSING.HLP"},
    {"HELP\\AVERYVEX.TXT", OpenFailure::cutFoundNothing, "AVERYVEX.TXT"},
    {"HELP\\CHAPTER1.HLP", OpenFailure::cutAmbiguous, "CHAPTER1.HLP",
     "chapter10.hlp, chapter11.hlp"},
    {"HELP\\SUBDIR.HLP", OpenFailure::notRegularFile, "SUBDIR.HLP"},
    {"HELP\\", OpenFailure::notRegularFile, ""},
    {"HELP\\TOPICS.HLP", OpenFailure::refused, "topics.hlp", "", &kDeniedFile},
    {"HELP\\TOPICS.HLP", OpenFailure::refused, "HELP", "", &kDeniedDirectory},
};

// The first line of what `dosPath` opens, or "<none>".
inline std::string opened(DosFiles& files, const std::string& dosPath) {
  return contentsOf(files.openDosPath(dosPath).source);
}

// What a directory search for `dosPattern` finds.
inline DosFiles::Found search(DosFiles& files, const std::string& dosPattern) {
  return files.findFiles(routeOf(dosPattern, files.currentDrive()));
}

// The host names of a resolution's candidates, ", "-joined.
inline std::string candidatesOf(const Resolution& resolution) {
  std::string joined;
  for (const std::string& name : resolution.candidates)
    joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// Opens `row`'s path on `host`, behind the fault the row needs, and checks
// the failure. `below` names a path below the working directory as the
// file list has it; `otherDrive` is a drive the host lacks, `currentDrive`
// the one "C:" in a row stands for.
inline void expectFailure(Host& host, const FailureCase& row,
                          const std::function<std::string(const char*)>& below,
                          char otherDrive, char currentDrive) {
  SCOPED_TRACE(row.path);
  FaultyHost faulty(host);
  if (row.fault != nullptr)
    faulty.fail(row.fault->call, row.fault->error, row.fault->where);
  DosFiles files(faulty);
  std::string path = row.path;
  if (path.find(':') == std::string::npos) {
    path = below(row.path);
  } else if (path[0] == '@') {
    path[0] = otherDrive;
  } else if (path[0] == 'C') {
    path[0] = currentDrive;
  }
  DosFiles::Opened opened = files.openDosPath(path);
  EXPECT_EQ(opened.source, nullptr);
  EXPECT_EQ(opened.failure.failure, row.failure);
  EXPECT_EQ(opened.failure.component, row.component);
  EXPECT_EQ(candidatesOf(opened.failure), row.candidates);
}

}  // namespace bruntel::test
