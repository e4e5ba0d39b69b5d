/*
 * Decides which entry of a host directory a DOS name means, and which DOS names the found entries
 * get. A listing is sorted once, and its two indexes, by upper-cased name and by 8.3 cut, are
 * built on first use and hold positions in that sorted order, so the entries must not move
 * afterwards. The choosing functions try strict matches before loose ones and stop at the first
 * step that finds anything, even an ambiguity. A choice points into the listing, which must
 * outlive it.
 */
#include "dos/name_choice.h"

#include <algorithm>

#include "dos/dos_path.h"
#include "dos/wildcard.h"

namespace bruntel {
namespace {

// Lookups return references, so a miss needs an empty list that outlives the call.
const std::vector<std::uint32_t> kNoEntries;

constexpr std::string_view kScratchPrefix = ".bruntel-";

using Index = std::unordered_map<std::string, std::vector<std::uint32_t>>;

// Groups the positions of the entries by `key` of their names. Positions under one key ascend, so
// they keep the sorted order of the listing.
template <typename Key>
std::unique_ptr<Index> buildIndex(const std::vector<DirectoryEntry>& entries,
                                  Key key) {
  auto index = std::make_unique<Index>();
  index->reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    (*index)[key(entries[i].name)].push_back(static_cast<std::uint32_t>(i));
  return index;
}

// The one entry of `kind` among `candidates`, none, or ambiguous with
// every entry of that kind among them.
Choice oneOf(const std::vector<DirectoryEntry>& entries,
             const std::vector<std::uint32_t>& candidates, EntryKind kind) {
  Choice choice;
  for (std::uint32_t i : candidates) {
    if (entries[i].kind != kind) continue;
    if (choice.entry != nullptr) {
      choice.result = ChoiceResult::ambiguous;
      // The first match is added only once a second turns up: for matches A, B and C the list goes
      // from empty to A, B and then to A, B, C.
      if (choice.candidates.empty()) choice.candidates.push_back(choice.entry);
      choice.candidates.push_back(&entries[i]);
      continue;
    }
    choice.result = ChoiceResult::found;
    choice.entry = &entries[i];
  }
  // Cleared only after the loop, which uses a set `entry` to tell that a match was already seen.
  if (choice.result == ChoiceResult::ambiguous) choice.entry = nullptr;
  return choice;
}

Choice byName(DirectoryListing& listing, std::string_view name,
              EntryKind kind) {
  const DirectoryEntry* exact = listing.exact(name);
  // An exact spelling wins over names that differ in case. An exact entry of the wrong kind does
  // not end the search: with a directory "Foo" and a file "foo", asking for the file "Foo" finds
  // "foo".
  if (exact != nullptr && exact->kind == kind)
    return {ChoiceResult::found, exact, false, {}};
  return oneOf(listing.entries(), listing.sameIgnoringCase(name), kind);
}

// What to say when no entry of `kind` has the name: one of another kind
// may, spelled exactly so or ignoring case.
Choice noneOfKind(DirectoryListing& listing, std::string_view name) {
  const DirectoryEntry* other = listing.exact(name);
  if (other == nullptr) {
    const std::vector<std::uint32_t>& twins = listing.sameIgnoringCase(name);
    if (!twins.empty()) other = &listing.entries()[twins.front()];
  }
  if (other == nullptr) return {};
  return {ChoiceResult::wrongKind, other, false, {}};
}

}  // namespace

DirectoryListing::DirectoryListing(std::vector<DirectoryEntry> entries)
    : sorted(std::move(entries)) {
  std::sort(sorted.begin(), sorted.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) {
              return a.name < b.name;
            });
}

DirectoryListing::~DirectoryListing() = default;

const DirectoryEntry* DirectoryListing::exact(std::string_view name) const {
  auto it = std::lower_bound(
      sorted.begin(), sorted.end(), name,
      [](const DirectoryEntry& e, std::string_view n) { return e.name < n; });
  // The search gives the first name not less than `name`, which may be a different one or the end.
  return it != sorted.end() && it->name == name ? &*it : nullptr;
}

const std::vector<std::uint32_t>& DirectoryListing::sameIgnoringCase(
    std::string_view name) {
  if (!byUpperName) byUpperName = buildIndex(sorted, upperCased);
  auto it = byUpperName->find(upperCased(name));
  return it == byUpperName->end() ? kNoEntries : it->second;
}

// `cut` is looked up as given, so the caller must pass it in upper case; a name part longer than 8
// characters matches nothing.
const std::vector<std::uint32_t>& DirectoryListing::withCut(
    std::string_view cut) {
  if (!byCut) byCut = buildIndex(sorted, cutTo83);
  auto it = byCut->find(std::string(cut));
  return it == byCut->end() ? kNoEntries : it->second;
}

Choice chooseDirectory(DirectoryListing& listing, std::string_view name) {
  Choice choice = byName(listing, name, EntryKind::directory);
  if (choice.result != ChoiceResult::none) return choice;
  return noneOfKind(listing, name);
}

