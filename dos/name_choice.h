#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bruntel {

// What a directory entry is, with symbolic links followed; `brokenLink` is
// a symbolic link that leads to no entry (its target missing, or a loop).
enum class EntryKind : std::uint8_t { regular, directory, other, brokenLink };

struct DirectoryEntry {
  std::string name;  // as the host spells it
  EntryKind kind = EntryKind::other;
  bool hidden = false;  // kept out of directory searches by the host
};

// The entries of one host directory in byte order of their names, and the
// indexes the choosers below need, built the first time they are asked for
// (a directory of sources named through a wildcard never needs them).
class DirectoryListing {
 public:
  explicit DirectoryListing(std::vector<DirectoryEntry> entries);
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;
  ~DirectoryListing();

  const std::vector<DirectoryEntry>& entries() const { return sorted; }

  // The entry spelled exactly `name`, or null.
  const DirectoryEntry* exact(std::string_view name) const;
  // Entries whose names equal `name` with ASCII case ignored.
  const std::vector<std::uint32_t>& sameIgnoringCase(std::string_view name);
  // Entries whose 8.3 cut (see cutTo83) equals `cut`.
  const std::vector<std::uint32_t>& withCut(std::string_view cut);

 private:
  using Index = std::unordered_map<std::string, std::vector<std::uint32_t>>;

  std::vector<DirectoryEntry> sorted;
  std::unique_ptr<Index> byUpperName;
  std::unique_ptr<Index> byCut;
};

// `wrongKind`: no entry of the kind asked for, but one of another kind by
// that name (a directory where a file was asked for, a FIFO, a device).
enum class ChoiceResult { found, none, ambiguous, wrongKind };

struct Choice {
  ChoiceResult result = ChoiceResult::none;
  // The entry chosen, or with wrongKind the entry of the other kind.
  const DirectoryEntry* entry = nullptr;
  // Decided by the 8.3 cut: found by it, or several share it.
  bool byCut = false;
  // When ambiguous, the entries it could not choose among, in byte order.
  std::vector<const DirectoryEntry*> candidates;
};

// The directory that the DOS component `name` names among `listing`'s
// directories: the one spelled exactly so, else the one equal to it with
// ASCII case ignored; two such and none exact is ambiguous. When none is a
// directory, an entry of another kind by that name is wrongKind.
Choice chooseDirectory(DirectoryListing& listing, std::string_view name);

// The regular file that the final DOS component `name` names, trying in
// turn: exactly and then ignoring case, as for directories; the same
// without one trailing dot ("README." names README, "README.." names
// README.), as DOS ignores it; and last the one entry whose 8.3 cut is
// `name` (without that dot), since the file list cuts long names. The
// first step that finds anything decides; more than one is ambiguous.
// When nothing is found, an entry of another kind named so exactly or
// ignoring case is wrongKind. Given a found name's DOS form (see
// dosFormsOf), merged, it chooses that same entry.
Choice chooseFile(DirectoryListing& listing, std::string_view name);

// A found host name as a DOS path holds it: views into that name.
struct DosName {
  std::string_view name;       // the part before its last dot
  std::string_view extension;  // from its last dot on; "." or empty if none
  // False for a name no DOS path can hold: a separator in it would split
  // it into two components, so no path reopens it.
  bool reopens = true;
};

// The DOS forms of `found`, the names of one directory search, in the same
// order: what the file list merges after the directory, and the inverse of
// chooseFile. A name is split at its last dot, as every DOS rule splits,
// and its extension keeps that dot, so that merging gives the name back
// whole. A name without a dot is given the lone dot of a DOS name without
// extension ("README."), which chooseFile drops again; not where the
// dotted name is found too (ASCII case ignored), which that form would
// choose instead. A name holding a separator gets its form all the same,
// for the messages, marked as one that reopens nothing.
std::vector<DosName> dosFormsOf(const std::vector<std::string>& found);

// Whether a final DOS component may be the file list's cut of a longer
// name: its part before the last dot has the 8 characters a name is cut to.
bool mayBeCut(std::string_view name);

// The file list's cut of a host name: the part before its last dot cut to
// 8 characters, the part after it to 3, ASCII upper-cased. The part before
// the dot may hold dots or begin with one (".averyverylong.hlp" gives
// ".AVERYVE.HLP").
std::string cutTo83(std::string_view name);

// The name of a file the tool writes beside its output before putting it
// in place: ".bruntel-", the process's number and `salt` in eight hex
// digits each, so that runs side by side each have their own, and the
// same length whatever the numbers. With a dot first and no other, its
// 8.3 cut has no name, so no file specification reaches it by name, and
// no directory search finds one.
std::string scratchNameFor(std::uint32_t process, std::uint32_t salt);
bool isScratchName(std::string_view name);
// A salt for a scratch name from a reading of the host's clock and the
// number of the call, which tells apart two calls in one tick: another
// run in the same directory, on this machine or another sharing the file
// system, is unlikely to draw it at once. A clash is only tried again
// with a new salt, up to kScratchAttempts names in all.
std::uint32_t scratchSalt(std::uint64_t clock, std::uint32_t call);
inline constexpr int kScratchAttempts = 64;

// The names a directory search for `pattern` finds in `listing`: regular
// files that are not hidden and match it by the DOS rules, in byte order,
// spelled as the host spells them, but for the tool's own scratch files,
// which another run may be writing. A name holding a backslash is found
// too, though no DOS path can name it (see dosFormsOf): the search must
// not hide a file from the run.
std::vector<std::string> searchDirectory(const DirectoryListing& listing,
                                         std::string_view pattern);

}  // namespace bruntel
