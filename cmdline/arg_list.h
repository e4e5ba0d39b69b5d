#pragma once

#include <string_view>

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
};

// Adds the comma items and trimmed tokens of `text` to `list`.
void splitArguments(std::string_view text, StringList& list);

}  // namespace bruntel
