/*
 * Checks isDeviceName against a table of reserved names and a table of near misses.
 */
#include "dos/device_name.h"

#include <gtest/gtest.h>

namespace bruntel {
namespace {

TEST(DeviceNameTest, ReservedNamesWithAnyExtensionAndCase) {
  for (const char* name :
       {"CON", "nul", "Nul.txt", "PRN.HLP", "aux.a.b", "COM1", "com9.hlp",
        "LPT1", "lpt5.txt", "NUL .txt", "CON."}) {
    EXPECT_TRUE(isDeviceName(name)) << name;
  }
  // ".NUL" has nothing before its first dot, and the space inside "CO N" is not a trailing one.
  for (const char* name : {"", "CONS", "NULL.TXT", "XNUL", "COM0", "COM10",
                           "LPT", "COMA.HLP", "topics.hlp", ".NUL", "CO N"}) {
    EXPECT_FALSE(isDeviceName(name)) << name;
  }
}

}  // namespace
}  // namespace bruntel
