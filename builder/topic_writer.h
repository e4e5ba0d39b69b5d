#pragma once

#include <string_view>

namespace bruntel {

class IndexTree;
class TextWriter;

// Writes the help topic "hcIndex" with context number `contextNumber`: the
// phrases of `index` in order as links under letter headings, then the
// ";LINK" line of each phrase in the same order. Write failures are left in
// `out` for its `finish` to report.
void writeTopic(TextWriter& out, const IndexTree& index,
                std::string_view contextNumber);

}  // namespace bruntel
