#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bruntel {

enum class Severity : std::uint8_t { error, warning };

// Every kind of finding the checker can report. Errors are what makes
// bruntel fail and are never turned off; each warning kind can be, by its
// name.
enum class FindingKind : std::uint8_t {
  // Errors.
  usage,
  cannotOpen,
  readFailed,
  duplicate,
  outOfMemory,
  // Warnings, in the order the help lists them.
  unmatched,
  responseMissing,
  responseCut,
  responseComment,
  missingTopic,
  utf16,
  nulByte,
  indexOutsideTopic,
  nestedContext,
  unclosedTopic,
  unnamedTopic,
  nameCut,
  duplicateContext,
  phraseCut,
  continuedKeyword,
  gluedKeyword,
  keywordTypo,
  indentedKeyword,
  emptyPhrase,
  trailingBlanks,
  ctrlZ,
  highByteInitial,
};
inline constexpr std::size_t kFindingKinds =
    static_cast<std::size_t>(FindingKind::highByteInitial) + 1;

// What a kind is called and what it means, for the report, the help and
// the options that name it.
struct KindInfo {
  FindingKind kind;
  Severity severity;
  std::string_view name;  // stable: printed as " [-Wname]", named by -W
  int status;             // an error's exit status; 1 for a warning
  std::string_view sentence;
};
// Every kind, in the order of FindingKind.
std::span<const KindInfo> allKinds();
const KindInfo& infoOf(FindingKind kind);
// The warning kind called `name`, or nothing.
std::optional<FindingKind> warningNamed(std::string_view name);

// Where a finding is: a line of a file, shown as the user would open it;
// no file for what belongs to the command line, no line (0) where none
// applies.
struct Place {
  std::string file;
  std::size_t line = 0;
};

// A line that explains the finding it belongs to, somewhere else.
struct Note {
  Place place;
  std::string text;
};

struct Finding {
  FindingKind kind = FindingKind::usage;
  Place place;
  std::string text;
  std::vector<Note> notes;  // printed right after it
  // Where it stands in reading order: the step of the reading it belongs
  // to (a response file, an item of the command line, a source) and,
  // inside a source, its line.
  std::size_t step = 0;
  std::size_t order = 0;
};

// The findings of one check, in the order found, with the rule that turns
// them into an exit status.
class Findings {
 public:
  // Every warning kind on; `off` kinds are dropped as they are added.
  explicit Findings(const std::array<bool, kFindingKinds>& off);

  // Keeps `finding` unless its kind is off; the index it got, or nothing.
  std::optional<std::size_t> add(Finding finding);
  Finding& operator[](std::size_t i) { return all[i]; }
  // In reading order: by step and, within a source, by line.
  const std::vector<Finding>& inReadingOrder();

  std::size_t errors() const { return errorCount; }
  std::size_t warnings() const { return warningCount; }

  // 0 when there is nothing to tell; 1 for warnings alone, or 0 when there
  // are at most `maxWarnings` of them; otherwise the status bruntel ends
  // with, that of the first error in reading order.
  int status(std::optional<std::size_t> maxWarnings) const;

 private:
  std::array<bool, kFindingKinds> off;
  std::vector<Finding> all;
  std::size_t errorCount = 0;
  std::size_t warningCount = 0;
  // The first error in reading order: where it stands, and its status.
  std::size_t firstStep = 0;
  std::size_t firstOrder = 0;
  int firstStatus = 0;
};

}  // namespace bruntel
