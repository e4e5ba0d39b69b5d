#pragma once

#include <string>
#include <vector>

#include "cmdline/string_list.h"

namespace bruntel::test {

// The items of a list, in order.
inline std::vector<std::string> itemsOf(const StringList& list) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < list.count(); ++i)
    items.emplace_back(list.item(static_cast<std::ptrdiff_t>(i)));
  return items;
}

}  // namespace bruntel::test
