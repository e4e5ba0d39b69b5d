#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/string_list.h"

namespace bruntel {

class DosFiles;

// The items of the command line: every argument after the program name,
// each cut at commas (each comma an item of its own) and trimmed of white
// space. "@name" stands for the lines of the response file `name`, read in
// pieces of 79 characters; response files do not nest, have no comments,
// and one that cannot be opened adds nothing. Every response file is read
// here, before any source.
class ArgList : public StringList {
 public:
  ArgList(int argc, const char* const* argv, DosFiles& files);

  // Where an item came from: a line of a response file, or (no file) the
  // command line itself.
  struct Place {
    const std::string* file = nullptr;  // the response file, as shown
    std::size_t line = 0;               // its line, from 1
  };
  Place place(std::size_t i) const;

  // What the list made of a response file that the checker reports.
  struct ResponseNote {
    enum class Kind : std::uint8_t {
      cannotOpen,        // adds nothing; `file` as the argument named it
      lineCut,           // longer than a piece, so split piece by piece
      looksLikeComment,  // begins with `mark`, and is read as names all the
                         // same
    };
    Kind kind = Kind::cannotOpen;
    std::string file;  // as shown, but for cannotOpen
    std::size_t line = 0;
    char mark = 0;
  };
  const std::vector<ResponseNote>& responseNotes() const { return notes; }

  // The characters of a response-file line taken at a time.
  static constexpr std::size_t kResponsePiece = 79;

 private:
  void readResponseFile(const std::string& name, DosFiles& files);
  // From item count() on, the items come from `file` (0: the command line;
  // else 1 + its index in `responseFiles`) at `line`.
  void placeNext(std::uint32_t file, std::size_t line);

  struct PlaceRun {
    std::size_t first;  // the first item of the run
    std::uint32_t file;
    std::size_t line;
  };
  std::vector<std::string> responseFiles;
  std::vector<PlaceRun> places;  // by `first`, one for each line with items
  std::vector<ResponseNote> notes;
};

// Adds the comma items and trimmed tokens of `text` to `list`.
void splitArguments(std::string_view text, StringList& list);

}  // namespace bruntel
