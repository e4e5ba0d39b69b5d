#pragma once

#include "index/index_entry.h"
#include "index/index_node.h"

// Private to index/: how the tree finds a key, for the tree's own code and
// its tests.

namespace bruntel {

struct NodeSearch {
  bool present;
  int position;  // the equal entry's slot, or the entries that sort before
};

// Binary search over the node's entries. Asks for none of their phrases
// ahead: callers that search many nodes at once ask for them first.
NodeSearch searchNode(const IndexNode& node, const IndexEntry& key);

// Gives what findEntry gives, for a key whose place lies under `node`, as
// every key's place lies under the root.
FindResult findEntryBelow(IndexNode& node, const IndexEntry& key);

// What findEntry gives, for a key that sorts after a key whose place lies
// under `start`, as the next of keys taken in order of phrase does: the key
// lies under `start` unless it sorts after its last entry, and only the
// entries that bound `start`'s subtree on the right are compared on the way
// up.
FindResult findEntryAfter(IndexNode& start, const IndexEntry& key);

// Where `parent` links `child`: found by the links alone, without reading
// a phrase.
inline int childSlot(const IndexNode& parent, const IndexNode& child) {
  int slot = 0;
  while (parent.children[slot].get() != &child) ++slot;
  return slot;
}

}  // namespace bruntel
