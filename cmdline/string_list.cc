#include "cmdline/string_list.h"

#include <algorithm>
#include <cstring>

namespace bruntel {

// The least the pointer array grows by. It grows by its own size once
// larger, so that each pointer is moved a bounded number of times and N
// items cost O(N), as many as a response file or a wildcard may give.
constexpr std::size_t kLeastGrowth = 16;

void StringList::add(std::string_view text) {
  if (text.empty()) return;
  if (items.size() == items.capacity())
    items.reserve(items.size() + std::max(kLeastGrowth, items.size()));
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  items.push_back(std::move(copy));
}

const char* StringList::item(std::ptrdiff_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size())
    return nullptr;
  return items[static_cast<std::size_t>(index)].get();
}

}  // namespace bruntel
