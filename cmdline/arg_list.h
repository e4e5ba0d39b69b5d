#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/string_list.h"

namespace bruntel {

class DosFiles;

// The items of the command line: every argument after the program name,
// each cut at commas (each comma an item of its own) and trimmed of white
// space. "@name" stands for the lines of the response file `name`, read in
// pieces of 79 characters; response files do not nest, and one that cannot
// be opened adds nothing.
class ArgList : public StringList {
 public:
  ArgList(int argc, const char* const* argv, DosFiles& files);

  // What the list made of a response file that the checker reports: one
  // that could not be opened (line 0), or a line longer than a piece,
  // which was split piece by piece.
  struct ResponseNote {
    std::string name;  // as the argument gave it
    std::size_t line = 0;
  };
  const std::vector<ResponseNote>& responseNotes() const { return notes; }

  // The characters of a response-file line taken at a time.
  static constexpr std::size_t kResponsePiece = 79;

 private:
  void readResponseFile(const std::string& name, DosFiles& files);

  std::vector<ResponseNote> notes;
};

// Adds the comma items and trimmed tokens of `text` to `list`.
void splitArguments(std::string_view text, StringList& list);

}  // namespace bruntel
