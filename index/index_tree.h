#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "index/index_entry.h"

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

  // Asks for all the node's phrases at once: they lie wherever they were
  // allocated, and fetched together they cost one miss instead of one per
  // comparison.
  void prefetchPhrases() const {
    for (int i = 0; i < count; ++i) __builtin_prefetch(entries[i].text.get());
  }
};

// The ordered, duplicate-free index of a run: a B-tree of nodes holding 3
// to 6 entries (the root 1 to 6), all leaves at one depth, every child's
// `parent` pointing back at its node. Entries are never removed.
class IndexTree {
 public:
  struct FindResult {
    bool present = false;
    IndexNode* node = nullptr;  // null only when the tree is empty
    int position = 0;           // entries in `node` that sort before the key
  };
  using Visitor = void (*)(const IndexEntry& entry, void* data);

  IndexTree() = default;
  IndexTree(const IndexTree&) = delete;
  IndexTree& operator=(const IndexTree&) = delete;
  ~IndexTree();

  FindResult findEntry(const IndexEntry& key) const;

  // Adds a copy of `key`; false, with the tree unchanged, when an entry with
  // the same phrase is present. Throws std::bad_alloc, with the tree
  // unchanged, when a node or the phrase copy cannot be allocated.
  [[nodiscard]] bool insertEntry(const IndexEntry& key);
  // The same, but takes the phrase over from `key` when it is added.
  [[nodiscard]] bool insertEntry(IndexEntry&& key);

  // The most keys one prefetchPaths call takes.
  static constexpr std::size_t kPrefetchBatch = 32;

  // Brings into the cache the paths that finding `keys` will take, for all
  // of them at once, so that their cache misses overlap; inserting them
  // afterwards then finds its nodes at hand. Changes nothing; keys beyond
  // kPrefetchBatch are left out.
  void prefetchPaths(const IndexEntry* keys, std::size_t count) const;

  // Calls `visitor` for every entry in ascending order of phrase.
  void forEachEntry(Visitor visitor, void* data) const;
  template <typename F>
  void forEach(F&& f) const {
    if (root) walk(*root, f);
  }

  const IndexNode* rootNode() const { return root.get(); }

 private:
  bool insertOwned(IndexEntry& carry, const FindResult& where);
  template <typename F>
  static void walk(const IndexNode& node, F& f) {
    node.prefetchPhrases();
    for (int i = 0; i < node.count; ++i) {
      if (node.children[i]) walk(*node.children[i], f);
      f(node.entries[i]);
    }
    if (node.children[node.count]) walk(*node.children[node.count], f);
  }

  std::unique_ptr<IndexNode> root;
};

}  // namespace bruntel
