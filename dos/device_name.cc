/*
 * Decides whether a name is reserved by comparing the part before its first dot with the device
 * names.
 */
#include "dos/device_name.h"

#include "dos/ascii.h"

namespace bruntel {
namespace {

bool sameIgnoringCase(std::string_view name, std::string_view upper) {
  return name.size() == upper.size() && startsWithUpper(name, upper);
}

}  // namespace

bool isDeviceName(std::string_view name) {
  // The first dot counts, not the last: "aux.a.b" is reduced to "aux".
  name = name.substr(0, name.find('.'));
  // The system ignores spaces before the extension: "NUL .txt" is NUL.
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (sameIgnoringCase(name, device)) return true;
  }
  // Turns away "COM0" and "COM10"; the size test also makes name[3] valid to read.
  if (name.size() != 4 || name[3] < '1' || name[3] > '9') return false;
  std::string_view stem = name.substr(0, 3);
  return sameIgnoringCase(stem, "COM") || sameIgnoringCase(stem, "LPT");
}

}  // namespace bruntel
