#include "index/index_tree.h"

#include <cstddef>
#include <utility>

#include "index/collected_entries.h"
#include "index/index_node.h"
#include "index/out_of_memory.h"

namespace bruntel {
namespace {

// A node's entries and links, which lie wherever the node was made.
void prefetchNode(const IndexNode* node) {
  const char* bytes = reinterpret_cast<const char*>(node);
  for (std::size_t offset = 0; offset < sizeof(IndexNode); offset += 64)
    __builtin_prefetch(bytes + offset);
}

// All the node's phrases at once: they lie wherever they were allocated,
// and fetched together they cost one miss instead of one each.
void prefetchPhrases(const IndexNode& node) {
  for (int i = 0; i < node.count; ++i)
    __builtin_prefetch(node.entries[i].text.get());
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
IndexTree::~IndexTree() = default;

const IndexNode* IndexTree::rootNode() const {
  complete();
  return root.get();
}

bool IndexTree::contains(const IndexEntry& key) const {
  if (collected) return collected->contains(key);
  return findEntry(root.get(), key).present;
}

void IndexTree::complete() const {
  if (!collected) return;
  // Spent whether the build succeeds or runs out of memory.
  const std::unique_ptr<CollectedEntries> taken = std::move(collected);
  root = taken->build();
}

bool IndexTree::insertEntry(const IndexEntry& key) {
  complete();
  const FindResult where = findEntry(root.get(), key);
  if (where.present) return false;
  IndexEntry carry(key);
  if (key.text && !carry.text) throwOutOfMemory();
  insertAt(root, carry, where);
  return true;
}

const IndexEntry* IndexTree::insertEntries(std::span<IndexEntry> entries) {
  if (!root) {
    if (!collected) collected = std::make_unique<CollectedEntries>();
    return collected->add(entries);
  }
  for (IndexEntry& entry : entries) {
    const FindResult where = findEntry(root.get(), entry);
    if (where.present) return &entry;
    insertAt(root, entry, where);
  }
  return nullptr;
}

void IndexTree::forEachEntry(Visitor visitor, void* data) const {
  const IndexNode* top = rootNode();
  if (top == nullptr) return;
  prefetchPhrases(*top);
  walk<true>(
      *top, [visitor, data](const IndexEntry& entry) { visitor(entry, data); });
}

void IndexTree::forEachContext(ContextVisitor visitor, void* data) const {
  const IndexNode* top = rootNode();
  if (top == nullptr) return;
  walk<false>(*top, [visitor, data](const IndexEntry& entry) {
    visitor(entry.context, data);
  });
}

}  // namespace bruntel
