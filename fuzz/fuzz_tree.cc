// The tree against a std::set: the same answers to every insertion, the same
// order, and every structural rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "index/index_tree.h"
#include "testing/tree_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace bruntel;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  IndexTree tree;
  std::set<std::string> model;
  // Each line is a phrase; a leading '+' sends it through a batch prefetch
  // first, which must change nothing.
  while (!input.empty()) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    std::string phrase(line.substr(0, line.find('\0')));
    IndexEntry key(phrase, "ctx");
    if (!phrase.empty() && phrase[0] == '+') tree.prefetchPaths(&key, 1);
    bool added = tree.insertEntry(key);
    if (added != model.insert(phrase).second) std::abort();
    if (tree.findEntry(key).present != true) std::abort();
    // A full walk after every step while the tree is small, then now and
    // then, keeps long inputs from turning quadratic.
    if ((model.size() < 64 || model.size() % 64 == 0) &&
        !test::checkTree(tree).empty()) {
      std::abort();
    }
  }
  if (!test::checkTree(tree).empty()) std::abort();
  auto expected = model.begin();
  bool same = true;
  tree.forEach([&](const IndexEntry& entry) {
    same = same && expected != model.end() && *expected == entry.text.get();
    ++expected;
  });
  if (!same || expected != model.end()) std::abort();
  return 0;
}
