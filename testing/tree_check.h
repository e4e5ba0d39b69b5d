#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bruntel {
class IndexTree;
struct IndexNode;
}  // namespace bruntel

namespace bruntel::test {

// Walks the whole tree and checks every structural rule: 1 to 6 entries in
// the root and 3 to 6 below it, strictly ascending phrases within and
// across nodes, all leaves at one depth, unused child links null, every
// child's parent pointing back, every entry's length that of its phrase.
// Returns the first violation, or "". An entry without a phrase is one
// too, unless `missingPhraseAllowed`: a tree that was given one holds it
// before every phrase.
std::string checkTree(const IndexTree& tree, bool missingPhraseAllowed = false);
// The same for the nodes under `root` (null for an empty tree).
std::string checkNodes(const IndexNode* root,
                       bool missingPhraseAllowed = false);

// Every entry's phrase and name, in the tree's order.
using Entries = std::vector<std::pair<std::string, std::string>>;
Entries entriesOf(const IndexTree& tree);

// Levels from the root to the leaves; 0 for an empty tree.
int treeHeight(const IndexTree& tree);
// The phrases of the entries in inner nodes, the root's first.
std::vector<std::string> innerPhrases(const IndexTree& tree);

}  // namespace bruntel::test
