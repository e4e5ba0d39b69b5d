#pragma once

#include <string_view>

namespace bruntel {

// DOS wildcard matching of one file name. Pattern and name are each split at
// their last dot into a name field and an extension field (no dot: an empty
// extension). In a field "*" matches the rest of it, "?" one character or
// nothing at the end of it, anything else itself with ASCII case ignored.
bool matchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace bruntel
