#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "builder/finding.h"
#include "builder/scanner.h"
#include "dos/text_file.h"

namespace bruntel {

class IndexEntry;

// What a check gathers of the whole project as it reads it, beyond the
// findings: the counts of the summary, each context name's first topic,
// and what is only settled once every source is read.
struct Project {
  explicit Project(const std::array<bool, kFindingKinds>& off)
      : findings(off) {}

  Findings findings;
  std::size_t steps = 0;  // reading steps so far (see Finding::step)
  std::size_t topics = 0;
  std::size_t phrases = 0;
  // The file of each source read, in order, as it is shown.
  std::vector<std::string> sources;

  struct TopicPlace {
    std::uint32_t source;  // in `sources`
    std::uint32_t line;
  };
  std::unordered_map<std::string, TopicPlace> contexts;

  // A finding that wants a note at the first occurrence of `phrase`,
  // which is found by reading the sources once more.
  struct Wanted {
    std::size_t finding;
    std::string phrase;
  };
  std::vector<Wanted> wanted;

  // A phrase with trailing blanks, compared with its fellows at the end.
  struct Blanked {
    std::string phrase;
    std::size_t step;
    std::size_t line;
    std::uint32_t source;
  };
  std::vector<Blanked> blanked;
};

// Watches one source as the scanner reads it and tells its findings; lines
// are numbered as the reader cuts them (a full piece leaves the rest of
// its line to the next piece, which is on the same line).
class SourceWatch final : public ScanWatch {
 public:
  // The source is the last of `project.sources`; its findings take `step`.
  SourceWatch(Project& project, std::size_t step);

  void piece(std::string_view text) override;
  void text(std::string_view line) override;
  void context(const ContextLine& line) override;
  void ignoredContext() override;
  void indexOutsideTopic() override;
  void phrase(const PhraseLine& line) override;
  void refused(std::size_t ordinal, const IndexEntry& entry) override;
  void topicClosed() override;
  void sourceEnded(bool topicOpen) override;

  // The line of the last piece read.
  std::size_t lastLine() const { return lines.number(); }

 private:
  void warn(FindingKind kind, std::size_t at, std::string text,
            std::vector<Note> notes = {});
  // A keyword line that is the rest of a longer line.
  void keywordLine(std::string_view keyword);

  Project& project;
  const std::size_t step;
  const std::uint32_t source;
  const std::string file;
  PieceLines lines{Scanner::kLinePiece};
  bool continuing = false;  // the last piece goes on a longer line
  bool phraseMayBeCut = false;
  bool sawTopic = false;
  bool sawNul = false;
  bool utf16 = false;
  std::string topicName;
  std::size_t topicLine = 0;
  std::vector<std::size_t> phraseLines;  // by ordinal
};

// The keyword that `word`, the letters after a line's ";", is one or two
// edits from (a letter left out, added, changed, or two side by side
// swapped; ASCII case ignored), the nearest first; nothing for a keyword
// itself or a word near none.
std::optional<std::string_view> keywordNear(std::string_view word);

}  // namespace bruntel
