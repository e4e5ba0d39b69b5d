#pragma once

#include <cstdint>
#include <memory>

#include "index/index_entry.h"
#include "index/index_tree.h"

// Private to index/: the tree's nodes, for the tree's own code, its tests
// and testing/'s tree check.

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
  int position = 0;           // entries in `node` that sort before the key
};

// The nodes, built first if they are not yet (IndexTree::complete).
struct IndexTree::Nodes {
  static std::unique_ptr<IndexNode>& root(IndexTree& tree) {
    tree.complete();
    return tree.root;
  }
  static const std::unique_ptr<IndexNode>& root(const IndexTree& tree) {
    tree.complete();
    return tree.root;
  }
};

// The link that holds the root, which a split of the root replaces.
inline std::unique_ptr<IndexNode>& rootLink(IndexTree& tree) {
  return IndexTree::Nodes::root(tree);
}
// Null while the tree is empty.
inline IndexNode* rootNode(IndexTree& tree) { return rootLink(tree).get(); }
inline const IndexNode* rootNode(const IndexTree& tree) {
  return IndexTree::Nodes::root(tree).get();
}

FindResult findEntry(const IndexTree& tree, const IndexEntry& key);

}  // namespace bruntel
