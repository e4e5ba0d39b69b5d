/*
 * Describes each kind of finding in one table, then gathers the findings of a run and reduces them
 * to an exit status. The table is indexed by the enum value, so add() finds a kind's severity and
 * status without a search. While adding, it keeps the counts and the earliest error up to date,
 * and status() reads nothing else, so it gives the same answer before and after sorting.
 * inReadingOrder() sorts the stored findings in place, so an index returned by add() may name
 * another finding afterwards and has to be used before that.
 */
#include "builder/finding.h"

#include <algorithm>

#include "builder/exit_status.h"
#include "builder/scanner.h"
#include "cmdline/arg_list.h"
#include "index/index_entry.h"

namespace bruntel {
namespace {

using enum FindingKind;
constexpr Severity kError = Severity::error;
constexpr Severity kWarning = Severity::warning;

// Each row stands at the position of its kind's enum value, since infoOf indexes by it. The status
// of a warning row is not what decides the exit status: add() takes info.status for errors alone.
constexpr KindInfo kKinds[] = {
    {usage, kError, "usage", kUsage,
     "a command line without a value and a file, a value that does not "
     "begin with a digit, or an option or warning kind that does not exist"},
    {cannotOpen, kError, "cannot-open", kCannotOpen,
     "a source that cannot be opened, with the reason"},
    {readFailed, kError, "read-failed", kCannotOpen,
     "a source that cannot be read to its end"},
    {duplicate, kError, "duplicate", kDuplicate,
     "a phrase already in the index, with a note at its first occurrence"},
    {outOfMemory, kError, "out-of-memory", kOutOfMemory, "memory ran out"},
    {unmatched, kWarning, "unmatched", kWarnings,
     "a file specification that matches no file, or names none"},
    {responseMissing, kWarning, "response-missing", kWarnings,
     "a response file that cannot be opened, which adds nothing"},
    {responseCut, kWarning, "response-cut", kWarnings,
     "a response-file line longer than 79 characters, split piece by "
     "piece: a name across the 79th character becomes two names"},
    {responseComment, kWarning, "response-comment", kWarnings,
     "a response-file line that begins with \";\" or \"#\": response files "
     "have no comments, so it is read as names"},
    {missingTopic, kWarning, "missing-topic", kWarnings,
     "a source without a \";CONTEXT\" line, so nothing in it is indexed"},
    {utf16, kWarning, "utf16", kWarnings,
     "a source saved as UTF-16 (it begins with its byte-order mark), in "
     "which the tool sees no topic"},
    {nulByte, kWarning, "nul-byte", kWarnings,
     "a line holding a NUL byte, which ends it (told once a source)"},
    {indexOutsideTopic, kWarning, "index-outside-topic", kWarnings,
     "an \";INDEX\" line outside a topic, which adds nothing"},
    {nestedContext, kWarning, "nested-context", kWarnings,
     "a \";CONTEXT\" line inside an open topic, which is ignored"},
    {unclosedTopic, kWarning, "unclosed-topic", kWarnings,
     "a topic not closed by \";ENDCONTEXT\" before the end of its file"},
    {unnamedTopic, kWarning, "unnamed-topic", kWarnings,
     "\";CONTEXT\" without a name: its phrases link to an empty context"},
    {nameCut, kWarning, "name-cut", kWarnings,
     "a context name cut to 32 characters"},
    {duplicateContext, kWarning, "duplicate-context", kWarnings,
     "a context name that another topic has already, so that their links "
     "cannot be told apart (with a note at the first)"},
    {phraseCut, kWarning, "phrase-cut", kWarnings,
     "an \";INDEX\" line longer than 255 characters: its phrase is cut "
     "there"},
    {continuedKeyword, kWarning, "continued-keyword", kWarnings,
     "a line longer than 255 characters whose rest begins with a keyword "
     "and is read as a keyword line of its own"},
    {gluedKeyword, kWarning, "glued-keyword", kWarnings,
     "a keyword run into its text: \";INDEXfoo\" is the phrase \"foo\""},
    {keywordTypo, kWarning, "keyword-typo", kWarnings,
     "a line of \";\" and a word one or two letters from a keyword "
     "(\";INDX\"), which is read as text"},
    {indentedKeyword, kWarning, "indented-keyword", kWarnings,
     "a keyword after leading blanks, which make the line text"},
    {emptyPhrase, kWarning, "empty-phrase", kWarnings,
     "an \";INDEX\" line without a phrase"},
    {trailingBlanks, kWarning, "trailing-blanks", kWarnings,
     "a phrase that differs from another only in trailing blanks"},
    {ctrlZ, kWarning, "ctrl-z", kWarnings,
     "a Ctrl-Z before the end of a file, which ends the file there"},
    {highByteInitial, kWarning, "high-byte-initial", kWarnings,
     "a phrase whose initial is a byte from 128 to 255: it has no letter "
     "heading and is listed under the heading before it"},
};
// kFindingKinds is derived from highByteInitial, so a new kind goes before that one, or the
// constant has to change with it.
static_assert(std::size(kKinds) == kFindingKinds);
// The figures the sentences above give.
static_assert(ArgList::kResponsePiece == 79 &&
              IndexEntry::kContextLength == 32 && Scanner::kLinePiece == 255);

// Evaluated at compile time, so two swapped rows stop the build instead of giving findings each
// other's names and statuses.
constexpr bool inKindOrder() {
  for (std::size_t i = 0; i < kFindingKinds; ++i) {
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(inKindOrder());

}  // namespace

std::span<const KindInfo> allKinds() { return kKinds; }

// The reference is into the static table and stays valid for the whole run.
const KindInfo& infoOf(FindingKind kind) {
  return kKinds[static_cast<std::size_t>(kind)];
}

// The match is exact, case included. The name of an error, such as "duplicate", gives nothing,
// just like an unknown name.
std::optional<FindingKind> warningNamed(std::string_view name) {
  for (const KindInfo& info : kKinds) {
    if (info.severity == Severity::warning && info.name == name)
      return info.kind;
  }
  return std::nullopt;
}

Findings::Findings(const std::array<bool, kFindingKinds>& off) : off(off) {}

std::optional<std::size_t> Findings::add(Finding finding) {
  const KindInfo& info = infoOf(finding.kind);
  if (info.severity == Severity::warning) {
    // A dropped warning is not counted either, so it uses up none of the maxWarnings allowance.
    if (off[static_cast<std::size_t>(finding.kind)]) return std::nullopt;
    ++warningCount;
  } else {
    // The count is tested first because firstStep starts at 0, which no step is below. After an
    // error at step 2, order 5, one at step 1, order 9 takes over; a tie keeps the error added
    // earlier, as the stable sort does.
    const bool first =
        errorCount == 0 || finding.step < firstStep ||
        (finding.step == firstStep && finding.order < firstOrder);
    if (first) {
      firstStep = finding.step;
      firstOrder = finding.order;
      firstStatus = info.status;
    }
    ++errorCount;
  }
  all.push_back(std::move(finding));
  // The index survives growth of the vector, which a reference to the element may not.
  return all.size() - 1;
}

const std::vector<Finding>& Findings::inReadingOrder() {
  // Stability keeps findings of equal step and order as they were added.
  std::stable_sort(all.begin(), all.end(),
                   [](const Finding& a, const Finding& b) {
                     if (a.step != b.step) return a.step < b.step;
                     return a.order < b.order;
                   });
  return all;
}

int Findings::status(std::optional<std::size_t> maxWarnings) const {
  // An error outranks the warning limit, however high that is.
  if (errorCount > 0) return firstStatus;
  if (warningCount == 0) return kClean;
  // With a limit of 3, three warnings give 0 and four give 1; without a limit a single warning
  // gives 1.
  return maxWarnings && warningCount <= *maxWarnings ? kClean : kWarnings;
}

}  // namespace bruntel
