/*
 * Turns what the scanner tells of one source into findings in the shared Project. The other
 * callbacks rely on piece having been called first for the text they are about: it advances the
 * line count and notes whether the text goes on a longer line. The topic last opened is remembered
 * for the messages about nesting and a missing end. Context names are compared across sources
 * here, while phrases that are repeated or end in blanks leave work in Project for the check to
 * finish.
 */
#include "builder/check_watch.h"

#include <algorithm>
#include <utility>

#include "builder/check_report.h"
#include "dos/ascii.h"
#include "index/index_entry.h"

namespace bruntel {
namespace {

// The order matters to keywordNear: on a tie the earlier keyword stays.
constexpr std::string_view kKeywords[] = {kContextKeyword, kIndexKeyword,
                                          kEndKeyword};

// Edits from `word` to `keyword` (ASCII case ignored), counting a swap of
// two neighbours as one; the restricted Damerau-Levenshtein distance.
std::size_t editsBetween(std::string_view word, std::string_view keyword) {
  const std::size_t n = word.size();
  const std::size_t m = keyword.size();
  // Three rows of the table: two back, one back, this one.
  std::vector<std::size_t> before(m + 1), last(m + 1), row(m + 1);
  for (std::size_t j = 0; j <= m; ++j) last[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= m; ++j) {
      const bool same = toUpper(word[i - 1]) == keyword[j - 1];
      row[j] =
          std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      // "CONTXET" reaches "CONTEXT" with 1 here: the swapped pair costs one on top of the entry
      // two rows and two columns back, where two single changes would cost 2.
      if (i > 1 && j > 1 && toUpper(word[i - 1]) == keyword[j - 2] &&
          toUpper(word[i - 2]) == keyword[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // After the swaps `before` holds the previous row and `last` the one just filled. `row` keeps
    // stale values, which the next round overwrites, so the result is read from `last`.
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[m];
}

}  // namespace

std::optional<std::string_view> keywordNear(std::string_view word) {
  // Two edits from the longest keyword at most.
  if (word.empty() || word.size() > kEndKeyword.size() + 1) return std::nullopt;
  std::optional<std::string_view> nearest;
  // One above the two edits allowed, so a keyword three edits away is not taken.
  std::size_t fewest = 3;
  for (std::string_view keyword : kKeywords) {
    const std::size_t edits = editsBetween(word, keyword.substr(1));
    if (edits == 0) return std::nullopt;
    if (edits < fewest) {
      fewest = edits;
      nearest = keyword;
    }
  }
  return nearest;
}

// `project.sources` must not be empty. The file name is copied, so the watch does not depend on
// that vector staying in place.
SourceWatch::SourceWatch(Project& project, std::size_t step)
    : project(project),
      step(step),
      source(static_cast<std::uint32_t>(project.sources.size() - 1)),
      file(project.sources.back()) {}

void SourceWatch::warn(FindingKind kind, std::size_t at, std::string text,
                       std::vector<Note> notes) {
  // A source saved as UTF-16 has one finding: that.
  if (utf16 && kind != FindingKind::utf16) return;
  (void)project.findings.add(
      {kind, {file, at}, std::move(text), std::move(notes), step, at});
}

void SourceWatch::keywordLine(std::string_view keyword) {
  if (!continuing) return;
  warn(FindingKind::continuedKeyword, lines.number(),
       "the line is longer than " + std::to_string(Scanner::kLinePiece) +
           " characters and goes on with " + quoted(keyword) +
           ", which is read as a keyword line of its own");
}

void SourceWatch::piece(std::string_view text) {
  continuing = lines.take(text);
  const std::size_t line = lines.number();
  // phrase set the flag if its piece was full. It takes text in the next piece to prove the cut: a
  // line of exactly the piece length has no rest and is not told.
  if (continuing && !text.empty() && phraseMayBeCut) {
    warn(FindingKind::phraseCut, line,
         "the line is longer than " + std::to_string(Scanner::kLinePiece) +
             " characters: its phrase is cut there, and the rest is read "
             "as a line of its own");
  }
  phraseMayBeCut = false;
  if (line == 1 && !continuing &&
      (text.starts_with("\xff\xfe") || text.starts_with("\xfe\xff"))) {
    warn(FindingKind::utf16, line,
         "the file begins with a UTF-16 byte-order mark; help sources are "
         "read as 8-bit text, so it holds no topic the tool sees");
    // Set after its own warning and before the NUL test, so that the NUL bytes of UTF-16 text add
    // no second warning.
    utf16 = true;
  }
  if (!sawNul && text.find('\0') != std::string_view::npos) {
    sawNul = true;
    warn(FindingKind::nulByte, line,
         "the line holds a NUL byte, which ends it; a file with NUL bytes "
         "may be saved as UTF-16, which is not read as text");
  }
}

void SourceWatch::text(std::string_view line) {
  // The rest of a longer line begins no line of the author's.
  if (continuing) return;
  if (line.starts_with(';')) {
    std::size_t end = 1;
    while (end < line.size() && isLetter(line[end])) ++end;
    // For ";INDX Copy" `end` is 5 and the word is "INDX", one edit from "INDEX".
    std::string_view word = line.substr(1, end - 1);
    if (std::optional<std::string_view> keyword = keywordNear(word)) {
      warn(FindingKind::keywordTypo, lines.number(),
           quoted(line.substr(0, end)) +
               " is no keyword, so the line is "
               "read as text; is " +
               quoted(*keyword) + " meant?");
    }
    return;
  }
  std::size_t at = 0;
  while (at < line.size() && isSpace(line[at])) ++at;
  if (at == 0) return;
  std::string_view rest = line.substr(at);
  for (std::string_view keyword : kKeywords) {
    if (startsWithUpper(rest, keyword)) {
      warn(FindingKind::indentedKeyword, lines.number(),
           "the keyword " + quoted(keyword) +
               " after leading blanks is no keyword: the line is read as "
               "text");
      return;
    }
  }
}

void SourceWatch::context(const ContextLine& line) {
  keywordLine(kContextKeyword);
  const std::size_t at = lines.number();
  ++project.topics;
  sawTopic = true;
  // Kept even when the name is empty, because the messages about nesting and a missing end use the
  // name and line.
  topicName = line.name;
  topicLine = at;
  if (line.glued)
    warn(FindingKind::gluedKeyword, at,
         "the keyword \";CONTEXT\" runs into its text; the name is " +
             quoted(line.name));
  if (line.name.empty()) {
    warn(FindingKind::unnamedTopic, at,
         "\";CONTEXT\" without a name: its phrases link to an empty context "
         "(\";LINK \")");
    // Unnamed topics are not entered in `contexts`, so several of them are not told as duplicates
    // of each other.
    return;
  }
  if (line.nameCut)
    warn(FindingKind::nameCut, at,
         "the context name is cut to " +
             std::to_string(IndexEntry::kContextLength) +
             " characters: " + quoted(line.name));
  auto [first, isNew] = project.contexts.try_emplace(
      std::string(line.name),
      Project::TopicPlace{source, static_cast<std::uint32_t>(at)});
  // try_emplace leaves an entry already there as it was, so this is the first topic of that name,
  // in this source or an earlier one.
  const Project::TopicPlace& earlier = first->second;
  // The same topic read again (a source named twice) is told by its
  // repeated phrases.
  const bool again =
      earlier.line == at && project.sources[earlier.source] == file;
  if (!isNew && !again) {
    warn(FindingKind::duplicateContext, at,
         "the context name " + quoted(line.name) +
             " is another topic's too, so that their links cannot be told "
             "apart",
         {{{project.sources[earlier.source], earlier.line},
           "the topic " + quoted(line.name) + " is first here"}});
  }
}

void SourceWatch::ignoredContext() {
  keywordLine(kContextKeyword);
  // `topicName` and `topicLine` still belong to the open topic, since an ignored line does not
  // change them.
  warn(FindingKind::nestedContext, lines.number(),
       "\";CONTEXT\" inside the open topic " + quoted(topicName) + " (line " +
           std::to_string(topicLine) +
           ") is ignored, and the phrases after it go to that topic; is its "
           "\";ENDCONTEXT\" missing?");
}

void SourceWatch::indexOutsideTopic() {
  keywordLine(kIndexKeyword);
  warn(FindingKind::indexOutsideTopic, lines.number(),
       "\";INDEX\" outside a topic is ignored");
}

void SourceWatch::phrase(const PhraseLine& line) {
  keywordLine(kIndexKeyword);
  const std::size_t at = lines.number();
  ++project.phrases;
  // One entry for each phrase, empty ones included: refused looks lines up by ordinal, so nothing
  // may return before this.
  phraseLines.push_back(at);
  phraseMayBeCut = lines.lastFull();
  const std::string_view phrase = line.phrase;
  if (line.glued)
    warn(FindingKind::gluedKeyword, at,
         "the keyword \";INDEX\" runs into its text; the phrase is " +
             quoted(phrase));
  if (phrase.empty()) warn(FindingKind::emptyPhrase, at, "empty phrase");
  // The cast keeps bytes from 128 up from turning negative where char is signed. An empty phrase
  // counts as 0 and passes the test below.
  const auto initial =
      static_cast<unsigned char>(phrase.empty() ? 0 : phrase[0]);
  if (initial >= 128)
    warn(FindingKind::highByteInitial, at,
         "the phrase " + quoted(phrase) + " begins with byte 0x" +
             hexDigits(initial) +
             ", which has no letter heading: it is listed under the heading "
             "before it");
  // Put by for compareBlanks, because the bare phrase may still come in a later source.
  if (!phrase.empty() && isSpace(phrase.back()))
    project.blanked.push_back({std::string(phrase), step, at, source});
}

void SourceWatch::refused(std::size_t ordinal, const IndexEntry& entry) {
  std::string phrase(entry.phrase());
  // lines.number() would give the last piece read, which need not be the line of the refused
  // phrase.
  const std::size_t at = phraseLines[ordinal];
  // Added directly and not through warn, so a repeated phrase is told even in a source marked as
  // UTF-16.
  std::optional<std::size_t> added =
      project.findings.add({FindingKind::duplicate,
                            {file, at},
                            "index " + quoted(phrase) + " is duplicate",
                            {},
                            step,
                            at});
  // The finding's index is kept so that a note on the first occurrence can be attached after the
  // sources have been read.
  if (added) project.wanted.push_back({*added, std::move(phrase)});
}

void SourceWatch::topicClosed() { keywordLine(kEndKeyword); }

void SourceWatch::sourceEnded(bool open) {
  if (open)
    warn(FindingKind::unclosedTopic, topicLine,
         "the topic " + quoted(topicName) +
             " is not closed by \";ENDCONTEXT\" before the end of the file");
  if (!sawTopic)
    warn(FindingKind::missingTopic, 1,
         "no topic: the source has no \";CONTEXT\" line, so nothing in it "
         "is indexed");
}

}  // namespace bruntel
