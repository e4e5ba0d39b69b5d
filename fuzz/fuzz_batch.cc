// Help sources made from any bytes, read through the scanner into a tree
// with small batch limits, against a plain model: the same refusal, the
// same phrases and names, and every structural rule.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/batch_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  bruntel::test::ByteChoices choices(data, size);
  std::string difference = bruntel::test::runBatchModel(choices);
  if (!difference.empty()) {
    (void)std::fprintf(stderr, "batch model: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
