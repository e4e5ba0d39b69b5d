#include "index/index_tree.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "index/node_search.h"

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

// Keys inserted by one sort; a larger batch is taken in pieces.
constexpr std::size_t kSortedBatch = 4096;
// Keys whose searches run side by side.
constexpr std::size_t kSearchGroup = 32;

// The order of comparePhrases, on the phrases alone.
int compareTexts(const char* a, const char* b) {
  if (!a || !b) return (a != nullptr) - (b != nullptr);
  return std::strcmp(a, b);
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

void walk(const IndexNode& node, IndexTree::Visitor visitor, void* data) {
  prefetchPhrases(node);
  for (int i = 0; i < node.count; ++i) {
    if (node.children[i]) walk(*node.children[i], visitor, data);
    visitor(node.entries[i], data);
  }
  if (node.children[node.count])
    walk(*node.children[node.count], visitor, data);
}

}  // namespace

IndexTree::~IndexTree() = default;

IndexTree::FindResult IndexTree::findEntry(const IndexEntry& key) const {
  if (!root) return {};
  return findEntryFrom(*root, key);
}

bool IndexTree::insertEntry(const IndexEntry& key) {
  FindResult where = findEntry(key);
  if (where.present) return false;
  IndexEntry carry(key);
  if (key.text && !carry.text) throw std::bad_alloc();
  insertOwned(carry, where);
  return true;
}

std::size_t IndexTree::insertEntries(IndexEntry* entries, std::size_t count) {
  std::size_t added = 0;
  while (added < count) {
    std::size_t size = std::min(count - added, kSortedBatch);
    std::size_t taken = insertSorted(entries + added, size);
    added += taken;
    if (taken < size) break;
  }
  return added;
}

std::size_t IndexTree::insertSorted(IndexEntry* entries, std::size_t count) {
  // Entries go in in order of phrase, each search starting where its
  // search ended in the tree as it was: consecutive phrases share most of
  // their path, which is then already in the cache. Which entry is refused
  // first in reading order is settled before anything is added, so that
  // exactly the entries read before it are added.
  struct Pending {
    const char* text;
    IndexNode* hint;  // where the key's search ended; null: the root
    std::uint32_t reading;
  };
  Pending pending[kSortedBatch];
  for (std::size_t i = 0; i < count; ++i)
    pending[i] = {entries[i].text.get(), nullptr,
                  static_cast<std::uint32_t>(i)};
  std::sort(pending, pending + count, [](const Pending& a, const Pending& b) {
    int order = compareTexts(a.text, b.text);
    return order < 0 || (order == 0 && a.reading < b.reading);
  });

  // Of equal phrases the first read is kept and the later ones refused.
  std::size_t firstRefused = count;
  for (std::size_t i = 1; i < count; ++i) {
    if (compareTexts(pending[i].text, pending[i - 1].text) == 0)
      firstRefused = std::min<std::size_t>(firstRefused, pending[i].reading);
  }

  // The searches run a level at a time for a group of keys, so that the
  // cache misses of a group overlap: each pass asks for the next nodes of
  // all of them before any is needed.
  for (std::size_t group = 0; group < count && root; group += kSearchGroup) {
    std::size_t size = std::min(kSearchGroup, count - group);
    Pending* keys = pending + group;
    IndexNode* nodes[kSearchGroup];
    for (std::size_t i = 0; i < size; ++i)
      nodes[i] = keys[i].reading < firstRefused ? root.get() : nullptr;
    for (bool descending = true; descending;) {
      descending = false;
      for (std::size_t i = 0; i < size; ++i) {
        if (nodes[i] != nullptr) prefetchPhrases(*nodes[i]);
      }
      for (std::size_t i = 0; i < size; ++i) {
        if (nodes[i] == nullptr) continue;
        NodeSearch search = searchNode(*nodes[i], entries[keys[i].reading]);
        if (search.present) {
          firstRefused = std::min<std::size_t>(firstRefused, keys[i].reading);
          nodes[i] = nullptr;
          continue;
        }
        keys[i].hint = nodes[i];
        nodes[i] = nodes[i]->children[search.position].get();
        if (nodes[i] != nullptr) {
          prefetchNode(nodes[i]);
          descending = true;
        }
      }
    }
  }

  // The hints' nodes and phrases, asked for a few keys ahead, are at hand
  // when their turn comes.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + 2 * kAhead < count && pending[i + 2 * kAhead].hint)
      prefetchNode(pending[i + 2 * kAhead].hint);
    if (i + kAhead < count && pending[i + kAhead].hint)
      prefetchPhrases(*pending[i + kAhead].hint);
    if (pending[i].reading >= firstRefused) continue;
    IndexEntry& entry = entries[pending[i].reading];
    IndexNode* start = pending[i].hint ? pending[i].hint : root.get();
    FindResult where = start ? findEntryFrom(*start, entry) : FindResult{};
    assert(!where.present);
    insertOwned(entry, where);
  }
  return firstRefused;
}

void IndexTree::insertOwned(IndexEntry& carry, const FindResult& where) {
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
    node = node->parent;
    if (node != nullptr) pos = searchNode(*node, carry).position;
  }
  std::unique_ptr<IndexNode> newRoot = spare.take();
  newRoot->count = 1;
  newRoot->entries[0] = std::move(carry);
  adopt(*newRoot, newRoot->children[0], std::move(root));
  adopt(*newRoot, newRoot->children[1], std::move(right));
  root = std::move(newRoot);
}

void IndexTree::forEachEntry(Visitor visitor, void* data) const {
  if (root) walk(*root, visitor, data);
}

}  // namespace bruntel
