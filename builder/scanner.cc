#include "builder/scanner.h"

#include <new>
#include <string_view>

#include "dos/ascii.h"
#include "dos/text_file.h"
#include "index/index_entry.h"
#include "index/index_tree.h"

namespace bruntel {
namespace {

constexpr std::size_t kLineChars = 255;

// Only the keyword's length is compared, so ";INDEXES" is an ";INDEX" line.
bool startsWithKeyword(std::string_view line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (toUpper(line[i]) != keyword[i]) return false;
  }
  return true;
}

std::size_t skipSpace(std::string_view line, std::size_t at) {
  while (at < line.size() && isSpace(line[at])) ++at;
  return at;
}

bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '_'; }

// A NUL byte ends the line for every test.
std::string_view readLine(TextReader& source) {
  std::string_view line = source.readLine(kLineChars);
  return line.substr(0, line.find('\0'));
}

}  // namespace

ScanOutcome scanSource(TextReader& source, IndexTree& index) {
  // Phrases are gathered a few at a time so that the tree can fetch their
  // paths together; they are still inserted one by one in reading order.
  constexpr std::size_t kBatch = IndexTree::kPrefetchBatch;
  IndexEntry pending[kBatch];
  std::size_t pendingCount = 0;
  auto insertPending = [&]() -> const IndexEntry* {
    index.prefetchPaths(pending, pendingCount);
    for (std::size_t i = 0; i < pendingCount; ++i) {
      if (!index.insertEntry(std::move(pending[i]))) return &pending[i];
    }
    pendingCount = 0;
    return nullptr;
  };

  char contextName[IndexEntry::kContextLength];
  while (source.good()) {
    std::string_view line = readLine(source);
    if (!startsWithKeyword(line, ";CONTEXT")) continue;

    std::size_t at = skipSpace(line, 8);
    std::size_t length = 0;
    while (at < line.size() && length < IndexEntry::kContextLength &&
           isNameChar(line[at])) {
      contextName[length++] = line[at++];
    }

    while (source.good()) {
      line = readLine(source);
      if (startsWithKeyword(line, ";ENDCONTEXT")) break;
      if (!startsWithKeyword(line, ";INDEX")) continue;
      std::string_view phrase = line.substr(skipSpace(line, 6));
      IndexEntry& entry = pending[pendingCount++];
      entry = IndexEntry(phrase, std::string_view(contextName, length));
      if (!entry.text) throw std::bad_alloc();
      if (pendingCount == kBatch) {
        if (const IndexEntry* refused = insertPending()) {
          return {ScanResult::refused, refused->text.get()};
        }
      }
    }
  }
  if (const IndexEntry* refused = insertPending())
    return {ScanResult::refused, refused->text.get()};
  return {};
}

}  // namespace bruntel
