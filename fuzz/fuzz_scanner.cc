// Help sources of any bytes: the scanner, the tree behind it and the topic
// written from it must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "builder/scanner.h"
#include "builder/topic_writer.h"
#include "dos/text_file.h"
#include "index/index_tree.h"
#include "testing/memory_stream.h"
#include "testing/tree_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace bruntel;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  IndexTree tree;
  // Read in small pieces, so that block boundaries fall everywhere.
  TextReader reader(std::make_unique<test::MemorySource>(bytes, 1 + size % 7));
  Scanner scanner;
  ScanOutcome outcome = scanner.scanSource(reader, tree);
  if (outcome.result == ScanResult::refused &&
      outcome.refusedPhrase.size() > 249)
    std::abort();
  if (!test::checkTree(tree).empty()) std::abort();

  std::string topic;
  TextWriter out(std::make_unique<test::MemorySink>(topic));
  writeTopic(out, tree, "100");
  if (!out.finish()) std::abort();
  if (topic.rfind(";INDEX hcIndex\r\n;CONTEXT hcIndex = 100\r\n", 0) != 0)
    std::abort();
  if (topic.size() < 15 ||
      topic.compare(topic.size() - 15, 15, "\r\n;ENDCONTEXT\r\n") != 0) {
    std::abort();
  }
  return 0;
}
