#pragma once

// What every host answers alike, whatever its machine: a tree of files
// below the working directory and the DOS paths that open them, for the
// host tables of the POSIX and the Windows build to share.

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
inline constexpr const char* kHostDirectories[] = {"help/subdir.hlp"};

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

}  // namespace bruntel::test
