// Wildcard patterns and names of any bytes: matching ignores ASCII case,
// a pattern without wildcards matches its own name, and "*.*" matches every
// name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dos/dos_path.h"
#include "dos/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace bruntel;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  std::string pattern = input.substr(0, split);
  std::string name = split == std::string::npos ? "" : input.substr(split + 1);

  bool matches = matchesWildcard(pattern, name);
  if (matchesWildcard(upperCased(pattern), upperCased(name)) != matches)
    std::abort();
  if (pattern.find_first_of("*?") == std::string::npos &&
      !matchesWildcard(pattern, pattern)) {
    std::abort();
  }
  if (!matchesWildcard("*.*", name)) std::abort();
  return 0;
}
