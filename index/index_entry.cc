/*
 * Builds and copies entries without throwing: construction and assignment both duplicate the
 * phrase through one helper, whose failure shows only as a null `text` with `length` 0.
 */
#include "index/index_entry.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace bruntel {
namespace {

// Null when the copy cannot be had, or its length not kept.
std::unique_ptr<char[]> copyPhrase(const char* phrase,
                                   std::size_t size) noexcept {
  if (size > UINT32_MAX) return nullptr;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[size + 1]);
  if (copy) {
    std::memcpy(copy.get(), phrase, size);
    copy[size] = '\0';
  }
  return copy;
}

}  // namespace

IndexEntry::IndexEntry() noexcept : context{} {}

IndexEntry::IndexEntry(std::string_view phrase,
                       std::string_view contextName) noexcept
    : text(copyPhrase(phrase.data(), phrase.size())),
      context{},
      length(text ? static_cast<std::uint32_t>(phrase.size()) : 0) {
  assert(phrase.empty() ||
         std::memchr(phrase.data(), '\0', phrase.size()) == nullptr);
  // At most 32 of the 33 bytes zeroed above are written, so a 40-character name is cut to 32 and
  // still ends in NUL.
  std::memcpy(context, contextName.data(),
              std::min(contextName.size(), kContextLength));
}

IndexEntry::IndexEntry(const IndexEntry& other) noexcept : context{} {
  *this = other;
}

IndexEntry& IndexEntry::operator=(const IndexEntry& other) noexcept {
  // Without this test the reset below would free the very phrase to be copied.
  if (this == &other) return *this;
  text.reset();
  length = 0;
  if (other.text) {
    // If this copy fails, `length` stays 0 but the name is still taken over, as in the
    // constructor.
    text = copyPhrase(other.text.get(), other.length);
    if (text) length = other.length;
    std::memcpy(context, other.context, sizeof context);
  } else {
    // Without a phrase the source's name is not taken over.
    std::memset(context, 0, sizeof context);
  }
  return *this;
}

}  // namespace bruntel
