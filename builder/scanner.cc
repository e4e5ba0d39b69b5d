#include "builder/scanner.h"

#include <cassert>
#include <string_view>

#include "dos/ascii.h"
#include "dos/text_file.h"
#include "index/index_entry.h"
#include "index/index_tree.h"
#include "index/out_of_memory.h"

namespace bruntel {
namespace {

constexpr std::size_t kLineChars = 255;
// Entries gathered before they go to the index, which takes a batch of any
// length and cuts it as suits it: a typical source whole, in a buffer of
// about 200 KiB.
constexpr std::size_t kBatchEntries = 4096;

std::size_t skipSpace(std::string_view line, std::size_t at) {
  while (at < line.size() && isSpace(line[at])) ++at;
  return at;
}

bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '_'; }

// A NUL byte ends the line for every test. The keyword and name tests stop
// at a NUL by themselves (it is neither a letter nor a blank), so only a
// phrase is cut, and most lines are not searched for one.
std::string_view readLine(TextReader& source) {
  return source.readLine(kLineChars);
}

}  // namespace

Scanner::Scanner() : Scanner(kBatchEntries) {}

Scanner::Scanner(std::size_t batchEntries) : batchEntries(batchEntries) {
  assert(batchEntries > 0);
  pending.reserve(batchEntries);
}

bool Scanner::insertPending(IndexTree& index, ScanOutcome& outcome) {
  if (const IndexEntry* refused = index.insertEntries(pending)) {
    outcome = {ScanResult::refused, refused->text.get()};
    return false;
  }
  pending.clear();
  return true;
}

ScanOutcome Scanner::scanSource(TextReader& source, IndexTree& index) {
  // Whatever an earlier scan left behind when it ended early.
  pending.clear();
  ScanOutcome outcome;
  char contextName[IndexEntry::kContextLength];
  while (source.good()) {
    std::string_view line = readLine(source);
    // Only a keyword's length is compared: ";INDEXES" is an ";INDEX" line.
    if (!startsWithUpper(line, ";CONTEXT")) continue;

    std::size_t at = skipSpace(line, 8);
    std::size_t length = 0;
    while (at < line.size() && length < IndexEntry::kContextLength &&
           isNameChar(line[at])) {
      contextName[length++] = line[at++];
    }

    while (source.good()) {
      line = readLine(source);
      if (startsWithUpper(line, ";ENDCONTEXT")) break;
      if (!startsWithUpper(line, ";INDEX")) continue;
      std::string_view phrase = beforeNul(line.substr(skipSpace(line, 6)));
      pending.emplace_back(phrase, std::string_view(contextName, length));
      if (!pending.back().text) {
        // A phrase refused before this one still ends the run first.
        pending.pop_back();
        if (!insertPending(index, outcome)) return outcome;
        throwOutOfMemory();
      }
      if (pending.size() == batchEntries && !insertPending(index, outcome))
        return outcome;
    }
  }
  (void)insertPending(index, outcome);
  return outcome;
}

}  // namespace bruntel
