#pragma once

#include <string>

namespace bruntel {

class IndexTree;
class TextReader;

enum class ScanResult { done, refused };

struct ScanOutcome {
  ScanResult result = ScanResult::done;
  std::string refusedPhrase;  // exactly as read, when refused
};

// Reads a help source to its end and inserts every ";INDEX" phrase of each
// ";CONTEXT" block, with the block's name, into `index`, in reading order.
// Stops at the first phrase already present. Running out of memory throws
// std::bad_alloc.
ScanOutcome scanSource(TextReader& source, IndexTree& index);

}  // namespace bruntel
