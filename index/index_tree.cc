#include "index/index_tree.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "index/node_search.h"
#include "index/out_of_memory.h"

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

// Keys inserted by one sort; a larger batch is taken in pieces.
constexpr std::size_t kSortedBatch = 2048;
// Below this height insertEntries takes its entries in reading order.
constexpr int kMinHeight = 6;
// Keys whose searches run side by side.
constexpr std::size_t kSearchGroup = 32;

// The first eight bytes of a phrase, zeros past its end, as one number
// that orders as the phrases do as far as those bytes go.
std::uint64_t leadingBytes(const char* text) {
  std::uint64_t head = 0;
  bool ended = text == nullptr;
  for (int i = 0; i < 8; ++i) {
    unsigned char byte = ended ? 0 : static_cast<unsigned char>(text[i]);
    ended = ended || byte == 0;
    head = head << 8 | byte;
  }
  return head;
}

void prefetchNode(const IndexNode* node) {
  const char* bytes = reinterpret_cast<const char*>(node);
  for (std::size_t offset = 0; offset < sizeof(IndexNode); offset += 64) {
    __builtin_prefetch(bytes + offset);
  }
}

// The deepest node above both keys' places, which is above the place of
// every key between them.
IndexNode* commonStart(IndexNode& root, const IndexEntry& first,
                       const IndexEntry& last) {
  IndexNode* node = &root;
  for (;;) {
    NodeSearch a = searchNode(*node, first);
    if (a.present) return node;
    NodeSearch b = searchNode(*node, last);
    if (b.present || b.position != a.position) return node;
    IndexNode* child = node->children[a.position].get();
    if (child == nullptr) return node;
    node = child;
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

// Where `parent` links `child`: found by the links alone, without reading
// a phrase.
int childSlot(const IndexNode& parent, const IndexNode& child) {
  int slot = 0;
  while (parent.children[slot].get() != &child) ++slot;
  return slot;
}

void walk(const IndexNode& node, IndexTree::Visitor visitor, void* data,
          bool phrases) {
  if (node.isLeaf()) {
    for (int i = 0; i < node.count; ++i) visitor(node.entries[i], data);
    return;
  }
  // The children lie wherever they were made: each is asked for two turns
  // ahead and its phrases one turn ahead, so that its entries are there
  // when the walk reaches them.
  const int last = node.count;
  prefetchNode(node.children[0].get());
  prefetchNode(node.children[1].get());
  if (phrases) prefetchPhrases(*node.children[0]);
  for (int i = 0; i <= last; ++i) {
    if (i + 2 <= last) prefetchNode(node.children[i + 2].get());
    if (phrases && i + 1 <= last) prefetchPhrases(*node.children[i + 1]);
    walk(*node.children[i], visitor, data, phrases);
    if (i < last) visitor(node.entries[i], data);
  }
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
  if (key.text && !carry.text) throwOutOfMemory();
  insertOwned(carry, where);
  return true;
}

std::size_t IndexTree::insertEntries(IndexEntry* entries, std::size_t count) {
  // A tree this low stays in the caches, where sorting costs more than the
  // misses it would save.
  int height = 0;
  for (const IndexNode* n = root.get(); n != nullptr && height < kMinHeight;
       n = n->children[0].get()) {
    ++height;
  }
  if (height < kMinHeight) return insertInOrder(entries, count);
  std::size_t added = 0;
  while (added < count) {
    std::size_t size = std::min(count - added, kSortedBatch);
    std::size_t taken = insertSorted(entries + added, size);
    added += taken;
    if (taken < size) break;
  }
  return added;
}

std::size_t IndexTree::insertInOrder(IndexEntry* entries, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    FindResult where = findEntry(entries[i]);
    if (where.present) return i;
    insertOwned(entries[i], where);
  }
  return count;
}

std::size_t IndexTree::insertSorted(IndexEntry* entries, std::size_t count) {
  // Entries go in in order of phrase, each search starting where its
  // search ended in the tree as it was: consecutive phrases share most of
  // their path, which is then already in the cache. Which entry is refused
  // first in reading order is settled before anything is added, so that
  // exactly the entries read before it are added.
  struct Pending {
    std::uint64_t head;  // leadingBytes of the phrase
    const char* text;
    IndexNode* hint;  // the leaf where the key's search ended, or null
    std::uint32_t reading;
    std::int16_t position;  // the key's slot in `hint`
  };
  Pending pending[kSortedBatch];
  for (std::size_t i = 0; i < count; ++i) {
    const char* text = entries[i].text.get();
    pending[i] = {leadingBytes(text), text, nullptr,
                  static_cast<std::uint32_t>(i), 0};
  }
  auto compare = [](const Pending& a, const Pending& b) {
    if (a.head != b.head) return a.head < b.head ? -1 : 1;
    // Eight equal bytes: the whole phrases decide. Starting past the eight
    // makes GCC 12 on s390x see a read of an empty region there.
    return comparePhraseTexts(a.text, b.text);
  };
  std::sort(pending, pending + count,
            [&compare](const Pending& a, const Pending& b) {
              int order = compare(a, b);
              return order < 0 || (order == 0 && a.reading < b.reading);
            });

  // Of equal phrases the first read is kept and the later ones refused.
  std::size_t firstRefused = count;
  for (std::size_t i = 1; i < count; ++i) {
    if (compare(pending[i], pending[i - 1]) == 0)
      firstRefused = std::min<std::size_t>(firstRefused, pending[i].reading);
  }

  // The searches run a level at a time for a group of keys, so that the
  // cache misses of a group overlap: each pass asks for the next nodes of
  // all of them before any is needed.
  for (std::size_t group = 0; group < count && root; group += kSearchGroup) {
    std::size_t size = std::min(kSearchGroup, count - group);
    Pending* keys = pending + group;
    // The keys are in order, so they all lie under the node where the
    // paths of the first and the last part.
    IndexNode* start = commonStart(*root, entries[keys[0].reading],
                                   entries[keys[size - 1].reading]);
    IndexNode* nodes[kSearchGroup];
    for (std::size_t i = 0; i < size; ++i)
      nodes[i] = keys[i].reading < firstRefused ? start : nullptr;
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
        keys[i].position = static_cast<std::int16_t>(search.position);
        nodes[i] = nodes[i]->children[search.position].get();
        if (nodes[i] != nullptr) {
          prefetchNode(nodes[i]);
          descending = true;
        }
      }
    }
  }

  // A leaf changes only when a key is inserted into it, and the keys whose
  // searches ended in one leaf come one after another. So where a key's
  // search ended still holds unless the key inserted just before it had
  // the same leaf; then the search starts again from that leaf.
  constexpr std::size_t kAhead = 8;  // the leaves asked for ahead of need
  IndexNode* changed = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count && pending[i + kAhead].hint)
      prefetchNode(pending[i + kAhead].hint);
    const Pending& key = pending[i];
    if (key.reading >= firstRefused) continue;
    IndexEntry& entry = entries[key.reading];
    FindResult where{false, key.hint, key.position};
    if (key.hint == nullptr || key.hint == changed) {
      IndexNode* start = key.hint ? key.hint : root.get();
      if (start) where = findEntryFrom(*start, entry);
    }
    assert(!where.present);
    changed = key.hint;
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

void IndexTree::forEachEntry(Visitor visitor, void* data, Reads reads) const {
  if (!root) return;
  const bool phrases = reads == Reads::phrases;
  if (phrases) prefetchPhrases(*root);
  walk(*root, visitor, data, phrases);
}

}  // namespace bruntel
