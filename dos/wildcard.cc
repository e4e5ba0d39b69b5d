/*
 * Matches the name fields and then the extension fields, each in one forward pass that never backs
 * up.
 */
#include "dos/wildcard.h"

#include "dos/ascii.h"
#include "dos/dos_path.h"

namespace bruntel {
namespace {

bool matchesField(std::string_view pattern, std::string_view field) {
  std::size_t at = 0;
  for (char p : pattern) {
    // What follows the star is ignored, so "A*Z" matches "abc".
    if (p == '*') return true;
    if (p == '?') {
      // Takes a character whenever one is left, so "A?C" fails on "ac": nothing remains for the C.
      if (at < field.size()) ++at;
      continue;
    }
    if (at == field.size() || !equalsIgnoringCase(p, field[at])) return false;
    ++at;
  }
  return at == field.size();
}

// The extension field is what follows the dot.
std::string_view field(std::string_view extension) {
  return extension.empty() ? extension : extension.substr(1);
}

}  // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name) {
  NameAndExtension p = splitAtLastDot(pattern);
  NameAndExtension n = splitAtLastDot(name);
  return matchesField(p.name, n.name) &&
         matchesField(field(p.extension), field(n.extension));
}

}  // namespace bruntel