// Tries the name as written, then without a final dot, then against the 8.3 cuts of the entries.
// For example, "longfile.htm" finds "longfilename.html" if no entry has the shorter name itself.
Choice chooseFile(DirectoryListing& listing, std::string_view name) {
  Choice choice = byName(listing, name, EntryKind::regular);
  if (choice.result != ChoiceResult::none) return choice;
  std::string_view undotted = name;
  // The name with its dot was tried first, since a host name may really end in one. A lone "." is
  // left alone, or nothing would remain of it.
  if (name.size() > 1 && name.back() == '.') {
    undotted.remove_suffix(1);
    choice = byName(listing, undotted, EntryKind::regular);
    if (choice.result != ChoiceResult::none) return choice;
  }
  choice = oneOf(listing.entries(), listing.withCut(upperCased(undotted)),
                 EntryKind::regular);
  choice.byCut = true;
  if (choice.result != ChoiceResult::none) return choice;
  return noneOfKind(listing, name);
}

// Gives one form for each found name, in the same order, so that callers can pair them by index. A
// name without an extension gets a lone dot, unless another found name is the same with a dot at
// its end: beside "README.", the name "readme" stays bare, because "readme." would lead chooseFile
// to the other file.
std::vector<DosName> dosFormsOf(const std::vector<std::string>& found) {
  // The found names that end in a dot, without it and upper-cased: a name
  // equal to one of them is given no lone dot. Mostly none.
  std::vector<std::string> dotted;
  for (std::string_view name : found) {
    if (name.size() > 1 && name.back() == '.')
      dotted.push_back(upperCased(name.substr(0, name.size() - 1)));
  }
  std::sort(dotted.begin(), dotted.end());

  std::vector<DosName> forms;
  forms.reserve(found.size());
  for (std::string_view name : found) {
    NameAndExtension split = splitAtLastDot(name);
    DosName form{split.name, split.extension};
    if (form.extension.empty()) {
      bool twin =
          !dotted.empty() &&
          std::binary_search(dotted.begin(), dotted.end(), upperCased(name));
      if (!twin) form.extension = ".";
    }
    // A separator inside a name would be taken for the end of a directory when the path is split
    // again.
    form.reopens = std::none_of(name.begin(), name.end(), isDosSeparator);
    forms.push_back(form);
  }
  return forms;
}

// Whether the part before the last dot fills all 8 characters, as in "LONGFILE.TXT", so that it
// may stand for a longer name. One final dot is dropped before measuring.
bool mayBeCut(std::string_view name) {
  if (name.size() > 1 && name.back() == '.') name.remove_suffix(1);
  return splitAtLastDot(name).name.size() == DosPathParts::kName;
}

// "longfilename.html" becomes "LONGFILE.HTM", and "readme." becomes "README", as an extension that
// is only a dot is dropped. Earlier dots stay in the name part: "a.b.hlp" gives "A.B.HLP".
std::string cutTo83(std::string_view name) {
  constexpr std::size_t kLetters = DosPathParts::kExtension - 1;  // no dot
  NameAndExtension split = splitAtLastDot(name);
  std::string cut = upperCased(split.name.substr(0, DosPathParts::kName));
  if (split.extension.size() > 1) {
    cut += '.';
    cut += upperCased(split.extension.substr(1, kLetters));
  }
  return cut;
}

std::string scratchNameFor(std::uint32_t process, std::uint32_t salt) {
  auto hex = [](std::uint32_t number) {
    std::string digits(8, '0');
    // Fills the digits from the last to the first, four bits each, so 31 gives "0000001f" and
    // every name has the same length.
    for (std::size_t i = digits.size(); i-- > 0; number >>= 4)
      digits[i] = "0123456789abcdef"[number & 15];
    return digits;
  };
  return std::string(kScratchPrefix) + hex(process) + '-' + hex(salt);
}

// The count of the call is placed above the low 40 bits of the clock. Multiplying by an odd number
// carries differences upwards, which is why the upper half is kept: at one clock value, calls
// whose low 24 bits differ get different salts.
std::uint32_t scratchSalt(std::uint64_t clock, std::uint32_t call) {
  const std::uint64_t mixed =
      (clock ^ (std::uint64_t{call} << 40)) * 0x9e3779b97f4a7c15u;
  return static_cast<std::uint32_t>(mixed >> 32);
}

// The search for a dot starts after the leading one. The digits are not checked, so
// ".bruntel-notes" counts as a scratch name while ".bruntel-notes.txt" does not.
bool isScratchName(std::string_view name) {
  return name.starts_with(kScratchPrefix) &&
         name.find('.', 1) == std::string_view::npos;
}

// Names come back in the listing's sorted order, spelled as the host has them; directories, hidden
// entries and scratch files are left out even when the pattern matches.
std::vector<std::string> searchDirectory(const DirectoryListing& listing,
                                         std::string_view pattern) {
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : listing.entries()) {
    if (entry.kind == EntryKind::regular && !entry.hidden &&
        !isScratchName(entry.name) && matchesWildcard(pattern, entry.name)) {
      names.push_back(entry.name);
    }
  }
  return names;
}

}  // namespace bruntel
