#include "index/batch_insertion.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

#include "index/index_node.h"
#include "index/leading_bytes.h"
#include "index/node_insertion.h"
#include "index/node_search.h"
#include "index/prefetch.h"

namespace bruntel {
namespace {

// One entry of a sorted piece.
struct SortKey {
  std::uint64_t head;  // leadingBytes of the phrase
  const char* text;
  IndexNode* hint;        // the leaf where the key's search ended, or null
  std::uint32_t reading;  // the entry's place in the piece
  std::int16_t position;  // the key's slot in `hint`
};

std::size_t firstByte(const SortKey& key) { return firstByteOf(key.head); }

// The order of comparePhraseTexts, mostly decided by the leading bytes.
int compareKeys(const SortKey& a, const SortKey& b) {
  if (a.head != b.head) return a.head < b.head ? -1 : 1;
  // Eight equal bytes, none of them the end: the rest decides. Both
  // phrases are then there; saying so keeps the compiler from reading the
  // call as one past a missing phrase.
  if ((a.head & 0xff) != 0 && a.text != nullptr && b.text != nullptr)
    return std::strcmp(a.text + 8, b.text + 8);
  return comparePhraseTexts(a.text, b.text);
}

// The deepest node above both keys' places, which is above the place of
// every key between them.
IndexNode* commonStart(IndexNode& root, const IndexEntry& first,
                       const IndexEntry& last) {
  IndexNode* node = &root;
  for (;;) {
    prefetchPhrases(*node);
    NodeSearch a = searchNode(*node, first);
    if (a.present) return node;
    NodeSearch b = searchNode(*node, last);
    if (b.present || b.position != a.position) return node;
    IndexNode* child = node->children[a.position].get();
    if (child == nullptr) return node;
    node = child;
  }
}

}  // namespace

// One call of insertBatch. Which entry of a sorted piece is refused first
// in reading order is settled before anything of it is added, so that
// exactly the entries read before it are added.
class BatchInsertion {
 public:
  BatchInsertion(IndexTree& tree, const BatchLimits& limits)
      : tree(tree), limits(limits) {
    assert(limits.sortedBatch > 0 && limits.searchGroup > 0);
    assert(limits.sortedBatch <= UINT32_MAX);
  }
  BatchInsertion(const BatchInsertion&) = delete;
  BatchInsertion& operator=(const BatchInsertion&) = delete;

  const IndexEntry* insert(std::span<IndexEntry> entries);

 private:
  bool lowTree() const;
  std::size_t insertSorted(std::span<IndexEntry> piece);
  void sortByPhrase(std::span<const IndexEntry> piece);
  std::size_t firstRepeatInPiece() const;
  std::size_t searchInTurn(std::span<const IndexEntry> piece,
                           std::size_t firstRefused);
  std::size_t searchGroup(std::span<const IndexEntry> piece, std::size_t first,
                          std::size_t firstRefused);
  static IndexNode* stepKey(IndexNode& node, SortKey& key,
                            const IndexEntry& entry, std::size_t& firstRefused);
  void insertInPhraseOrder(std::span<IndexEntry> piece,
                           std::size_t firstRefused);

  IndexTree& tree;
  const BatchLimits limits;
  std::unique_ptr<SortKey[]> keyBuffer;    // room for a piece's keys
  std::span<SortKey> keys;                 // the piece's, in order of phrase
  std::unique_ptr<IndexNode*[]> searches;  // a group's: where each search is
};

const IndexEntry* BatchInsertion::insert(std::span<IndexEntry> entries) {
  if (entries.empty()) return nullptr;
  // Taken before the tree changes, so that running out of memory here
  // leaves it as it was.
  keyBuffer = std::make_unique_for_overwrite<SortKey[]>(
      std::min(entries.size(), limits.sortedBatch));
  searches = std::make_unique_for_overwrite<IndexNode*[]>(
      std::min(limits.searchGroup, limits.sortedBatch));
  std::size_t added = 0;
  while (added < entries.size()) {
    std::span<IndexEntry> piece = entries.subspan(
        added, std::min(entries.size() - added, limits.sortedBatch));
    std::size_t taken = insertSorted(piece);
    added += taken;
    if (taken < piece.size()) return &entries[added];
  }
  return nullptr;
}

bool BatchInsertion::lowTree() const {
  int height = 0;
  for (const IndexNode* n = rootNode(tree);
       n != nullptr && height < limits.minGroupHeight;
       n = n->children[0].get()) {
    ++height;
  }
  return height < limits.minGroupHeight;
}

// Returns how many entries of `piece`, in reading order, were added.
std::size_t BatchInsertion::insertSorted(std::span<IndexEntry> piece) {
  sortByPhrase(piece);
  std::size_t firstRefused = firstRepeatInPiece();
  if (!rootNode(tree) || lowTree()) {
    firstRefused = searchInTurn(piece, firstRefused);
  } else {
    for (std::size_t first = 0; first < keys.size();
         first += limits.searchGroup) {
      firstRefused = searchGroup(piece, first, firstRefused);
    }
  }
  insertInPhraseOrder(piece, firstRefused);
  return firstRefused;
}

// Of equal phrases the one read first comes first.
void BatchInsertion::sortByPhrase(std::span<const IndexEntry> piece) {
  keys = {keyBuffer.get(), piece.size()};
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char* text = piece[i].text.get();
    keys[i] = {.head = leadingBytes(text),
               .text = text,
               .hint = nullptr,
               .reading = static_cast<std::uint32_t>(i),
               .position = 0};
  }
  const auto byPhrase = [](const SortKey& x, const SortKey& y) {
    int order = compareKeys(x, y);
    return order < 0 || (order == 0 && x.reading < y.reading);
  };
  sortSplitByFirstByte(keys.data(), keys.data() + keys.size(), firstByte,
                       [&byPhrase](SortKey* begin, SortKey* end) {
                         std::sort(begin, end, byPhrase);
                       });
}

