#include "dos/name_choice.h"

#include <algorithm>

#include "dos/dos_path.h"
#include "dos/wildcard.h"

namespace bruntel {
namespace {

const std::vector<std::uint32_t> kNoEntries;

template <typename Key>
std::unique_ptr<DirectoryListing::Index> buildIndex(
    const std::vector<DirectoryEntry>& entries, Key key) {
  auto index = std::make_unique<DirectoryListing::Index>();
  index->reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    (*index)[key(entries[i].name)].push_back(static_cast<std::uint32_t>(i));
  return index;
}

// The one entry of `kind` among `candidates`, none, or ambiguous.
Choice oneOf(const std::vector<DirectoryEntry>& entries,
             const std::vector<std::uint32_t>& candidates, EntryKind kind) {
  Choice choice;
  for (std::uint32_t i : candidates) {
    if (entries[i].kind != kind) continue;
    if (choice.entry != nullptr) return {ChoiceResult::ambiguous, nullptr};
    choice = {ChoiceResult::found, &entries[i]};
  }
  return choice;
}

Choice byName(DirectoryListing& listing, std::string_view name,
              EntryKind kind) {
  const DirectoryEntry* exact = listing.exact(name);
  if (exact != nullptr && exact->kind == kind)
    return {ChoiceResult::found, exact};
  return oneOf(listing.entries(), listing.sameIgnoringCase(name), kind);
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
  return it != sorted.end() && it->name == name ? &*it : nullptr;
}

const std::vector<std::uint32_t>& DirectoryListing::sameIgnoringCase(
    std::string_view name) {
  if (!byUpperName) byUpperName = buildIndex(sorted, upperCased);
  auto it = byUpperName->find(upperCased(name));
  return it == byUpperName->end() ? kNoEntries : it->second;
}

const std::vector<std::uint32_t>& DirectoryListing::withCut(
    std::string_view cut) {
  if (!byCut) byCut = buildIndex(sorted, cutTo83);
  auto it = byCut->find(std::string(cut));
  return it == byCut->end() ? kNoEntries : it->second;
}

Choice chooseDirectory(DirectoryListing& listing, std::string_view name) {
  return byName(listing, name, EntryKind::directory);
}

Choice chooseFile(DirectoryListing& listing, std::string_view name) {
  Choice choice = byName(listing, name, EntryKind::regular);
  if (choice.result != ChoiceResult::none) return choice;
  if (name.size() > 1 && name.back() == '.') {
    name.remove_suffix(1);
    choice = byName(listing, name, EntryKind::regular);
    if (choice.result != ChoiceResult::none) return choice;
  }
  return oneOf(listing.entries(), listing.withCut(upperCased(name)),
               EntryKind::regular);
}

std::vector<std::optional<DosName>> dosFormsOf(
    const std::vector<std::string>& found) {
  // The found names that end in a dot, without it and upper-cased: a name
  // equal to one of them is given no lone dot. Mostly none.
  std::vector<std::string> dotted;
  for (std::string_view name : found) {
    if (name.size() > 1 && name.back() == '.')
      dotted.push_back(upperCased(name.substr(0, name.size() - 1)));
  }
  std::sort(dotted.begin(), dotted.end());

  std::vector<std::optional<DosName>> forms;
  forms.reserve(found.size());
  for (std::string_view name : found) {
    if (std::any_of(name.begin(), name.end(), isDosSeparator)) {
      forms.emplace_back();
      continue;
    }
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
      forms.push_back(DosName{name.substr(0, dot), name.substr(dot)});
      continue;
    }
    bool twin =
        !dotted.empty() &&
        std::binary_search(dotted.begin(), dotted.end(), upperCased(name));
    forms.push_back(DosName{name, twin ? "" : "."});
  }
  return forms;
}

std::string cutTo83(std::string_view name) {
  constexpr std::size_t kLetters = DosPathParts::kExtension - 1;  // no dot
  std::size_t dot = name.rfind('.');
  std::string cut =
      upperCased(name.substr(0, std::min(dot, DosPathParts::kName)));
  if (dot != std::string_view::npos && dot + 1 < name.size()) {
    cut += '.';
    cut += upperCased(name.substr(dot + 1, kLetters));
  }
  return cut;
}

std::vector<std::string> searchDirectory(const DirectoryListing& listing,
                                         std::string_view pattern) {
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : listing.entries()) {
    if (entry.kind == EntryKind::regular && !entry.hidden &&
        matchesWildcard(pattern, entry.name)) {
      names.push_back(entry.name);
    }
  }
  return names;
}

}  // namespace bruntel
