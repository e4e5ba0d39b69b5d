#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "index/index_entry.h"

namespace bruntel {

struct IndexNode;        // index/index_node.h
class CollectedEntries;  // index/collected_entries.h

// The ordered, duplicate-free index of a run: a B-tree of nodes holding 3
// to 6 entries (the root 1 to 6), all leaves at one depth, every child's
// `parent` pointing back at its node. Entries are never removed, so a node,
// once made, stays in the tree until the tree is destroyed.
//
// While the tree has no nodes, insertEntries only takes its entries in,
// refusing repeats as it would, and the nodes of all of them are built at
// once when first needed (see complete): that costs far less than a search
// of the tree for each, whatever the phrases. Once it has nodes, every
// insertion goes in one by one.
//
// Exhausted memory throws std::bad_alloc; every insertion is then either
// whole or not made at all.
class IndexTree {
 public:
  using Visitor = void (*)(const IndexEntry& entry, void* data);

  IndexTree();
  IndexTree(const IndexTree&) = delete;
  IndexTree& operator=(const IndexTree&) = delete;
  ~IndexTree();

  // Whether an entry with the phrase of `key` is present.
  bool contains(const IndexEntry& key) const;

  // Builds the nodes of the entries insertEntries took in, if that is not
  // done: every reading of the tree but contains does it first. A caller
  // that must not run out of memory later does it itself. Exhausted memory
  // throws std::bad_alloc, and the tree is then left without them.
  void complete() const;

  // Adds a copy of `key`; false, with the tree unchanged, when an entry with
  // the same phrase is present.
  [[nodiscard]] bool insertEntry(const IndexEntry& key);

  // Does what insertEntry would do for each entry in turn, up to the first
  // one refused, and returns that one: an entry whose phrase is already in
  // the tree or earlier in `entries`; null when every entry was added. The
  // added entries hand their phrases over and are left without one; the
  // refused entry and those after it are untouched. When memory runs out
  // midway, the tree holds some of the entries before the first refused,
  // each whole.
  [[nodiscard]] const IndexEntry* insertEntries(std::span<IndexEntry> entries);

  // Calls `visitor(entry, data)` for every entry in ascending order of
  // phrase; see complete.
  void forEachEntry(Visitor visitor, void* data) const;
  // The same with any callable taking `const IndexEntry&`.
  template <typename F>
  void forEachEntry(F visit) const {
    forEachEntry(
        [](const IndexEntry& entry, void* f) { (*static_cast<F*>(f))(entry); },
        &visit);
  }

  // Calls `visitor(context, data)` with the name of every entry, NUL-ended,
  // in ascending order of phrase; see complete.
  using ContextVisitor = void (*)(const char* context, void* data);
  void forEachContext(ContextVisitor visitor, void* data) const;
  // The same with any callable taking `const char*`.
  template <typename F>
  void forEachContext(F visit) const {
    forEachContext(
        [](const char* context, void* f) { (*static_cast<F*>(f))(context); },
        &visit);
  }

  // The root node, null while the tree is empty; see complete. Its type
  // is private to index/ (index/index_node.h), whose own code and the tree
  // check of testing/ read it.
  const IndexNode* rootNode() const;

 private:
  // Both set by complete, which reading does first.
  mutable std::unique_ptr<IndexNode> root;
  mutable std::unique_ptr<CollectedEntries> collected;
};

}  // namespace bruntel
