#include "index/phrase_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace bruntel {
namespace {

int sign(int value) { return (value > 0) - (value < 0); }

// The byte order itself: unsigned bytes, the shorter phrase first.
int byteOrder(const char* a, std::size_t aLength, const char* b,
              std::size_t bLength) {
  auto byte = [](char c) { return static_cast<unsigned char>(c); };
  for (std::size_t i = 0; i < std::min(aLength, bLength); ++i) {
    if (a[i] != b[i]) return byte(a[i]) < byte(b[i]) ? -1 : 1;
  }
  return sign(static_cast<int>(aLength) - static_cast<int>(bLength));
}

// How the collection's sort orders two phrases: by their leading-bytes
// numbers, and while those are equal and none of their bytes ended the
// phrases, by the numbers of the next eight bytes.
int headOrder(const char* a, std::size_t aLength, const char* b,
              std::size_t bLength) {
  for (std::size_t depth = 0;; depth += 8) {
    const std::uint64_t x = leadingBytes(a + depth, aLength - depth);
    const std::uint64_t y = leadingBytes(b + depth, bLength - depth);
    if (x != y) return x < y ? -1 : 1;
    if ((x & 0xff) == 0) return 0;
  }
}

TEST(PhraseOrderTest, LeadingBytesOrderAsTheBytesAtEveryPositionAndValue) {
  // Two phrases alike in their first `at` bytes, then each byte value
  // against each, or the end (value 0), with a byte after it so that what
  // follows the difference shows if it is read. The alike bytes are of
  // every kind, ASCII and above 127.
  constexpr std::size_t kPositions = 17;
  char a[kPositions + 2];
  char b[kPositions + 2];
  for (std::size_t at = 0; at < kPositions; ++at) {
    SCOPED_TRACE(at);
    for (std::size_t i = 0; i < at; ++i)
      a[i] = b[i] = static_cast<char>((i * 37 + 128) % 255 + 1);
    for (int x = 0; x < 256; ++x) {
      a[at] = static_cast<char>(x);
      a[at + 1] = x % 2 == 0 ? '\xff' : '\x01';
      const std::size_t aLength = x == 0 ? at : at + 2;
      for (int y = 0; y < 256; ++y) {
        b[at] = static_cast<char>(y);
        b[at + 1] = y % 3 == 0 ? '\x01' : '\xfe';
        const std::size_t bLength = y == 0 ? at : at + 2;
        a[aLength] = b[bLength] = '\0';
        const int expected = byteOrder(a, aLength, b, bLength);
        ASSERT_EQ(sign(comparePhraseTexts(a, b)), expected) << x << " " << y;
        ASSERT_EQ(headOrder(a, aLength, b, bLength), expected) << x << " " << y;
        // Whether a number's last byte says that more of its phrase
        // follows.
        ASSERT_EQ((leadingBytes(a, aLength) & 0xff) != 0, aLength >= 8);
        ASSERT_EQ(firstByteOf(leadingBytes(a, aLength)),
                  aLength == 0 ? 0u : static_cast<unsigned char>(a[0]));
      }
    }
  }
}

TEST(PhraseOrderTest, AMissingPhraseSortsBeforeTheEmptyOne) {
  EXPECT_LT(comparePhraseTexts(nullptr, ""), 0);
  EXPECT_GT(comparePhraseTexts("", nullptr), 0);
  EXPECT_EQ(comparePhraseTexts(nullptr, nullptr), 0);
  EXPECT_EQ(leadingBytes(nullptr, 0), leadingBytes("", 0));
}

}  // namespace
}  // namespace bruntel
