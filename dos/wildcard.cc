#include "dos/wildcard.h"

#include "dos/ascii.h"

namespace bruntel {
namespace {

bool matchesField(std::string_view pattern, std::string_view field) {
  std::size_t at = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (at < field.size()) ++at;
      continue;
    }
    if (at == field.size() || !equalsIgnoringCase(p, field[at])) return false;
    ++at;
  }
  return at == field.size();
}

struct Fields {
  std::string_view name;
  std::string_view extension;
};

Fields splitAtLastDot(std::string_view text) {
  std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return {text, {}};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

}  // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name) {
  Fields p = splitAtLastDot(pattern);
  Fields n = splitAtLastDot(name);
  return matchesField(p.name, n.name) && matchesField(p.extension, n.extension);
}

}  // namespace bruntel
