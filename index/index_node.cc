#include "index/index_node.h"

#include <new>
#include <utility>

#include "index/out_of_memory.h"

namespace bruntel {
namespace {

constexpr int kMaxEntries = IndexNode::kMaxEntries;
constexpr int kKeep = 3;  // entries each half keeps when a full node splits
// A tree of 3-entry nodes this deep would hold more entries than memory.
constexpr int kMaxHeight = 48;

struct NodeSearch {
  bool present;
  int position;
};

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

// Where `parent` links `child`: found by the links alone, without reading
// a phrase.
int childSlot(const IndexNode& parent, const IndexNode& child) {
  int slot = 0;
  while (parent.children[slot].get() != &child) ++slot;
  return slot;
}

// The nodes one insertion will need, allocated up front; those not taken
// are freed again.
class SpareNodes {
 public:
  explicit SpareNodes(int count) {
    for (; allocated < count; ++allocated) {
      nodes[allocated] = new (std::nothrow) IndexNode;
      if (nodes[allocated] == nullptr) {
        release();
        throwOutOfMemory();
      }
    }
  }
  SpareNodes(const SpareNodes&) = delete;
  SpareNodes& operator=(const SpareNodes&) = delete;
  ~SpareNodes() { release(); }

  std::unique_ptr<IndexNode> take() {
    return std::unique_ptr<IndexNode>(nodes[taken++]);
  }

 private:
  void release() {
    for (int i = taken; i < allocated; ++i) delete nodes[i];
    taken = allocated;
  }

  IndexNode* nodes[kMaxHeight + 1] = {};  // the first `allocated` are set
  int allocated = 0;
  int taken = 0;
};

void adopt(IndexNode& node, std::unique_ptr<IndexNode>& child,
           std::unique_ptr<IndexNode> link) {
  child = std::move(link);
  if (child) child->parent = &node;
}

// Puts `carry` at `pos` of a node that has room, with `right` behind it.
void insertIntoNode(IndexNode& node, int pos, IndexEntry& carry,
                    std::unique_ptr<IndexNode> right) {
  for (int i = node.count; i > pos; --i) {
    node.entries[i] = std::move(node.entries[i - 1]);
    node.children[i + 1] = std::move(node.children[i]);
  }
  node.entries[pos] = std::move(carry);
  adopt(node, node.children[pos + 1], std::move(right));
  ++node.count;
}

// Splits a full node that must take `carry` at `pos` with `right` behind
// it, into itself and `fresh`. Afterwards `carry` is the median, to be
// placed in the parent, and the returned link is `fresh`. Only what moves
// to `fresh` is touched beyond the node itself.
std::unique_ptr<IndexNode> splitNode(IndexNode& node, int pos,
                                     IndexEntry& carry,
                                     std::unique_ptr<IndexNode> right,
                                     std::unique_ptr<IndexNode> fresh) {
  // The entries after the median and the links around them move on; the
  // median is carry itself when its place is the middle.
  const int from = pos <= kKeep ? kKeep : kKeep + 1;
  for (int i = from; i < kMaxEntries; ++i)
    fresh->entries[i - from] = std::move(node.entries[i]);
  fresh->count = static_cast<std::int16_t>(kMaxEntries - from);
  const int link = pos < kKeep ? kKeep : kKeep + 1;
  const int slot = pos == kKeep ? 1 : 0;
  for (int i = link; i <= kMaxEntries; ++i)
    adopt(*fresh, fresh->children[slot + i - link],
          std::move(node.children[i]));
  node.count = kKeep;
  if (pos == kKeep) {
    adopt(*fresh, fresh->children[0], std::move(right));
    return fresh;
  }
  IndexEntry median = std::move(node.entries[pos < kKeep ? kKeep - 1 : kKeep]);
  if (pos < kKeep) {
    node.count = kKeep - 1;
    insertIntoNode(node, pos, carry, std::move(right));
  } else {
    insertIntoNode(*fresh, pos - kKeep - 1, carry, std::move(right));
  }
  carry = std::move(median);
  return fresh;
}

}  // namespace

FindResult findEntry(IndexNode* root, const IndexEntry& key) {
  for (IndexNode* node = root; node != nullptr;) {
    const NodeSearch search = searchNode(*node, key);
    if (search.present) return {true, node, search.position};
    IndexNode* child = node->children[search.position].get();
    if (child == nullptr) return {false, node, search.position};
    node = child;
  }
  return {};
}

void insertAt(std::unique_ptr<IndexNode>& root, IndexEntry& carry,
              const FindResult& where) {
  // Allocate every node the insertion needs before touching the tree, so
  // that running out of memory leaves it as it was: one per full node on
  // the way up, and a new root if the splits reach the top.
  int needed = 0;
  IndexNode* node = where.node;
  while (node != nullptr && node->count == kMaxEntries) {
    ++needed;
    node = node->parent;
  }
  if (node == nullptr) ++needed;
  SpareNodes spare(needed);

  std::unique_ptr<IndexNode> right;
  node = where.node;
  int pos = where.position;
  while (node != nullptr) {
    if (node->count < kMaxEntries) {
      insertIntoNode(*node, pos, carry, std::move(right));
      return;
    }
    right = splitNode(*node, pos, carry, std::move(right), spare.take());
    IndexNode* split = node;
    node = node->parent;
    if (node != nullptr) pos = childSlot(*node, *split);
  }
  std::unique_ptr<IndexNode> newRoot = spare.take();
  newRoot->count = 1;
  newRoot->entries[0] = std::move(carry);
  adopt(*newRoot, newRoot->children[0], std::move(root));
  adopt(*newRoot, newRoot->children[1], std::move(right));
  root = std::move(newRoot);
}

}  // namespace bruntel
