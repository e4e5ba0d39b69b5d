#pragma once

#include <cstdint>

// Private to index/: the number that orders phrases by their first bytes.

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

}  // namespace bruntel
