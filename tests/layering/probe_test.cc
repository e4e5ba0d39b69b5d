// Makes the index's test binary need the planted call.
#include <gtest/gtest.h>

#include <string>

namespace bruntel {

std::string plantedCall();

namespace {

TEST(LayeringProbeTest, ThePlantedCallRuns) {
  EXPECT_FALSE(plantedCall().empty());
}

}  // namespace
}  // namespace bruntel
