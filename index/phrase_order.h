#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The order of phrases, written once: how two phrases compare, and the
// number made of a phrase's leading bytes that orders as they do. The
// tree's search, the collection's sort and so the order the walks (and the
// written index) follow all come from here.

namespace bruntel {

// Byte-value order of two phrases: unsigned bytes, no case folding, a
// phrase that ends first is the smaller. A missing phrase sorts before
// every phrase.
inline int comparePhraseTexts(const char* a, const char* b) noexcept {
  if (!a || !b) return (a != nullptr) - (b != nullptr);
  // strcmp compares the bytes as unsigned char, which is the order wanted.
  return std::strcmp(a, b);
}

// The first eight of the `length` bytes at `text`, zeros past the end, as
// one number whose order is the phrases' order as far as those bytes go;
// a missing phrase gives 0. Its last byte is not 0 only when none of the
// eight ends the phrase, so equal numbers with a last byte of 0 mean
// equal phrases (or the empty and the missing one).
inline std::uint64_t leadingBytes(const char* text,
                                  std::size_t length) noexcept {
  if (length >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text, 8);
    if constexpr (std::endian::native == std::endian::little)
      word = __builtin_bswap64(word);
    return word;
  }
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const auto byte = i < length ? static_cast<unsigned char>(text[i]) : 0u;
    head = head << 8 | byte;
  }
  return head;
}

// The first of the bytes a leadingBytes number holds.
inline std::size_t firstByteOf(std::uint64_t head) noexcept {
  return static_cast<std::size_t>(head >> 56);
}

}  // namespace bruntel
