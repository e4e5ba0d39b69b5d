// The tree against a std::set: the same answers to every insertion, one by
// one or in batches, the same order, and every structural rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_tree.h"
#include "testing/tree_check.h"

namespace {

using namespace bruntel;

void check(const IndexTree& tree, const std::set<std::string>& model) {
  // A full walk after every step while the tree is small, then now and
  // then, keeps long inputs from turning quadratic.
  if ((model.size() < 64 || model.size() % 64 == 0) &&
      !test::checkTree(tree).empty()) {
    std::abort();
  }
}

// A batch must add what one-by-one insertion would add before the first
// refusal, and refuse the same entry.
void insertBatch(IndexTree& tree, std::set<std::string>& model,
                 const std::vector<std::string>& phrases) {
  std::vector<IndexEntry> batch;
  for (const std::string& p : phrases) batch.emplace_back(p, "ctx");
  std::size_t expected = 0;
  while (expected < phrases.size() && model.insert(phrases[expected]).second)
    ++expected;
  if (tree.insertEntries(batch.data(), batch.size()) != expected) std::abort();
  for (const std::string& p : phrases) {
    if (tree.findEntry(IndexEntry(p, "")).present != (model.count(p) == 1))
      std::abort();
  }
  check(tree, model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  IndexTree tree;
  std::set<std::string> model;
  // An input that starts with '#' starts from a tree tall enough for
  // batches to go in sorted: phrases in ascending order leave half-full
  // nodes.
  if (!input.empty() && input[0] == '#') {
    for (int i = 0; i < 4000; ++i) {
      std::string digits = std::to_string(10000 + i);
      if (!tree.insertEntry(IndexEntry(digits, "ctx"))) std::abort();
      model.insert(digits);
    }
    input.remove_prefix(1);
  }
  // Each line is a phrase; consecutive lines with a leading '+' go in as one
  // batch, the others one by one.
  std::vector<std::string> batch;
  while (!input.empty()) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    std::string phrase(line.substr(0, line.find('\0')));
    if (!phrase.empty() && phrase[0] == '+') {
      batch.push_back(phrase.substr(1));
      continue;
    }
    insertBatch(tree, model, batch);
    batch.clear();
    IndexEntry key(phrase, "ctx");
    bool added = tree.insertEntry(key);
    if (added != model.insert(phrase).second) std::abort();
    if (tree.findEntry(key).present != true) std::abort();
    check(tree, model);
  }
  insertBatch(tree, model, batch);
  if (!test::checkTree(tree).empty()) std::abort();
  auto expected = model.begin();
  bool same = true;
  tree.forEachEntry([&](const IndexEntry& entry) {
    same = same && expected != model.end() && *expected == entry.text.get();
    ++expected;
  });
  if (!same || expected != model.end()) std::abort();
  return 0;
}
