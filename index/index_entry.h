#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace bruntel {

// One line of the finished index: a phrase and the name of the help topic
// it leads to. A plain value: every copy owns its own phrase string.
//
// `text` is null only for an entry without a phrase (default-built, moved
// from, or one whose phrase copy could not be allocated). `context` holds
// at most 32 characters and its last element is always NUL.
class IndexEntry {
 public:
  static constexpr std::size_t kContextLength = 32;

  IndexEntry() noexcept;
  // Copies the phrase and the first 32 characters of the name. If the copy
  // cannot be allocated, `text` stays null while `context` is filled.
  IndexEntry(std::string_view phrase, std::string_view contextName) noexcept;
  IndexEntry(const IndexEntry& other) noexcept;
  IndexEntry& operator=(const IndexEntry& other) noexcept;
  // Moves never copy the phrase; the source is left without one. Inline:
  // the tree moves entries whenever it makes room in a node.
  IndexEntry(IndexEntry&& other) noexcept : text(std::move(other.text)) {
    takeContext(other);
  }
  IndexEntry& operator=(IndexEntry&& other) noexcept {
    if (this == &other) return *this;
    text = std::move(other.text);
    takeContext(other);
    return *this;
  }
  ~IndexEntry() = default;

  std::unique_ptr<char[]> text;
  char context[kContextLength + 1];

 private:
  // After `text` has been taken from `other`: its name with it, or the
  // empty name when there was no phrase to take.
  void takeContext(const IndexEntry& other) noexcept {
    if (text) {
      std::memcpy(context, other.context, sizeof context);
    } else {
      std::memset(context, 0, sizeof context);
    }
  }
};

// Byte-value order of two phrases (unsigned bytes, no case folding); a
// missing phrase sorts before every phrase.
inline int comparePhraseTexts(const char* a, const char* b) noexcept {
  if (!a || !b) return (a != nullptr) - (b != nullptr);
  // strcmp compares the bytes as unsigned char, which is the order wanted.
  return std::strcmp(a, b);
}
// The order of entries: that of their phrases.
inline int comparePhrases(const IndexEntry& a, const IndexEntry& b) noexcept {
  return comparePhraseTexts(a.text.get(), b.text.get());
}
inline bool sortsBefore(const IndexEntry& a, const IndexEntry& b) noexcept {
  return comparePhrases(a, b) < 0;
}

}  // namespace bruntel
