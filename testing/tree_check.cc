/*
 * Checks an index tree's structure for tests and reads out its contents and shape. The check is a
 * recursive walk that hands each subtree the nearest entries to its left and right in the nodes
 * above, between which its own entries must lie. The first violation ends the walk and comes back
 * as text. The readers check nothing themselves and rely on the links and counts being sound.
 */
#include "testing/tree_check.h"

#include <cstring>

#include "index/index_node.h"
#include "index/index_tree.h"

namespace bruntel::test {
namespace {

struct Checker {
  bool missingPhraseAllowed = false;
  int leafDepth = -1;

  std::string node(const IndexNode& n, const IndexNode* parent,
                   const IndexEntry* low, const IndexEntry* high, int depth) {
    if (n.parent != parent) return "parent link does not point back";
    // Comes before the loops, which index entries and children by count.
    if (n.count > 6 || n.count < (parent == nullptr ? 1 : 3)) {
      return "node holds " + std::to_string(n.count) + " entries";
    }
    for (int i = 0; i < n.count; ++i) {
      const IndexEntry& entry = n.entries[i];
      if (!entry.text && !missingPhraseAllowed) return "entry without phrase";
      if (entry.length != (entry.text ? std::strlen(entry.text.get()) : 0))
        return "entry's length is not its phrase's";
      if (i > 0 && !sortsBefore(n.entries[i - 1], n.entries[i]))
        return "entries out of order";
      // Strict on both sides, so a phrase equal to a separator above is reported too.
      if (low && !sortsBefore(*low, n.entries[i]))
        return "entry not above its left separator";
      if (high && !sortsBefore(n.entries[i], *high))
        return "entry not below its right separator";
    }
    // With 4 entries, links 0 to 4 may be set, and 5 and 6 must be null.
    for (int i = n.count + 1; i <= 6; ++i) {
      if (n.children[i]) return "child link beyond count";
    }
    if (n.isLeaf()) {
      for (const auto& child : n.children) {
        if (child) return "leaf with a child";
      }
      // The first leaf reached sets the depth that later ones must match.
      if (leafDepth < 0) leafDepth = depth;
      return depth == leafDepth ? "" : "leaves at different depths";
    }
    for (int i = 0; i <= n.count; ++i) {
      if (!n.children[i]) return "inner node missing a child";
      // Child i lies between entries i - 1 and i; the first and last child take the missing bound
      // from above.
      std::string problem =
          node(*n.children[i], &n, i > 0 ? &n.entries[i - 1] : low,
               i < n.count ? &n.entries[i] : high, depth + 1);
      if (!problem.empty()) return problem;
    }
    return "";
  }
};

void collectInner(const IndexNode& node, std::vector<std::string>& inner) {
  if (node.isLeaf()) return;
  for (int i = 0; i < node.count; ++i)
    inner.emplace_back(node.entries[i].text.get());
  for (int i = 0; i <= node.count; ++i) collectInner(*node.children[i], inner);
}

}  // namespace

std::string checkNodes(const IndexNode* root, bool missingPhraseAllowed) {
  if (root == nullptr) return "";
  return Checker{.missingPhraseAllowed = missingPhraseAllowed}.node(
      *root, nullptr, nullptr, nullptr, 0);
}

std::string checkTree(const IndexTree& tree, bool missingPhraseAllowed) {
  return checkNodes(tree.rootNode(), missingPhraseAllowed);
}

Entries entriesOf(const IndexTree& tree) {
  Entries entries;
  tree.forEachEntry([&](const IndexEntry& entry) {
    entries.emplace_back(entry.phrase(), entry.context);
  });
  return entries;
}

int treeHeight(const IndexTree& tree) {
  int height = 0;
  // Following first children is enough, as a valid tree has its leaves at one depth.
  for (const IndexNode* n = tree.rootNode(); n != nullptr;
       n = n->children[0].get())
    ++height;
  return height;
}

std::vector<std::string> innerPhrases(const IndexTree& tree) {
  std::vector<std::string> inner;
  if (const IndexNode* root = tree.rootNode()) collectInner(*root, inner);
  return inner;
}

}  // namespace bruntel::test
