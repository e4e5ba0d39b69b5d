#pragma once

// The DOS character classes: ASCII only, whatever the locale. They take
// plain char, signed or not, where bytes 128 to 255 belong to no class
// and are never changed by upper-casing.

#include <string_view>

namespace bruntel {

constexpr bool isSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr char toUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr bool equalsIgnoringCase(char a, char b) {
  return toUpper(a) == toUpper(b);
}

// Whether `text` begins with `upper`, an upper-case word, the ASCII letters
// of `text` compared as upper case.
constexpr bool startsWithUpper(std::string_view text, std::string_view upper) {
  if (text.size() < upper.size()) return false;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (toUpper(text[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace bruntel
