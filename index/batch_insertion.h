#pragma once

#include <cstddef>
#include <span>

#include "index/index_entry.h"
#include "index/index_tree.h"

// Private to index/: how IndexTree::insertEntries takes a batch.

namespace bruntel {

// When a batch goes in sorted, and in what pieces. insertEntries uses the
// defaults, which suit large trees; the tree's tests and its fuzzer set them
// small, so that the sorted path runs on small trees.
struct BatchLimits {
  // Keys inserted by one sort; a larger batch is taken in pieces.
  std::size_t sortedBatch = 2048;
  // Below this height each key's search starts where the one before it
  // ended; from this height on, the searches of a group go down side by
  // side from where their paths part, so that their misses overlap. A tree
  // this low stays in the caches, where there are few misses to overlap.
  int minGroupHeight = 7;
  // Keys whose searches run side by side, so that their misses overlap.
  std::size_t searchGroup = 32;
};

// Does what IndexTree::insertEntries does, with `limits` for the defaults.
// The entries go in in order of phrase, each from where its search ended
// in the tree as it was: consecutive phrases share most of their path,
// which is then already in the cache. The buffers this takes are on the
// heap.
const IndexEntry* insertBatch(IndexTree& tree, std::span<IndexEntry> entries,
                              const BatchLimits& limits);

}  // namespace bruntel