// Of equal phrases the first read is kept and the later ones refused: the
// first of those in reading order, or the piece's size when there is none.
std::size_t BatchInsertion::firstRepeatInPiece() const {
  std::size_t first = keys.size();
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (compareKeys(keys[i], keys[i - 1]) == 0)
      first = std::min<std::size_t>(first, keys[i].reading);
  }
  return first;
}

// Searches the tree for the keys one after another, each from where the
// search before it ended, and records where each ended. Returns
// `firstRefused`, or the first key in reading order that the tree holds
// when that comes before it.
std::size_t BatchInsertion::searchInTurn(std::span<const IndexEntry> piece,
                                         std::size_t firstRefused) {
  IndexNode* from = nullptr;
  for (SortKey& key : keys) {
    if (key.reading >= firstRefused) continue;
    const IndexEntry& entry = piece[key.reading];
    FindResult where =
        from != nullptr ? findEntryAfter(*from, entry) : findEntry(tree, entry);
    if (where.node == nullptr) return firstRefused;  // an empty tree
    if (where.present) {
      firstRefused = key.reading;
      continue;
    }
    key.hint = where.node;
    key.position = static_cast<std::int16_t>(where.position);
    from = where.node;
  }
  return firstRefused;
}

// Searches the tree for the group of keys from `first` on, a level at a
// time for all of them, so that their cache misses overlap: each pass asks
// for the phrases of all their nodes before any is needed. Records where
// each search ended. Returns `firstRefused`, or the first key in reading
// order that the tree holds when that comes before it.
std::size_t BatchInsertion::searchGroup(std::span<const IndexEntry> piece,
                                        std::size_t first,
                                        std::size_t firstRefused) {
  std::span<SortKey> group =
      keys.subspan(first, std::min(limits.searchGroup, keys.size() - first));
  IndexNode** nodes = searches.get();
  // The keys are in order, so they all lie under the node where the paths
  // of the first and the last part.
  IndexNode* start = commonStart(*rootNode(tree), piece[group.front().reading],
                                 piece[group.back().reading]);
  for (std::size_t i = 0; i < group.size(); ++i)
    nodes[i] = group[i].reading < firstRefused ? start : nullptr;
  for (bool descending = true; descending;) {
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (nodes[i] != nullptr) prefetchPhrases(*nodes[i]);
    }
    descending = false;
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (nodes[i] == nullptr) continue;
      nodes[i] =
          stepKey(*nodes[i], group[i], piece[group[i].reading], firstRefused);
      if (nodes[i] != nullptr) {
        prefetchNode(nodes[i]);
        descending = true;
      }
    }
  }
  return firstRefused;
}

// Searches `node` for the key and returns the child to go on in. Null when
// the search ends: at a leaf, which with the key's slot becomes its hint,
// or at an equal entry, which refuses the key.
IndexNode* BatchInsertion::stepKey(IndexNode& node, SortKey& key,
                                   const IndexEntry& entry,
                                   std::size_t& firstRefused) {
  NodeSearch search = searchNode(node, entry);
  if (search.present) {
    firstRefused = std::min<std::size_t>(firstRefused, key.reading);
    return nullptr;
  }
  key.hint = &node;
  key.position = static_cast<std::int16_t>(search.position);
  return node.children[search.position].get();
}

// A leaf changes only when a key is inserted into it, and the keys whose
// searches ended in one leaf come one after another. So where a key's
// search ended still holds but for the keys inserted into the same leaf
// just before it, each of which moved it one slot on; once the leaf has
// split, the key is searched for again, from where the key before it
// settled.
void BatchInsertion::insertInPhraseOrder(std::span<IndexEntry> piece,
                                         std::size_t firstRefused) {
  constexpr std::size_t kAhead = 8;  // the leaves asked for ahead of need
  const IndexNode* leaf = nullptr;   // the leaf of the key before
  int taken = 0;                     // keys it has taken since the searches
  bool split = false;                // whether it has split since
  IndexNode* previous = nullptr;     // where the key inserted last settled
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i + kAhead < keys.size() && keys[i + kAhead].hint)
      prefetchNode(keys[i + kAhead].hint);
    const SortKey& key = keys[i];
    if (key.reading >= firstRefused) continue;
    IndexEntry& entry = piece[key.reading];
    if (key.hint != leaf) {
      leaf = key.hint;
      taken = 0;
      split = false;
    }
    FindResult where;
    if (leaf != nullptr && !split) {
      where = {
          .present = false, .node = key.hint, .position = key.position + taken};
    } else {
      where = previous != nullptr ? findEntryAfter(*previous, entry)
                                  : findEntry(tree, entry);
    }
    assert(!where.present);
    const int before = leaf != nullptr ? leaf->count : 0;
    previous = insertOwned(tree, entry, where);
    if (leaf != nullptr) {
      if (leaf->count == before + 1) {
        ++taken;
      } else {
        split = true;
      }
    }
  }
}

const IndexEntry* insertBatch(IndexTree& tree, std::span<IndexEntry> entries,
                              const BatchLimits& limits) {
  return BatchInsertion(tree, limits).insert(entries);
}

}  // namespace bruntel
