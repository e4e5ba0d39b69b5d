#pragma once

#include <string>
#include <vector>

namespace bruntel::test {

// The text of a DOS text file holding `lines`, each ending in CR LF.
inline std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Sources for a run of the whole tool, and the INDEX.TXT they give with
// context number 100.
inline constexpr char kAlphaSource[] =
    ";CONTEXT alpha\r\n;INDEX apple\r\n;index 42nd\r\n;ENDCONTEXT\r\n";
inline constexpr char kBetaSource[] =
    "Body text.\r\n;CONTEXT beta = 2\r\n;INDEX Banana\r\n;ENDCONTEXT\r\n";
inline std::string alphaBetaTopic() {
  return crlfLines({";INDEX hcIndex", ";CONTEXT hcIndex = 100",
                    " \x02 42nd \x02", "", " B", "", " \x02 Banana \x02", "",
                    " A", "", " \x02 apple \x02", "", ";LINK alpha",
                    ";LINK beta", ";LINK alpha", "", ";ENDCONTEXT"});
}

}  // namespace bruntel::test
