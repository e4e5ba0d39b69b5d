/*
 * Builds and copies entries without throwing: the phrase constructor and copy assignment both get
 * their string from copyPhrase, whose failed allocation shows only as a null `text`.
 */
#include "index/index_entry.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace bruntel {
namespace {

std::unique_ptr<char[]> copyPhrase(const char* phrase,
                                   std::size_t size) noexcept {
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
    : text(copyPhrase(phrase.data(), phrase.size())), context{} {
  // The array starts zeroed and at most 32 of its 33 elements are written, so the name stays
  // terminated; a 36-character name loses its last four.
  std::memcpy(context, contextName.data(),
              std::min(contextName.size(), kContextLength));
}

IndexEntry::IndexEntry(const IndexEntry& other) noexcept : context{} {
  *this = other;
}

IndexEntry& IndexEntry::operator=(const IndexEntry& other) noexcept {
  // Without this check the reset below would free the very phrase that is to be copied.
  if (this == &other) return *this;
  text.reset();
  if (other.text) {
    text = copyPhrase(other.text.get(), std::strlen(other.text.get()));
    std::memcpy(context, other.context, sizeof context);
  } else {
    // Without a phrase the source's name is not taken over.
    std::memset(context, 0, sizeof context);
  }
  return *this;
}

}  // namespace bruntel
