// The tree against a std::set: the same answers to every insertion, one by
// one or in batches, the same order, and every structural rule. A fresh
// tree takes batches in without nodes until it is first read, and builds
// them then; from then on, and for every single insertion, entries go in
// one by one. The input chooses when the tree is read.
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

// A tree of a few dozen entries, three or four levels high, takes every
// path; reading no more lines than that keeps each input quick, so that
// thousands run each second.
constexpr int kMaxLines = 64;
// A line "*seed" adds 256 or more phrases made from its seed to the batch,
// once in an input.
constexpr int kMaxGenerated = 1;

// Phrases of any bytes but NUL, from a seed: 256 to 319 of them, enough
// for the sort to split them by their first byte, now and then one made
// before again.
void addGenerated(std::string_view seed, std::vector<std::string>& batch) {
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  for (char c : seed)
    state = (state ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<unsigned>(state >> 33);
  };
  const std::size_t first = batch.size();
  const std::size_t count =
      256u + (seed.empty() ? 0u : static_cast<unsigned char>(seed[0]) % 64u);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && next() % 64 == 0) {
      batch.push_back(batch[first + next() % i]);
      continue;
    }
    std::string phrase(1 + next() % 10, ' ');
    for (char& c : phrase) c = static_cast<char>(1 + next() % 255);
    batch.push_back(phrase);
  }
}

struct Run {
  explicit Run(bool readOften) : readOften(readOften) {}

  IndexTree tree;
  // The phrases the tree must hold. Each entry is named by its phrase, cut
  // to a name's length, so that a name gone with another phrase shows.
  std::set<std::string> model;
  // Whether the tree is read each time it has grown to a power of two
  // entries, which builds a fresh one's nodes early.
  bool readOften;
  std::size_t checkedAt = 0;

  // A full walk each time the tree has grown to a power of two entries
  // keeps the walks' cost near that of the insertions, and still walks the
  // small shapes.
  void check() {
    std::size_t size = model.size();
    if (!readOften || size <= checkedAt || (size & (size - 1)) != 0) return;
    checkedAt = size;
    if (!test::checkTree(tree).empty()) std::abort();
  }

  void insertOne(const std::string& phrase) {
    IndexEntry key(phrase, phrase);
    bool added = tree.insertEntry(key);
    if (added != model.insert(phrase).second) std::abort();
    if (!tree.contains(key)) std::abort();
    check();
  }

  // A batch must add what one-by-one insertion would add before the first
  // refusal, and refuse the same entry; the entries added have handed over
  // their phrases, the others are as they were.
  void insertBatchOf(const std::vector<std::string>& phrases) {
    if (phrases.empty()) return;
    std::vector<IndexEntry> batch;
    batch.reserve(phrases.size());
    for (const std::string& p : phrases) batch.emplace_back(p, p);
    std::size_t expected = 0;
    while (expected < phrases.size() && model.insert(phrases[expected]).second)
      ++expected;
    const IndexEntry* refused = tree.insertEntries(batch);
    if (refused != (expected < batch.size() ? &batch[expected] : nullptr))
      std::abort();
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const char* text = batch[i].text.get();
      if (i < expected ? text != nullptr
                       : text == nullptr || phrases[i] != text) {
        std::abort();
      }
    }
    // Answered, while the tree has no nodes, by what it took in: the
    // refused phrase, and the others of a short batch or every 16th of a
    // long one.
    for (std::size_t i = 0; i < phrases.size(); ++i) {
      if (phrases.size() > 8 && i % 16 != 0 && i != expected) continue;
      if (tree.contains(IndexEntry(phrases[i], "")) !=
          model.contains(phrases[i]))
        std::abort();
    }
    // What the tree then holds is compared with the model at the end.
    check();
  }

  void checkWhole() const {
    if (!test::checkTree(tree).empty()) std::abort();
    auto expected = model.begin();
    bool same = true;
    tree.forEachEntry([&](const IndexEntry& entry) {
      same = same && expected != model.end() && *expected == entry.phrase() &&
             std::string_view(*expected).substr(
                 0, IndexEntry::kContextLength) == entry.context;
      ++expected;
    });
    if (!same || expected != model.end()) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte's low bit: whether the tree is read as it grows, or
  // only at the end and where a line says.
  bool readOften = false;
  if (!input.empty()) {
    readOften = (static_cast<unsigned char>(input[0]) & 1u) != 0;
    input.remove_prefix(1);
  }
  Run run(readOften);
  // Each line is a phrase; consecutive lines with a leading '+' or '*' go
  // in as one batch, and a leading '-' starts the next batch; a line "="
  // reads the tree; the other lines go in one by one.
  std::vector<std::string> batch;
  batch.reserve(kMaxLines + 320);
  int generated = 0;
  for (int lines = 0; lines < kMaxLines && !input.empty(); ++lines) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    std::string phrase(line.substr(0, line.find('\0')));
    if (!phrase.empty() && phrase[0] == '*' && generated < kMaxGenerated) {
      ++generated;
      addGenerated(std::string_view(phrase).substr(1), batch);
      continue;
    }
    if (!phrase.empty() && phrase[0] == '-') {
      run.insertBatchOf(batch);
      batch.clear();
    }
    if (phrase == "=") {
      run.insertBatchOf(batch);
      batch.clear();
      run.checkWhole();
      continue;
    }
    if (!phrase.empty() && (phrase[0] == '+' || phrase[0] == '-')) {
      batch.push_back(phrase.substr(1));
      continue;
    }
    run.insertBatchOf(batch);
    batch.clear();
    run.insertOne(phrase);
  }
  run.insertBatchOf(batch);
  run.checkWhole();
  return 0;
}
