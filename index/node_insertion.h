#pragma once

#include "index/index_entry.h"
#include "index/index_node.h"
#include "index/index_tree.h"

// Private to index/: how an entry goes into the place a search gave.

namespace bruntel {

// Moves `carry` in at `where`, which findEntry gave for it in `tree` as it
// is, and returns the node that then holds it: where the search for the
// next of keys taken in order of phrase starts.
IndexNode* insertOwned(IndexTree& tree, IndexEntry& carry,
                       const FindResult& where);

}  // namespace bruntel
