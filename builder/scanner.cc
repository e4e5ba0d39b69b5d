#include "builder/scanner.h"

#include <cassert>
#include <span>
#include <string_view>

#include "dos/ascii.h"
#include "dos/text_file.h"
#include "index/index_entry.h"
#include "index/index_tree.h"
#include "index/out_of_memory.h"

namespace bruntel {
namespace {

// Entries gathered before they go to the index, which takes a batch of any
// length and cuts it as suits it: a typical source whole, in a buffer of
// about 200 KiB.
constexpr std::size_t kBatchEntries = 4096;

std::size_t skipSpace(std::string_view line, std::size_t at) {
  while (at < line.size() && isSpace(line[at])) ++at;
  return at;
}

bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '_'; }

// Whether the keyword of `length` characters runs straight into its text.
bool glued(std::string_view line, std::size_t length) {
  return line.size() > length && !isSpace(line[length]);
}

// A NUL byte ends the line for every test. The keyword and name tests stop
// at a NUL by themselves (it is neither a letter nor a blank), so only a
// phrase is cut, and most lines are not searched for one.
std::string_view readLine(TextReader& source) {
  return source.readLine(Scanner::kLinePiece);
}

// The tool's own scan: watches nothing, and every call folds away.
struct NoWatch {
  static constexpr bool kWatching = false;
  void piece(std::string_view) {}
  void phrase(const PhraseLine&) {}
  void refused(std::size_t, const IndexEntry&) {}
  void topicClosed() {}
  void sourceEnded(bool) {}
};

// The checker's scan, which tells a ScanWatch; the calls made only here
// are made on it directly.
struct Watching {
  static constexpr bool kWatching = true;
  ScanWatch& watch;
  void piece(std::string_view text) { watch.piece(text); }
  void phrase(const PhraseLine& line) { watch.phrase(line); }
  void refused(std::size_t ordinal, const IndexEntry& entry) {
    watch.refused(ordinal, entry);
  }
  void topicClosed() { watch.topicClosed(); }
  void sourceEnded(bool topicOpen) { watch.sourceEnded(topicOpen); }
};

}  // namespace

Scanner::Scanner() : Scanner(kBatchEntries) {}

Scanner::Scanner(std::size_t batchEntries) : batchEntries(batchEntries) {
  assert(batchEntries > 0);
  pending.reserve(batchEntries);
}

template <typename Watch>
bool Scanner::insertPending(IndexTree& index, ScanOutcome& outcome,
                            Watch& watch) {
  std::span<IndexEntry> rest(pending);
  while (const IndexEntry* refused = index.insertEntries(rest)) {
    if constexpr (!Watch::kWatching) {
      outcome = {ScanResult::refused, refused->text.get()};
      return false;
    } else {
      // The entries after the refused one are untouched: offered again.
      const auto at = static_cast<std::size_t>(refused - pending.data());
      watch.refused(pendingOrdinal + at, *refused);
      rest = std::span<IndexEntry>(pending).subspan(at + 1);
    }
  }
  pendingOrdinal += pending.size();
  pending.clear();
  return true;
}

template <typename Watch>
ScanOutcome Scanner::scan(TextReader& source, IndexTree* index, Watch& watch) {
  // Whatever an earlier scan left behind when it ended early.
  pending.clear();
  pendingOrdinal = 0;
  ScanOutcome outcome;
  char contextName[IndexEntry::kContextLength];
  bool topicOpen = false;
  while (source.good()) {
    std::string_view line = readLine(source);
    watch.piece(line);
    // Only a keyword's length is compared: ";INDEXES" is an ";INDEX" line.
    if (!startsWithUpper(line, kContextKeyword)) {
      if constexpr (Watch::kWatching) {
        if (startsWithUpper(line, kIndexKeyword)) {
          watch.watch.indexOutsideTopic();
        } else if (!startsWithUpper(line, kEndKeyword)) {
          watch.watch.text(line);
        }
      }
      continue;
    }

    std::size_t at = skipSpace(line, kContextKeyword.size());
    std::size_t length = 0;
    while (at < line.size() && length < IndexEntry::kContextLength &&
           isNameChar(line[at])) {
      contextName[length++] = line[at++];
    }
    if constexpr (Watch::kWatching) {
      watch.watch.context({.name = std::string_view(contextName, length),
                           .nameCut = at < line.size() && isNameChar(line[at]),
                           .glued = glued(line, kContextKeyword.size())});
    }

    topicOpen = true;
    while (source.good()) {
      line = readLine(source);
      watch.piece(line);
      if (startsWithUpper(line, kEndKeyword)) {
        topicOpen = false;
        watch.topicClosed();
        break;
      }
      if (!startsWithUpper(line, kIndexKeyword)) {
        if constexpr (Watch::kWatching) {
          if (startsWithUpper(line, kContextKeyword)) {
            watch.watch.ignoredContext();
          } else {
            watch.watch.text(line);
          }
        }
        continue;
      }
      std::string_view phrase =
          beforeNul(line.substr(skipSpace(line, kIndexKeyword.size())));
      watch.phrase(
          {.phrase = phrase, .glued = glued(line, kIndexKeyword.size())});
      if constexpr (Watch::kWatching) {
        if (index == nullptr) continue;
      }
      pending.emplace_back(phrase, std::string_view(contextName, length));
      if (!pending.back().text) {
        // A phrase refused before this one still ends the run first.
        pending.pop_back();
        if (!insertPending(*index, outcome, watch)) return outcome;
        throwOutOfMemory();
      }
      if (pending.size() == batchEntries &&
          !insertPending(*index, outcome, watch))
        return outcome;
    }
  }
  if (index != nullptr) (void)insertPending(*index, outcome, watch);
  watch.sourceEnded(topicOpen);
  return outcome;
}

ScanOutcome Scanner::scanSource(TextReader& source, IndexTree& index) {
  NoWatch none;
  return scan(source, &index, none);
}

void Scanner::watchSource(TextReader& source, IndexTree* index,
                          ScanWatch& watch) {
  Watching watching{watch};
  (void)scan(source, index, watching);
}

}  // namespace bruntel
