#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

// Private to index/: the number that orders phrases by their first bytes,
// and the sort's first step by the first of them.

namespace bruntel {

// Eight bytes of a phrase from `text` on, zeros past its end, as one number
// that orders as the phrases do as far as those bytes go; a missing phrase
// gives 0. Built byte by byte, so that it means the same on every byte
// order. The last byte is not 0 only when none of the eight ends the
// phrase.
inline std::uint64_t leadingBytes(const char* text) {
  std::uint64_t head = 0;
  bool ended = text == nullptr;
  for (int i = 0; i < 8; ++i) {
    unsigned char byte = ended ? 0 : static_cast<unsigned char>(text[i]);
    ended = ended || byte == 0;
    head = head << 8 | byte;
  }
  return head;
}

// The first of the bytes a leadingBytes number holds.
inline std::size_t firstByteOf(std::uint64_t head) {
  return static_cast<std::size_t>(head >> 56);
}

// Sorting by the first byte first, in place, and then each run of one
// first byte by comparison halves the comparisons, whose outcomes the
// processor cannot guess; a range shorter than the byte values costs less
// to sort than to split. So: sorts the items from `first` to `last` with
// `sort(begin, end)`, after splitting a long range by `firstByte(item)`.
template <typename Items, typename FirstByte, typename Sort>
void sortSplitByFirstByte(Items first, Items last, FirstByte firstByte,
                          Sort sort) {
  constexpr std::size_t kByteValues = 256;
  if (last - first < static_cast<std::ptrdiff_t>(kByteValues))
    return sort(first, last);
  std::size_t next[kByteValues + 1] = {};
  for (Items item = first; item != last; ++item) ++next[firstByte(*item) + 1];
  for (std::size_t b = 1; b <= kByteValues; ++b) next[b] += next[b - 1];
  std::size_t end[kByteValues];
  for (std::size_t b = 0; b < kByteValues; ++b) end[b] = next[b + 1];
  auto at = [first](std::size_t i) -> decltype(*first) {
    return first[static_cast<std::ptrdiff_t>(i)];
  };
  for (std::size_t b = 0; b < kByteValues; ++b) {
    while (next[b] < end[b]) {
      const std::size_t home = firstByte(at(next[b]));
      if (home == b) {
        ++next[b];
      } else {
        std::swap(at(next[b]), at(next[home]++));
      }
    }
  }
  std::size_t start = 0;
  for (std::size_t b = 0; b < kByteValues; ++b) {
    sort(first + static_cast<std::ptrdiff_t>(start),
         first + static_cast<std::ptrdiff_t>(end[b]));
    start = end[b];
  }
}

}  // namespace bruntel
