#pragma once

#include <cstdint>
#include <memory>

#include "index/index_entry.h"

// Private to index/: the nodes of a tree, and the search and the
// one-by-one insertion of the tree's contract over them, for the tree's own
// code, its tests and testing/'s tree check.

namespace bruntel {

// A B-tree node. Slots 0 to count-1 of `entries` hold entries in strictly
// ascending order; an inner node links count+1 children, a leaf none.
struct IndexNode {
  static constexpr int kMaxEntries = 6;

  std::int16_t count = 0;
  IndexNode* parent = nullptr;
  IndexEntry entries[kMaxEntries];
  std::unique_ptr<IndexNode> children[kMaxEntries + 1];

  bool isLeaf() const { return children[0] == nullptr; }
};

// Where a key is, or where it would go.
struct FindResult {
  bool present = false;
  IndexNode* node = nullptr;  // null only when the tree is empty
  int position = 0;  // the equal entry's slot, or the entries before the key
};

// Searches the tree under `root`, null when it is empty, from the root
// down, by a binary search in each node.
FindResult findEntry(IndexNode* root, const IndexEntry& key);

// Moves `carry` into the tree whose root `root` links, at `where`, which
// findEntry gave for it; splits the full nodes on the way up, and the root
// too when it is full. Exhausted memory throws std::bad_alloc before
// anything changes, `carry` still holding its phrase.
void insertAt(std::unique_ptr<IndexNode>& root, IndexEntry& carry,
              const FindResult& where);

}  // namespace bruntel
