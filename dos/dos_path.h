#pragma once

#include <string>
#include <string_view>

namespace bruntel {

// A DOS file specification taken apart the way the DOS run-time did it.
// Parts are cut to the DOS limits, never refused; a part is present when it
// is not empty.
struct DosPathParts {
  static constexpr std::size_t kConsidered = 80;
  static constexpr std::size_t kDrive = 2;
  static constexpr std::size_t kDirectory = 65;
  static constexpr std::size_t kName = 8;
  static constexpr std::size_t kExtension = 4;  // with its dot

  std::string drive;      // "C:" (any character and a colon)
  std::string directory;  // up to and including the last separator
  std::string name;
  std::string extension;   // ".TXT"
  bool wildcards = false;  // "*" or "?" in the name or extension
};

// Leading spaces are skipped and 80 characters considered; a colon counts
// as a drive only as the second character; the last dot of the final
// component starts the extension; a final "." or ".." is a directory.
DosPathParts splitDosPath(std::string_view spec);

// Drive letter and colon, the directory with a backslash added unless it
// ends in a separator, the name, and the extension with a dot added unless
// it starts with one.
std::string mergeDosPath(std::string_view drive, std::string_view directory,
                         std::string_view name, std::string_view extension);

// Both the backslash and the slash separate path components.
constexpr bool isDosSeparator(char c) { return c == '\\' || c == '/'; }

// Whether `path` begins with a drive: any character, then a colon.
constexpr bool hasDosDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':';
}

// A name split at its last dot, as every DOS rule splits it: the dot stays
// with the extension ("a.b.hlp" gives "a.b" and ".hlp"); without a dot the
// extension is empty. Views into `name`.
struct NameAndExtension {
  std::string_view name;
  std::string_view extension;
};
constexpr NameAndExtension splitAtLastDot(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

// Upper-cases the letters a to z only.
std::string upperCased(std::string_view text);

}  // namespace bruntel
