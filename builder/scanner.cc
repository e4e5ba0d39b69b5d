#include "builder/scanner.h"

#include <new>
#include <string_view>

#include "host/ascii.h"
#include "host/text_file.h"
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
  while (at < line.size() && isSpace(static_cast<unsigned char>(line[at]))) ++at;
  return at;
}

bool isNameChar(char c) {
  auto byte = static_cast<unsigned char>(c);
  return isLetter(byte) || isDigit(byte) || c == '_';
}

// A NUL byte ends the line for every test.
std::string_view readLine(TextReader& source) {
  std::string_view line = source.readLine(kLineChars);
  return line.substr(0, line.find('\0'));
}

}  // namespace

ScanOutcome scanSource(TextReader& source, IndexTree& index, IndexEntry& working) {
  char contextName[IndexEntry::kContextLength + 1];
  while (source.good()) {
    std::string_view line = readLine(source);
    if (!startsWithKeyword(line, ";CONTEXT")) continue;

    std::size_t at = skipSpace(line, 8);
    std::size_t length = 0;
    while (at < line.size() && length < IndexEntry::kContextLength && isNameChar(line[at])) {
      contextName[length++] = line[at++];
    }
    contextName[length] = '\0';

    while (source.good()) {
      line = readLine(source);
      if (startsWithKeyword(line, ";ENDCONTEXT")) break;
      if (!startsWithKeyword(line, ";INDEX")) continue;
      std::string_view phrase = line.substr(skipSpace(line, 6));
      working = IndexEntry(phrase, std::string_view(contextName, length));
      if (!working.text) throw std::bad_alloc();
      if (!index.insertEntry(std::move(working))) {
        return {ScanResult::refused, std::string(phrase)};
      }
    }
  }
  return {};
}

}  // namespace bruntel
