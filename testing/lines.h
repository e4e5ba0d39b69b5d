#pragma once

#include <string>
#include <vector>

namespace bruntel::testing {

// The text of a DOS text file holding `lines`, each ending in CR LF.
inline std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace bruntel::testing
