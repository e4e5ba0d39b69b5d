#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_entry.h"

namespace bruntel {

class IndexTree;
class TextReader;

// The keywords of a help source, as the scanner compares them: from the
// first character of a line, ASCII letter case ignored, and only as many
// characters as they have (";INDEXES" is an ";INDEX" line).
inline constexpr std::string_view kContextKeyword = ";CONTEXT";
inline constexpr std::string_view kIndexKeyword = ";INDEX";
inline constexpr std::string_view kEndKeyword = ";ENDCONTEXT";

enum class ScanResult { done, refused };

struct ScanOutcome {
  ScanResult result = ScanResult::done;
  std::string refusedPhrase;  // exactly as read, when refused
};

// A ";CONTEXT" line that opens a topic.
struct ContextLine {
  std::string_view name;  // as the topic takes it
  bool nameCut = false;   // more name characters followed its 32
  bool glued = false;     // the keyword runs into its text (";CONTEXTfoo")
};

// An ";INDEX" line of the open topic.
struct PhraseLine {
  std::string_view phrase;  // as it goes to the index
  bool glued = false;       // the keyword runs into its text
};

// What the checker is told of a source as the scanner reads it: all it
// reads, and what it makes of each line that matters, so that no rule of
// the help-source format is written twice. The tool's own scan takes none,
// at no cost.
class ScanWatch {
 public:
  virtual ~ScanWatch() = default;

  // Every piece of text the scanner reads, in order, before what it makes
  // of it. A line longer than a piece (kLinePiece characters) comes in
  // several, each full but the last, and each read as a line of its own.
  virtual void piece(std::string_view text) = 0;
  // A piece that begins with no keyword: text, wherever it stands.
  virtual void text(std::string_view line) = 0;
  virtual void context(const ContextLine& line) = 0;
  // A ";CONTEXT" line inside an open topic, which changes nothing.
  virtual void ignoredContext() = 0;
  // An ";INDEX" line outside any topic, which adds nothing.
  virtual void indexOutsideTopic() = 0;
  virtual void phrase(const PhraseLine& line) = 0;
  // The index refused `entry`, the source's phrase number `ordinal` (from
  // 0, in the order of `phrase` calls): it is a repeat. Told when the
  // phrase reaches the index, which may be some lines later.
  virtual void refused(std::size_t ordinal, const IndexEntry& entry) = 0;
  // The ";ENDCONTEXT" line of the open topic.
  virtual void topicClosed() = 0;
  // The end of the source; `topicOpen` when its last topic was not closed.
  virtual void sourceEnded(bool topicOpen) = 0;
};

// Reads help sources into an index. One scanner serves a whole run: it
// gathers the entries of a source and hands them to the index a batch at a
// time. Its buffer is reserved once, so that its memory is not sought anew
// for every source.
class Scanner {
 public:
  // Throws std::bad_alloc when the buffer cannot be reserved.
  Scanner();
  // Hands over at most `batchEntries` entries at a time (at least one).
  explicit Scanner(std::size_t batchEntries);
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Reads `source` to its end and inserts every ";INDEX" phrase of each
  // ";CONTEXT" block, with the block's name, into `index`. Everything
  // behaves as if each phrase were inserted when it is read: the first
  // phrase already present, or read before in this source, is refused; the
  // phrases read before it are in the index and none after it; and a
  // refusal comes before anything that goes wrong later in the source.
  // Running out of memory throws std::bad_alloc.
  ScanOutcome scanSource(TextReader& source, IndexTree& index);

  // Reads `source` to its end as scanSource does and tells `watch` all of
  // it; a refused phrase is told and the reading goes on, every later
  // phrase still offered to the index. Without an index (null), the
  // phrases are only told.
  void watchSource(TextReader& source, IndexTree* index, ScanWatch& watch);

  // The characters of a line the scanner reads at a time.
  static constexpr std::size_t kLinePiece = 255;

 private:
  // `index` is null only for a watch that only tells.
  template <typename Watch>
  ScanOutcome scan(TextReader& source, IndexTree* index, Watch& watch);
  // False, with the refused phrase in `outcome`, when one was refused and
  // the scan ends there.
  template <typename Watch>
  bool insertPending(IndexTree& index, ScanOutcome& outcome, Watch& watch);

  std::size_t batchEntries;
  std::vector<IndexEntry> pending;  // in reading order
  std::size_t pendingOrdinal = 0;   // the source's ordinal of pending[0]
};

}  // namespace bruntel
