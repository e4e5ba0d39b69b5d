#include "index/index_tree.h"

#include <algorithm>
#include <new>
#include <utility>

namespace bruntel {
namespace {

constexpr int kMaxEntries = IndexNode::kMaxEntries;
constexpr int kKeep = 3;  // entries each half keeps when a full node splits
// A tree of 3-entry nodes this deep would hold more entries than memory.
constexpr int kMaxHeight = 48;

// The nodes one insertion will need, allocated up front; those not taken
// are freed again.
class SpareNodes {
 public:
  explicit SpareNodes(int count) {
    for (; allocated < count; ++allocated) {
      nodes[allocated] = new (std::nothrow) IndexNode;
      if (nodes[allocated] == nullptr) {
        release();
        throw std::bad_alloc();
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

  IndexNode* nodes[kMaxHeight + 1] = {};
  int allocated = 0;
  int taken = 0;
};

struct NodeSearch {
  bool present;
  int position;
};

// Binary search in one node; the position is the number of entries that
// sort before the key, or the slot of the equal entry.
NodeSearch searchNode(const IndexNode& node, const IndexEntry& key) {
  node.prefetchPhrases();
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

void prefetchNode(const IndexNode* node) {
  const char* bytes = reinterpret_cast<const char*>(node);
  for (std::size_t offset = 0; offset < sizeof(IndexNode); offset += 64) {
    __builtin_prefetch(bytes + offset);
  }
}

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
// placed in the parent, and the returned link is `fresh`.
std::unique_ptr<IndexNode> splitNode(IndexNode& node, int pos,
                                     IndexEntry& carry,
                                     std::unique_ptr<IndexNode> right,
                                     std::unique_ptr<IndexNode> fresh) {
  IndexEntry entries[kMaxEntries + 1];
  std::unique_ptr<IndexNode> links[kMaxEntries + 2];
  for (int i = 0, from = 0; i <= kMaxEntries; ++i) {
    if (i != pos) entries[i] = std::move(node.entries[from++]);
  }
  entries[pos] = std::move(carry);
  for (int i = 0, from = 0; i <= kMaxEntries + 1; ++i) {
    if (i != pos + 1) links[i] = std::move(node.children[from++]);
  }
  links[pos + 1] = std::move(right);
  for (int i = 0; i < kKeep; ++i) node.entries[i] = std::move(entries[i]);
  for (int i = 0; i <= kKeep; ++i)
    adopt(node, node.children[i], std::move(links[i]));
  node.count = kKeep;
  for (int i = 0; i < kKeep; ++i)
    fresh->entries[i] = std::move(entries[kKeep + 1 + i]);
  for (int i = 0; i <= kKeep; ++i) {
    adopt(*fresh, fresh->children[i], std::move(links[kKeep + 1 + i]));
  }
  fresh->count = kKeep;
  carry = std::move(entries[kKeep]);
  return fresh;
}

}  // namespace

IndexTree::~IndexTree() = default;

IndexTree::FindResult IndexTree::findEntry(const IndexEntry& key) const {
  FindResult result;
  IndexNode* node = root.get();
  while (node != nullptr) {
    NodeSearch search = searchNode(*node, key);
    result.node = node;
    result.position = search.position;
    if (search.present) {
      result.present = true;
      return result;
    }
    node = node->children[search.position].get();
  }
  return result;
}

void IndexTree::prefetchPaths(const IndexEntry* keys, std::size_t count) const {
  // A tree this low fits in the caches, where the extra search costs more
  // than the misses it would save.
  constexpr int kMinHeight = 7;
  int height = 0;
  for (const IndexNode* n = root.get(); n != nullptr && height < kMinHeight;
       n = n->children[0].get()) {
    ++height;
  }
  if (height < kMinHeight) return;

  const IndexNode* nodes[kPrefetchBatch];
  count = std::min(count, kPrefetchBatch);
  for (std::size_t i = 0; i < count; ++i) nodes[i] = root.get();
  // One level at a time for every key: each pass asks for the next nodes of
  // all keys before any of them is needed.
  for (bool descending = root != nullptr; descending;) {
    descending = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (nodes[i] != nullptr) nodes[i]->prefetchPhrases();
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (nodes[i] == nullptr) continue;
      NodeSearch search = searchNode(*nodes[i], keys[i]);
      nodes[i] =
          search.present ? nullptr : nodes[i]->children[search.position].get();
      if (nodes[i] != nullptr) {
        prefetchNode(nodes[i]);
        descending = true;
      }
    }
  }
}

bool IndexTree::insertEntry(const IndexEntry& key) {
  FindResult where = findEntry(key);
  if (where.present) return false;
  IndexEntry carry(key);
  if (key.text && !carry.text) throw std::bad_alloc();
  return insertOwned(carry, where);
}

bool IndexTree::insertEntry(IndexEntry&& key) {
  FindResult where = findEntry(key);
  if (where.present) return false;
  return insertOwned(key, where);
}

bool IndexTree::insertOwned(IndexEntry& carry, const FindResult& where) {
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
      return true;
    }
    right = splitNode(*node, pos, carry, std::move(right), spare.take());
    node = node->parent;
    if (node != nullptr) pos = searchNode(*node, carry).position;
  }
  std::unique_ptr<IndexNode> newRoot = spare.take();
  newRoot->count = 1;
  newRoot->entries[0] = std::move(carry);
  adopt(*newRoot, newRoot->children[0], std::move(root));
  adopt(*newRoot, newRoot->children[1], std::move(right));
  root = std::move(newRoot);
  return true;
}

void IndexTree::forEachEntry(Visitor visitor, void* data) const {
  forEach([visitor, data](const IndexEntry& entry) { visitor(entry, data); });
}

}  // namespace bruntel
