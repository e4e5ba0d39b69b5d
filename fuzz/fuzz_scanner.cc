// Help sources of any bytes: the scanner, the tree behind it and the topic
// written from it must hold together, one phrase line and one link line
// for every entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
  (void)out.finish();
  if (topic.rfind(";INDEX hcIndex\r\n;CONTEXT hcIndex = 100\r\n", 0) != 0)
    std::abort();
  if (topic.size() < 15 ||
      topic.compare(topic.size() - 15, 15, "\r\n;ENDCONTEXT\r\n") != 0) {
    std::abort();
  }
  // One phrase line and one link line for every entry: no phrase, however
  // odd its bytes, may split its line or merge with the next.
  std::size_t entries = 0;
  tree.forEachEntry([&entries](const IndexEntry&) { ++entries; });
  std::size_t phraseLines = 0;
  std::size_t linkLines = 0;
  for (std::size_t at = 0; at < topic.size();) {
    std::size_t end = topic.find("\r\n", at);
    if (end == std::string::npos) std::abort();
    std::string_view line(topic.data() + at, end - at);
    if (line.rfind(" \x02 ", 0) == 0) ++phraseLines;
    if (line.rfind(";LINK ", 0) == 0) ++linkLines;
    at = end + 2;
  }
  if (phraseLines != entries || linkLines != entries) std::abort();
  return 0;
}
