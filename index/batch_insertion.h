#pragma once

#include <cstddef>
#include <span>

#include "index/index_entry.h"
#include "index/index_tree.h"

// Private to index/: how IndexTree::insertEntries takes a batch.

namespace bruntel {

// Does what IndexTree::insertEntries does, with `limits` for the tree's.
// The entries go in in order of phrase, each from where its search ended
// in the tree as it was: consecutive phrases share most of their path,
// which is then already in the cache. The buffers this takes are on the
// heap.
const IndexEntry* insertBatch(IndexTree& tree, std::span<IndexEntry> entries,
                              const BatchLimits& limits);

}  // namespace bruntel
