// Micro-benchmarks of the hot paths: building the index, reading DOS text
// lines, writing the index topic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "builder/topic_writer.h"
#include "dos/text_file.h"
#include "index/index_entry.h"
#include "index/index_tree.h"
#include "testing/memory_stream.h"

namespace bruntel {
namespace {

// The fixed seed gives the same phrases in the same order from one run to the next, so timings can
// be compared. The counter at the end keeps phrases apart where the random numbers meet: 42 drawn
// at both 0 and 7 gives "phrase 42 of 0" and "phrase 42 of 7".
std::vector<std::string> shuffledPhrases(std::size_t count) {
  std::mt19937_64 random(7);
  std::vector<std::string> phrases;
  phrases.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    phrases.push_back("phrase " + std::to_string(random() % 1000000) + " of " +
                      std::to_string(i));
  }
  std::shuffle(phrases.begin(), phrases.end(), random);
  return phrases;
}

void fill(IndexTree& tree, const std::vector<std::string>& phrases) {
  for (const std::string& p : phrases) {
    // Handing the result to DoNotOptimize keeps the compiler from dropping work whose result
    // nothing else reads.
    bool added = tree.insertEntry(IndexEntry(p, "context_name"));
    benchmark::DoNotOptimize(added);
  }
}

void BM_InsertShuffled(benchmark::State& state) {
  const auto phrases =
      shuffledPhrases(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The tree is made and destroyed inside the loop, so its destruction is timed along with the
    // insertions.
    IndexTree tree;
    fill(tree, phrases);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertShuffled)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_InsertShuffledInBatches(benchmark::State& state) {
  const auto phrases =
      shuffledPhrases(static_cast<std::size_t>(state.range(0)));
  constexpr std::size_t kBatch = 2000;  // about one help source
  // Reserved once outside the loop: clear() empties it but keeps the storage. Making the entries
  // themselves is still timed.
  std::vector<IndexEntry> batch;
  batch.reserve(kBatch);
  for (auto _ : state) {
    IndexTree tree;
    for (std::size_t i = 0; i < phrases.size(); i += kBatch) {
      batch.clear();
      // The last batch may be short: 5000 phrases would go in as 2000, 2000 and 1000.
      std::size_t n = std::min(kBatch, phrases.size() - i);
      for (std::size_t j = 0; j < n; ++j)
        batch.emplace_back(phrases[i + j], "context_name");
      const IndexEntry* refused = tree.insertEntries(batch);
      benchmark::DoNotOptimize(refused);
    }
    // A fresh tree builds its nodes when first read: that is part of it.
    tree.complete();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertShuffledInBatches)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_ReadLines(benchmark::State& state) {
  std::string text;
  std::mt19937 random(3);
  // A line holds 7 characters of keyword and blank and 10 to 69 of phrase, 76 at most before its
  // end, so none reaches the limit of 255 given to readLine below.
  while (text.size() < (8u << 20)) {
    text += ";INDEX " + std::string(10 + random() % 60, 'x') + "\r\n";
  }
  for (auto _ : state) {
    TextReader reader(std::make_unique<test::MemorySource>(text));
    std::size_t lines = 0;
    while (reader.good()) {
      benchmark::DoNotOptimize(reader.readLine(255));
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

// Takes the bytes and drops them, so that BM_WriteTopic times the making of the text and not a
// disk.
class NullSink : public ByteSink {
 public:
  bool write(const char*, std::size_t size) override {
    benchmark::DoNotOptimize(size);
    return true;
  }
  bool close() override { return true; }
};

void BM_WriteTopic(benchmark::State& state) {
  IndexTree tree;
  // Filled once before the timed loop; the iterations write out this same tree.
  fill(tree, shuffledPhrases(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    TextWriter out(std::make_unique<NullSink>());
    writeTopic(out, tree, "100");
    benchmark::DoNotOptimize(out.finish());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteTopic)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bruntel
