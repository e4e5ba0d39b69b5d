#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "dos/byte_stream.h"

namespace bruntel {

// Reads a DOS text file line by line: every carriage return is dropped, a
// Ctrl-Z byte ends the file, a line ends at a line feed, which is consumed
// and not stored. Reads whole blocks, so a line costs a few memchr calls.
class TextReader {
 public:
  explicit TextReader(std::unique_ptr<ByteSource> source);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();

  // True until the end of the file (or a read error) has been met.
  bool good() const { return !atEnd; }
  // True when the file ended by a read error rather than by its end.
  bool failed() const { return readError; }

  // Takes at most `maxChars` characters, stopping early after a line feed.
  // A line that reaches `maxChars` leaves its line feed for the next call,
  // which then gives an empty line. Meeting the end of the file ends the
  // good state; the characters read before it (possibly none) are the
  // line. The view stays valid until the next call.
  std::string_view readLine(std::size_t maxChars);

 private:
  bool refill();

  std::unique_ptr<ByteSource> source;
  std::unique_ptr<char[]> block;
  std::size_t blockStart = 0;
  std::size_t blockEnd = 0;
  std::unique_ptr<char[]> line;
  std::size_t lineCapacity = 0;
  bool atEnd = false;
  bool sourceDrained = false;
  bool readError = false;
};

// Writes a DOS text file: each line end becomes CR LF. Output is gathered
// into large writes; the first failure is remembered and reported by
// `finish`, so callers need not test every call.
class TextWriter {
 public:
  explicit TextWriter(std::unique_ptr<ByteSink> sink);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  // Closes the sink if `finish` was not called; its outcome is then lost.
  ~TextWriter();

  void write(std::string_view text);
  void write(char c);
  void endLine() { write(std::string_view("\r\n", 2)); }
  void writeLine(std::string_view text) {
    write(text);
    endLine();
  }

  // Flushes and closes; false when any write, the flush or the close failed.
  [[nodiscard]] bool finish();

 private:
  // Hands bytes to the sink unless an earlier write failed.
  void put(const char* data, std::size_t size);
  void flush();

  std::unique_ptr<ByteSink> sink;
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  bool failure = false;
};

}  // namespace bruntel
