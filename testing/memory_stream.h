#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "dos/byte_stream.h"
#include "dos/text_file.h"

namespace bruntel::test {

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

// Hands out its bytes, then reports a read error instead of the end.
class FailingSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  long read(char* buffer, std::size_t size) override {
    long got = MemorySource::read(buffer, size);
    return got > 0 ? got : -1;
  }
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

// A memory sink that counts its writes in `writes`, fails the
// `failingWrite`-th of them (from 1; 0 fails none) and, if asked, its
// close.
class FailingSink : public MemorySink {
 public:
  FailingSink(std::string& out, int& writes, int failingWrite, bool closeFails)
      : MemorySink(out),
        writes(writes),
        failingWrite(failingWrite),
        closeFails(closeFails) {}
  bool write(const char* data, std::size_t size) override {
    return ++writes != failingWrite && MemorySink::write(data, size);
  }
  bool close() override { return !closeFails; }

 private:
  int& writes;
  int failingWrite;
  bool closeFails;
};

// The first line of what a host opened, or "<none>" when it opened
// nothing: what the host tables compare.
inline std::string contentsOf(std::unique_ptr<ByteSource> source) {
  if (!source) return "<none>";
  TextReader reader(std::move(source));
  return std::string(reader.readLine(255));
}

}  // namespace bruntel::test
