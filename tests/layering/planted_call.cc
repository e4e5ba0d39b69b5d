// Index code planted for the layering probe: it reaches for a function of
// dos/, which the index may not use, through a declaration of its own, so
// that no include check sees it. Only the link can tell.
#include <string>
#include <string_view>

#include "index/index_entry.h"

namespace bruntel {

#ifdef PLANTED_CALL_WRONG
std::string upperCased(std::string_view text);
#endif

std::string plantedCall() {
#ifdef PLANTED_CALL_WRONG
  return upperCased("x");
#else
  IndexEntry entry("x", "");
  return entry.text.get();
#endif
}

}  // namespace bruntel
