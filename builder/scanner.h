#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "index/index_entry.h"

namespace bruntel {

class IndexTree;
class TextReader;

enum class ScanResult { done, refused };

struct ScanOutcome {
  ScanResult result = ScanResult::done;
  std::string refusedPhrase;  // exactly as read, when refused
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

 private:
  // False, with the refused phrase in `outcome`, when one was refused.
  bool insertPending(IndexTree& index, ScanOutcome& outcome);

  std::size_t batchEntries;
  std::vector<IndexEntry> pending;  // in reading order
};

}  // namespace bruntel
