#pragma once

#include <cstddef>

#include "index/index_node.h"

// Private to index/: asking for a node's memory ahead of need.

namespace bruntel {

// A node's entries and links, which lie wherever the node was made.
inline void prefetchNode(const IndexNode* node) {
  const char* bytes = reinterpret_cast<const char*>(node);
  for (std::size_t offset = 0; offset < sizeof(IndexNode); offset += 64)
    __builtin_prefetch(bytes + offset);
}

// All the node's phrases at once: they lie wherever they were allocated,
// and fetched together they cost one miss instead of one per comparison.
inline void prefetchPhrases(const IndexNode& node) {
  for (int i = 0; i < node.count; ++i)
    __builtin_prefetch(node.entries[i].text.get());
}

}  // namespace bruntel
