#include "dos/text_file.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace bruntel {
namespace {

constexpr std::size_t kBlockSize = std::size_t{64} << 10;
constexpr char kCtrlZ = '\x1a';
constexpr std::string_view kUtf8Mark{"\xef\xbb\xbf", 3};

std::unique_ptr<char[]> allocateBuffer(std::size_t size) {
  // Exhausted memory reaches the driver as std::bad_alloc, like every
  // other allocation of the run.
  return std::unique_ptr<char[]>(new char[size]);
}

// Hands `text` to `put` in the pieces a DOS text file holds: the runs
// between line feeds, and "\r\n" for each line feed. Stops at the first
// piece `put` refuses; false then.
template <typename Put>
bool forEachDosPiece(std::string_view text, Put put) {
  while (!text.empty()) {
    const auto* lineFeed =
        static_cast<const char*>(std::memchr(text.data(), '\n', text.size()));
    if (lineFeed == nullptr) return put(text);
    const auto before = static_cast<std::size_t>(lineFeed - text.data());
    if (before > 0 && !put(text.substr(0, before))) return false;
    if (!put(std::string_view("\r\n", 2))) return false;
    text.remove_prefix(before + 1);
  }
  return true;
}

}  // namespace

TextReader::TextReader(std::unique_ptr<ByteSource> source)
    : source(std::move(source)), block(allocateBuffer(kBlockSize)) {}

TextReader::~TextReader() = default;

bool TextReader::refill() {
  if (sourceDrained) return false;
  // The first block (none has been read while blockEnd is 0) holds at
  // least a mark's length of the file, however the source hands out its
  // bytes, so that a mark read in pieces is seen.
  const bool atFileStart = blockEnd == 0;
  const std::size_t wanted = atFileStart ? kUtf8Mark.size() : 1;
  std::size_t got = 0;
  while (got < wanted) {
    const long n = source->read(block.get() + got, kBlockSize - got);
    if (n <= 0) {
      sourceDrained = true;
      readError = n < 0;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got == 0) return false;
  blockStart = 0;
  blockEnd = got;
  if (atFileStart && std::string_view(block.get(), got).starts_with(kUtf8Mark))
    blockStart = kUtf8Mark.size();
  // A mark holds no Ctrl-Z, so searching the whole block is the same.
  const void* ctrlZ = std::memchr(block.get(), kCtrlZ, blockEnd);
  blockCtrlZ = ctrlZ ? static_cast<std::size_t>(
                           static_cast<const char*>(ctrlZ) - block.get())
                     : blockEnd;
  return true;
}

std::string_view TextReader::readLine(std::size_t maxChars) {
  if (atEnd) return {};
  if (lineCapacity < maxChars) {
    line = allocateBuffer(maxChars);
    lineCapacity = maxChars;
  }
  // Most lines lie whole in the block and end in a line feed, with no
  // Ctrl-Z and no carriage return but the one before it: handed out in
  // place.
  if (blockStart < blockEnd) {
    const char* p = block.get() + blockStart;
    const std::size_t window = std::min(blockEnd - blockStart, maxChars);
    const auto* lineFeed =
        static_cast<const char*>(std::memchr(p, '\n', window));
    if (lineFeed != nullptr) {
      const auto segment = static_cast<std::size_t>(lineFeed - p);
      std::size_t size = segment;
      if (size > 0 && p[size - 1] == '\r') --size;
      if (blockCtrlZ - blockStart > segment &&
          std::memchr(p, '\r', size) == nullptr) {
        blockStart += segment + 1;
        return {p, size};
      }
    }
  }

  std::size_t count = 0;
  // Gathers a piece of the current block into the line buffer.
  auto take = [&](const char* from, std::size_t size) {
    std::memcpy(line.get() + count, from, size);
    count += size;
  };
  // The line is usually whole inside the block: hand it out in place.
  auto finish = [&](const char* from, std::size_t size, std::size_t consumed) {
    blockStart += consumed;
    if (count == 0) return std::string_view(from, size);
    take(from, size);
    return std::string_view(line.get(), count);
  };

  while (true) {
    if (blockStart == blockEnd && !refill()) {
      atEnd = true;
      return {line.get(), count};
    }
    const char* p = block.get() + blockStart;
    const std::size_t available = blockEnd - blockStart;
    // Carriage returns are not stored, so this window is the most the line
    // can take from here if it holds none.
    const std::size_t window = std::min(available, maxChars - count);
    const char* lineFeed =
        static_cast<const char*>(std::memchr(p, '\n', window));
    const std::size_t segment =
        lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - p) : window;

    // The first carriage return or Ctrl-Z in the segment, if any.
    std::size_t i = segment;
    if (const void* cr = std::memchr(p, '\r', segment)) {
      i = static_cast<std::size_t>(static_cast<const char*>(cr) - p);
    }
    // Nothing is read past a Ctrl-Z, so it lies ahead until it is met.
    if (blockCtrlZ - blockStart < i) i = blockCtrlZ - blockStart;

    if (i < segment && p[i] == kCtrlZ) {
      atEnd = true;  // nothing is read after this
      ctrlZMet = true;
      blockStart += i;
      take(p, i);
      return {line.get(), count};
    }
    if (i < segment) {  // a carriage return
      if (i + 1 < available && p[i + 1] == '\n') return finish(p, i, i + 2);
      take(p, i);
      blockStart += i + 1;
      continue;
    }
    if (lineFeed != nullptr) return finish(p, segment, segment + 1);
    if (count + segment == maxChars) return finish(p, segment, segment);
    take(p, segment);
    blockStart = blockEnd;
  }
}

bool TextReader::endedBeforeItsBytes() {
  if (!ctrlZMet) return false;
  // blockStart rests on the Ctrl-Z itself.
  if (blockStart + 1 < blockEnd) return true;
  if (sourceDrained) return false;
  char next = 0;
  return source->read(&next, 1) > 0;
}

TextWriter::TextWriter() : buffer(allocateBuffer(kBufferSize)) {}

TextWriter::TextWriter(std::unique_ptr<ByteSink> sink) : TextWriter() {
  open(std::move(sink));
}

TextWriter::~TextWriter() = default;

void TextWriter::open(std::unique_ptr<ByteSink> to) {
  assert(!sink && to);
  sink = std::move(to);
}

void TextWriter::put(const char* data, std::size_t size) {
  if (size > 0 && !failure && !sink->write(data, size)) failure = true;
}

void TextWriter::flush() {
  put(buffer.get(), used);
  used = 0;
}

void TextWriter::appendAfterFlush(std::string_view bytes) {
  flush();
  if (bytes.size() > kBufferSize) return put(bytes.data(), bytes.size());
  append(bytes);
}

void TextWriter::writePieces(std::string_view text) {
  (void)forEachDosPiece(text, [this](std::string_view piece) {
    append(piece);
    return true;
  });
}

void TextWriter::write(char c) {
  if (c == '\n') return endLine();
  append(std::string_view(&c, 1));
}

bool TextWriter::finish() {
  if (!sink) return !failure;
  flush();
  if (!sink->close()) failure = true;
  sink.reset();
  return !failure;
}

bool writeDosText(ByteSink& sink, std::string_view text) {
  return forEachDosPiece(text, [&sink](std::string_view piece) {
    return sink.write(piece.data(), piece.size());
  });
}

}  // namespace bruntel
