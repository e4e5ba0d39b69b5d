#include "index/index_tree.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "index/batch_insertion.h"
#include "index/collected_entries.h"
#include "index/index_node.h"
#include "index/node_insertion.h"
#include "index/node_search.h"
#include "index/out_of_memory.h"
#include "index/prefetch.h"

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

  IndexNode* nodes[kMaxHeight + 1];  // the first `allocated` are set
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

// Calls `visit(entry)` for every entry under `node` in order. A visitor
// that reads no phrase has none fetched ahead.
template <bool kReadsPhrases, typename Visit>
void walk(const IndexNode& node, const Visit& visit) {
  if (node.isLeaf()) {
    for (int i = 0; i < node.count; ++i) visit(node.entries[i]);
    return;
  }
  // The children lie wherever they were made: each is asked for two turns
  // ahead and its phrases one turn ahead, so that its entries are there
  // when the walk reaches them.
  const int last = node.count;
  prefetchNode(node.children[0].get());
  prefetchNode(node.children[1].get());
  if (kReadsPhrases) prefetchPhrases(*node.children[0]);
  for (int i = 0; i <= last; ++i) {
    if (i + 2 <= last) prefetchNode(node.children[i + 2].get());
    if (kReadsPhrases && i + 1 <= last) prefetchPhrases(*node.children[i + 1]);
    walk<kReadsPhrases>(*node.children[i], visit);
    if (i < last) visit(node.entries[i]);
  }
}

}  // namespace

IndexTree::IndexTree() = default;
IndexTree::IndexTree(const BatchLimits& limits) : limits(limits) {}
IndexTree::~IndexTree() = default;

FindResult findEntry(const IndexTree& tree, const IndexEntry& key) {
  const std::unique_ptr<IndexNode>& root = IndexTree::Nodes::root(tree);
  if (!root) return {};
  return findEntryBelow(*root, key);
}

bool IndexTree::contains(const IndexEntry& key) const {
  if (collected) return collected->contains(key);
  return findEntry(*this, key).present;
}

void IndexTree::complete() const {
  if (!collected) return;
  // Spent whether the build succeeds or runs out of memory.
  const std::unique_ptr<CollectedEntries> taken = std::move(collected);
  root = taken->build();
}

bool IndexTree::insertEntry(const IndexEntry& key) {
  FindResult where = findEntry(*this, key);
  if (where.present) return false;
  IndexEntry carry(key);
  if (key.text && !carry.text) throwOutOfMemory();
  insertOwned(*this, carry, where);
  return true;
}

const IndexEntry* IndexTree::insertEntries(std::span<IndexEntry> entries) {
  if (!root) {
    if (!collected) collected = std::make_unique<CollectedEntries>();
    return collected->add(entries);
  }
  return insertBatch(*this, entries, limits);
}

IndexNode* insertOwned(IndexTree& tree, IndexEntry& carry,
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
  // Where the new entry settles: it goes up with a split only while it is
  // the median.
  IndexNode* home = nullptr;
  while (node != nullptr) {
    if (node->count < kMaxEntries) {
      insertIntoNode(*node, pos, carry, std::move(right));
      return home != nullptr ? home : node;
    }
    right = splitNode(*node, pos, carry, std::move(right), spare.take());
    if (home == nullptr && pos != kKeep)
      home = pos < kKeep ? node : right.get();
    IndexNode* split = node;
    node = node->parent;
    if (node != nullptr) pos = childSlot(*node, *split);
  }
  std::unique_ptr<IndexNode> newRoot = spare.take();
  newRoot->count = 1;
  newRoot->entries[0] = std::move(carry);
  std::unique_ptr<IndexNode>& root = rootLink(tree);
  adopt(*newRoot, newRoot->children[0], std::move(root));
  adopt(*newRoot, newRoot->children[1], std::move(right));
  root = std::move(newRoot);
  return home != nullptr ? home : root.get();
}

void IndexTree::forEachEntry(Visitor visitor, void* data) const {
  complete();
  if (!root) return;
  prefetchPhrases(*root);
  walk<true>(*root, [visitor, data](const IndexEntry& entry) {
    visitor(entry, data);
  });
}

void IndexTree::forEachContext(ContextVisitor visitor, void* data) const {
  complete();
  if (!root) return;
  walk<false>(*root, [visitor, data](const IndexEntry& entry) {
    visitor(entry.context, data);
  });
}

}  // namespace bruntel
