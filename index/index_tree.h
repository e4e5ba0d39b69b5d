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
};

// The ordered, duplicate-free index of a run: a B-tree of nodes holding 3
// to 6 entries (the root 1 to 6), all leaves at one depth, every child's
// `parent` pointing back at its node. Entries are never removed, so a node,
// once made, stays in the tree until the tree is destroyed.
//
// Exhausted memory throws std::bad_alloc; every insertion is then either
// whole or not made at all.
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
  // the same phrase is present.
  [[nodiscard]] bool insertEntry(const IndexEntry& key);

  // Does what insertEntry would do for entries[0], entries[1], ... in turn,
  // up to the first one refused, and returns how many were added: `count`,
  // or the index of the first entry whose phrase is already in the tree or
  // earlier in `entries`. The added entries hand their phrases over and are
  // left without one; the refused entry and those after it are untouched.
  // Faster than one by one. When memory runs out midway, the tree holds
  // some of the entries before the first refused, each whole.
  [[nodiscard]] std::size_t insertEntries(IndexEntry* entries,
                                          std::size_t count);

  // What a walk's visitor reads of the entries, so that the walk fetches
  // that much ahead of need.
  enum class Reads { phrases, contextsOnly };

  // Calls `visitor(entry, data)` for every entry in ascending order of
  // phrase.
  void forEachEntry(Visitor visitor, void* data,
                    Reads reads = Reads::phrases) const;
  // The same with any callable taking `const IndexEntry&`.
  template <typename F>
  void forEachEntry(F visit, Reads reads = Reads::phrases) const {
    forEachEntry(
        [](const IndexEntry& entry, void* f) { (*static_cast<F*>(f))(entry); },
        &visit, reads);
  }

  const IndexNode* rootNode() const { return root.get(); }

 private:
  std::size_t insertInOrder(IndexEntry* entries, std::size_t count);
  std::size_t insertSorted(IndexEntry* entries, std::size_t count);
  void insertOwned(IndexEntry& carry, const FindResult& where);

  std::unique_ptr<IndexNode> root;
};

}  // namespace bruntel
