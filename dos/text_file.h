#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "dos/byte_stream.h"

namespace bruntel {

// Reads a DOS text file line by line: every carriage return is dropped, a
// Ctrl-Z byte ends the file, a line ends at a line feed, which is consumed
// and not stored. A UTF-8 byte-order mark (EF BB BF) at the very start of
// the file, as editors save one, is no part of the first line; anywhere
// else it is text like any other. Reads whole blocks, so a line costs two
// memchr calls.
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
  // True when a Ctrl-Z ended the file before its last byte, so that what
  // follows it was never read. Once the reading has ended, this may read
  // the source for one more byte.
  bool endedBeforeItsBytes();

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
  std::size_t blockCtrlZ = 0;  // the block's first Ctrl-Z, or blockEnd
  std::unique_ptr<char[]> line;
  std::size_t lineCapacity = 0;
  bool atEnd = false;
  bool sourceDrained = false;
  bool readError = false;
  bool ctrlZMet = false;
};

// Writes a DOS text file: each line end, and each line feed inside the
// text, becomes CR LF. Output is gathered into large writes; the first
// failure is remembered and reported by `finish`, so callers need not test
// every call. The buffer is allocated when the writer is made and nothing
// allocates after that, so a file can be created or truncated once its
// writer exists without memory running out part-way.
class TextWriter {
 public:
  // A writer with its buffer but no file yet; see `open`.
  TextWriter();
  explicit TextWriter(std::unique_ptr<ByteSink> sink);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  // Drops the sink unclosed if `finish` was not called, which for the
  // output file means that it is removed, however short the writing ended.
  ~TextWriter();

  // Takes the sink to write to; allocates nothing. Called once, before the
  // first write.
  void open(std::unique_ptr<ByteSink> sink);

  // Text without a line feed goes to the buffer inline: the pieces of a
  // line are short, and a literal's search for one folds away.
  void write(std::string_view text) {
    if (!text.empty() && std::memchr(text.data(), '\n', text.size()) == nullptr)
      return append(text);
    writePieces(text);
  }
  void write(char c);
  void endLine() { append(kLineEnd); }
  void writeLine(std::string_view text) {
    write(text);
    endLine();
  }

  // Flushes and closes; false when any write, the flush or the close failed.
  [[nodiscard]] bool finish();

 private:
  static constexpr std::string_view kLineEnd{"\r\n", 2};
  static constexpr std::size_t kBufferSize = std::size_t{64} << 10;

  void writePieces(std::string_view text);

  // Adds bytes as they are, with no line-feed rule.
  void append(std::string_view bytes) {
    if (bytes.size() > kBufferSize - used) return appendAfterFlush(bytes);
    std::memcpy(buffer.get() + used, bytes.data(), bytes.size());
    used += bytes.size();
  }
  void appendAfterFlush(std::string_view bytes);
  // Hands bytes to the sink unless an earlier write failed.
  void put(const char* data, std::size_t size);
  void flush();

  std::unique_ptr<ByteSink> sink;
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  bool failure = false;
};

// Numbers the lines of a file read in pieces of at most `pieceSize`
// characters: a full piece leaves the rest of its line, if any, to the
// next one (see TextReader::readLine).
class PieceLines {
 public:
  explicit PieceLines(std::size_t pieceSize) : pieceSize(pieceSize) {}

  // Takes the next piece read; true when it goes on the line of the piece
  // before it, which it then ends or continues.
  bool take(std::string_view piece) {
    const bool continues = full;
    if (!continues) line = next;
    full = piece.size() == pieceSize;
    if (!full) next = line + 1;
    return continues;
  }
  // The line of the last piece taken, from 1; 0 before the first.
  std::size_t number() const { return line; }
  // Whether the last piece taken was full, so that its line may go on.
  bool lastFull() const { return full; }

 private:
  std::size_t pieceSize;
  std::size_t line = 0;
  std::size_t next = 1;
  bool full = false;
};

// The text up to its first NUL byte: a NUL ends a line's text, as it ends
// one read into a C buffer, whatever follows it.
constexpr std::string_view beforeNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// Writes `text` straight to `sink` with each line feed as CR LF, the rule
// a TextWriter follows, for output that is not gathered (messages).
// Allocates nothing; false once a write failed, and nothing more is tried.
[[nodiscard]] bool writeDosText(ByteSink& sink, std::string_view text);

}  // namespace bruntel
