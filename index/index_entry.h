#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "index/phrase_order.h"

namespace bruntel {

// One line of the finished index: a phrase and the name of the help topic
// it leads to. A plain value: every copy owns its own phrase string.
//
// `text` is null only for an entry without a phrase (default-built, moved
// from, or one whose phrase copy could not be allocated). `context` holds
// at most 32 characters and its last element is always NUL. `length` is
// the number of bytes of `text` before its NUL, 0 without a phrase: the
// phrase is counted once, when it is copied, and never again.
class IndexEntry {
 public:
  static constexpr std::size_t kContextLength = 32;

  IndexEntry() noexcept;
  // Copies the phrase, which holds no NUL (the scanner cuts a line at one),
  // and the first 32 characters of the name. If the copy cannot be
  // allocated, `text` stays null while `context` is filled; so it does for
  // a phrase of 4 GiB or more, whose length the entry cannot hold.
  IndexEntry(std::string_view phrase, std::string_view contextName) noexcept;
  IndexEntry(const IndexEntry& other) noexcept;
  IndexEntry& operator=(const IndexEntry& other) noexcept;
  // Moves never copy the phrase; the source is left without one. Inline:
  // the tree moves entries whenever it makes room in a node.
  IndexEntry(IndexEntry&& other) noexcept
      : text(std::move(other.text)), length(std::exchange(other.length, 0)) {
    takeContext(other);
  }
  IndexEntry& operator=(IndexEntry&& other) noexcept {
    if (this == &other) return *this;
    text = std::move(other.text);
    length = std::exchange(other.length, 0);
    takeContext(other);
    return *this;
  }
  ~IndexEntry() = default;

  // The phrase with its length; empty without one.
  std::string_view phrase() const noexcept {
    return text ? std::string_view(text.get(), length) : std::string_view();
  }
  // Gives the phrase up to the caller, who owns it from then on.
  char* releasePhrase() noexcept {
    length = 0;
    return text.release();
  }
  // Takes `phrase` (of `size` bytes before its NUL, from releasePhrase) as
  // its own, in place of any it had.
  void adoptPhrase(char* phrase, std::uint32_t size) noexcept {
    text.reset(phrase);
    length = phrase != nullptr ? size : 0;
  }

  // Whoever sets `text` itself sets `length` with it (adoptPhrase does).
  std::unique_ptr<char[]> text;
  char context[kContextLength + 1];
  std::uint32_t length = 0;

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

// The order of entries: that of their phrases.
inline int comparePhrases(const IndexEntry& a, const IndexEntry& b) noexcept {
  return comparePhraseTexts(a.text.get(), b.text.get());
}
inline bool sortsBefore(const IndexEntry& a, const IndexEntry& b) noexcept {
  return comparePhrases(a, b) < 0;
}

}  // namespace bruntel
