#include "index/node_search.h"

#include "index/prefetch.h"

namespace bruntel {

NodeSearch searchNode(const IndexNode& node, const IndexEntry& key) {
  int low = 0;
  int high = node.count - 1;
  while (high >= low) {
    int mid = (low + high) / 2;
    int order = comparePhrases(key, node.entries[mid]);
    if (order < 0) {
      high = mid - 1;
    } else if (order > 0) {
      low = mid + 1;
    } else {
      return {true, mid};
    }
  }
  return {false, low};
}

namespace {

NodeSearch fetchAndSearch(const IndexNode& node, const IndexEntry& key) {
  prefetchPhrases(node);
  return searchNode(node, key);
}

// Goes down from `node`, whose search for the key gave `search`.
FindResult descend(IndexNode* node, NodeSearch search, const IndexEntry& key) {
  for (;;) {
    if (search.present) return {true, node, search.position};
    IndexNode* child = node->children[search.position].get();
    if (child == nullptr) return {false, node, search.position};
    node = child;
    search = fetchAndSearch(*node, key);
  }
}

}  // namespace

FindResult findEntryBelow(IndexNode& node, const IndexEntry& key) {
  return descend(&node, fetchAndSearch(node, key), key);
}

FindResult findEntryAfter(IndexNode& start, const IndexEntry& key) {
  IndexNode* node = &start;
  NodeSearch search = fetchAndSearch(*node, key);
  while (!search.present && search.position == node->count) {
    // The entry that bounds `node`'s subtree on the right is the one after
    // the link to it in the first ancestor that does not link it last.
    const IndexNode* child = node;
    IndexNode* up = node->parent;
    while (up != nullptr && up->children[up->count].get() == child) {
      child = up;
      up = up->parent;
    }
    if (up == nullptr) break;
    const int slot = childSlot(*up, *child);
    int order = comparePhrases(key, up->entries[slot]);
    if (order < 0) break;
    if (order == 0) return {true, up, slot};
    node = up;
    search = fetchAndSearch(*node, key);
  }
  return descend(node, search, key);
}

}  // namespace bruntel
