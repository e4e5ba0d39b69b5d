#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace bruntel {

// An ordered list of owned, non-empty strings. The pointer array grows by
// its own size, at least 16 slots, so that adding N strings costs O(N).
// Running out of memory throws std::bad_alloc.
class StringList {
 public:
  StringList() = default;
  StringList(const StringList&) = delete;
  StringList& operator=(const StringList&) = delete;
  ~StringList() = default;

  // Appends a copy of `text`; an empty text is ignored.
  void add(std::string_view text);
  std::size_t count() const { return items.size(); }
  // The string at `index`, or null when there is none.
  const char* item(std::ptrdiff_t index) const;

 private:
  std::vector<std::unique_ptr<char[]>> items;
};

}  // namespace bruntel
