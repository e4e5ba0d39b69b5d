// The index reached through the scanner as a run reaches it, against a
// plain model on random sources (fuzz/fuzz_batch.cc takes the same runs
// from a fuzzer's bytes).
#include "testing/batch_model.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace bruntel {
namespace {

TEST(BatchModelTest, SourcesReadIntoTheTreeAsIfOnePhraseAfterAnother) {
  test::ModelReach reach;
  constexpr std::uint64_t kRuns = 2000;
  for (std::uint64_t seed = 1; seed <= kRuns; ++seed) {
    test::RandomChoices choices(seed);
    std::string difference = test::runBatchModel(choices, &reach);
    ASSERT_EQ(difference, "") << "seed " << seed;
  }
  // What the index's faults need, reached many times over.
  EXPECT_GT(reach.refusals, kRuns / 4);
  EXPECT_GT(reach.severalRepeats, kRuns / 10);
  EXPECT_GT(reach.grownTables, kRuns / 40);
  EXPECT_GT(reach.chunkedCollections, kRuns / 200);
  EXPECT_GT(reach.sourcesAfterReading, kRuns / 4);
  EXPECT_GT(reach.innerRepeats, kRuns / 10);
  EXPECT_GT(reach.unreadTrees, kRuns / 20);
  EXPECT_GT(reach.failedAllocations, kRuns / 40);
}

}  // namespace
}  // namespace bruntel
