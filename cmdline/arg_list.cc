/*
 * Flattens the arguments into one list of items and remembers where each came from. Arguments and
 * response-file lines go through the same splitter, which appends to the list; before each split,
 * the place of the coming items is recorded against the current item count. That order matters: a
 * place recorded afterwards would miss the items just added.
 */
#include "cmdline/arg_list.h"

#include <algorithm>
#include <string>

#include "dos/ascii.h"
#include "dos/text_file.h"
#include "host/dos_files.h"

namespace bruntel {
namespace {

// The first character of `piece` after its blanks, or 0.
char firstNonBlank(std::string_view piece) {
  for (char c : piece) {
    if (!isSpace(c)) return c;
  }
  return 0;
}

}  // namespace

void ArgList::placeNext(std::uint32_t file, std::size_t line) {
  if (!places.empty()) {
    PlaceRun& last = places.back();
    if (last.file == file && last.line == line) return;
    // A run that got no item gives way to the next.
    if (last.first == count()) {
      last = {count(), file, line};
      return;
    }
  }
  // Reached only when the last run has items, so `first` strictly increases from run to run, as
  // the binary search in place() needs.
  places.push_back({count(), file, line});
}

ArgList::Place ArgList::place(std::size_t i) const {
  auto after = std::upper_bound(
      places.begin(), places.end(), i,
      [](std::size_t item, const PlaceRun& run) { return item < run.first; });
  if (after == places.begin()) return {};
  // The last run that starts at or before `i`: with runs from 0, 1 and 4, item 3 belongs to the
  // run from 1.
  const PlaceRun& run = *(after - 1);
  if (run.file == 0) return {};
  return {&responseFiles[run.file - 1], run.line};
}

void ArgList::readResponseFile(const std::string& name, DosFiles& files) {
  DosFiles::ResponseFile opened = files.openResponseFile(name);
  if (!opened.source) {
    notes.push_back({ResponseNote::Kind::cannotOpen, name, 0, 0});
    return;
  }
  responseFiles.push_back(std::move(opened.shown));
  const std::string& shown = responseFiles.back();
  // Taken after the push, so the first file gets 1 and 0 stays free for the command line.
  const auto file = static_cast<std::uint32_t>(responseFiles.size());
  TextReader reader(std::move(opened.source));
  PieceLines lines(kResponsePiece);
  bool noted = false;  // the line's cut is noted once
  while (reader.good()) {
    std::string_view piece = reader.readLine(kResponsePiece);
    if (!lines.take(piece)) {
      noted = false;
      const char first = firstNonBlank(beforeNul(piece));
      if (first == ';' || first == '#') {
        notes.push_back({ResponseNote::Kind::looksLikeComment, shown,
                         lines.number(), first});
      }
    } else if (!piece.empty() && !noted) {
      // A line of 200 characters comes as 79, 79 and 42, and only its second piece adds a note.
      notes.push_back({ResponseNote::Kind::lineCut, shown, lines.number(), 0});
      noted = true;
    }
    placeNext(file, lines.number());
    splitArguments(piece, *this);
  }
}

void splitArguments(std::string_view text, StringList& list) {
  text = beforeNul(text);
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ',') {
      list.add(",");
      ++at;
    } else if (isSpace(text[at])) {
      ++at;
    } else {
      // Blanks inside a token stay. `text[at]` is not blank, so the trimming below stops before
      // the token is empty.
      std::size_t end = text.find(',', at);
      if (end == std::string_view::npos) end = text.size();
      while (isSpace(text[end - 1])) --end;
      list.add(text.substr(at, end - at));
      at = end;
    }
  }
}

ArgList::ArgList(int argc, const char* const* argv, DosFiles& files) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (!argument.empty() && argument[0] == '@') {
      readResponseFile(std::string(argument.substr(1)), files);
    } else {
      placeNext(0, 0);
      splitArguments(argument, *this);
    }
  }
}

}  // namespace bruntel
