#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/byte_stream.h"

namespace bruntel {

// A byte source over a copy of some bytes, handed out in pieces of at most
// `pieceSize` so tests can place block boundaries anywhere.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t pieceSize = 1 << 20)
      : bytes(bytes), pieceSize(pieceSize) {}

  long read(char* buffer, std::size_t size) override {
    std::size_t n = std::min({size, pieceSize, bytes.size() - offset});
    std::memcpy(buffer, bytes.data() + offset, n);
    offset += n;
    return static_cast<long>(n);
  }

 private:
  std::string bytes;
  std::size_t pieceSize;
  std::size_t offset = 0;
};

// A byte sink that appends to a string the caller owns.
class MemorySink : public ByteSink {
 public:
  explicit MemorySink(std::string& out) : out(out) {}
  bool write(const char* data, std::size_t size) override {
    out.append(data, size);
    return true;
  }
  bool close() override { return true; }

 private:
  std::string& out;
};

}  // namespace bruntel
