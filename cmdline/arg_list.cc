/*
 * Turns the command line into one flat list of items. The constructor passes a plain argument to
 * splitArguments and an "@" argument to readResponseFile, which sends the file's pieces through
 * the same splitter, so an "@" inside a file is ordinary text.
 */
#include "cmdline/arg_list.h"

#include <string>

#include "dos/ascii.h"
#include "dos/text_file.h"
#include "host/dos_files.h"

namespace bruntel {

void ArgList::readResponseFile(const std::string& name, DosFiles& files) {
  std::unique_ptr<ByteSource> source = files.openResponseFile(name);
  if (!source) {
    notes.push_back({name, 0});
    return;
  }
  TextReader reader(std::move(source));
  PieceLines lines(kResponsePiece);
  bool noted = false;  // the line's cut is noted once
  while (reader.good()) {
    std::string_view piece = reader.readLine(kResponsePiece);
    if (!lines.take(piece)) {
      noted = false;
    } else if (!piece.empty() && !noted) {
      // A line of 100 characters comes as pieces of 79 and 21 and is noted once, at the second.
      notes.push_back({name, lines.number()});
      noted = true;
    }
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
      // Blanks inside a token stay, as in "one two". text[at] is no white space, so trimming stops
      // there at the latest.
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
      splitArguments(argument, *this);
    }
  }
}

}  // namespace bruntel
