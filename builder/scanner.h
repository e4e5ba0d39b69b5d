#pragma once

#include <string>

namespace bruntel {

class IndexEntry;
class IndexTree;
class TextReader;

enum class ScanResult { done, refused };

struct ScanOutcome {
  ScanResult result = ScanResult::done;
  std::string refusedPhrase;  // exactly as read, when refused
};

// Reads a help source to its end and inserts every ";INDEX" phrase of each
// ";CONTEXT" block, with the block's name, into `index`, passing it through
// `working`. Stops at the first phrase already present, without reading
// further. Running out of memory throws std::bad_alloc.
ScanOutcome scanSource(TextReader& source, IndexTree& index, IndexEntry& working);

}  // namespace bruntel
