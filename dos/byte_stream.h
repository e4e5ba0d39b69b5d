#pragma once

#include <cstddef>

namespace bruntel {

// Where a text file's bytes come from: a host file or, in tests, memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to `size` bytes; 0 at the end of the data, -1 on a read error.
  virtual long read(char* buffer, std::size_t size) = 0;
};

// Where a text file's bytes go. Each call reports whether the bytes were
// all stored; `close` reports whether the data reached its destination.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  [[nodiscard]] virtual bool write(const char* data, std::size_t size) = 0;
  [[nodiscard]] virtual bool close() = 0;
};

}  // namespace bruntel
