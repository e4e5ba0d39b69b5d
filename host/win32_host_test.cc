#include "host/win32_host.h"

#include <gtest/gtest.h>

namespace bruntel {
namespace {

TEST(Win32HostTest, SplitsFullPaths) {
  EXPECT_EQ(splitFullPath("Z:\\home\\ann")->directory, "home\\ann");
}

}  // namespace
}  // namespace bruntel
