// Help sources of any bytes: the scanner, the tree behind it and the topic
// written from it must hold together, one phrase line and one link line
// for every entry. The input holds up to four sources, split at form
// feeds, read one after another as a run reads them, in batches whose size
// its last byte chooses, and with the tree read after the first source when
// that byte says so, so that later ones go in one by one; a scan that
// hands over one phrase at a time must refuse the same phrase and end with
// the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builder/scanner.h"
#include "builder/topic_writer.h"
#include "dos/text_file.h"
#include "index/index_tree.h"
#include "testing/memory_stream.h"
#include "testing/tree_check.h"

namespace {

using namespace bruntel;

constexpr std::size_t kMaxSources = 4;

std::vector<std::pair<std::string, std::string>> entriesOf(
    const IndexTree& tree) {
  std::vector<std::pair<std::string, std::string>> entries;
  tree.forEachEntry([&entries](const IndexEntry& entry) {
    entries.emplace_back(entry.text.get(), entry.context);
  });
  return entries;
}

ScanOutcome scan(Scanner& scanner, std::string_view bytes, IndexTree& tree,
                 std::size_t piece) {
  // Read in small pieces, so that block boundaries fall everywhere.
  TextReader reader(std::make_unique<test::MemorySource>(bytes, piece));
  return scanner.scanSource(reader, tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const unsigned choice =
      size == 0 ? 0u : static_cast<unsigned char>(input.back());
  // Scanner batches of 1 to 4,096 entries.
  const std::size_t batches[] = {1, 2, 3, 5, 8, 64, 300, 4096};
  const bool readEarly = (choice & 8u) != 0;
  IndexTree tree;
  Scanner scanner(batches[choice & 7u]);
  IndexTree oneByOne;
  Scanner single(1);
  const std::size_t piece = 1 + size % 7;
  for (std::size_t s = 0; s < kMaxSources && !input.empty(); ++s) {
    const std::size_t end =
        s + 1 < kMaxSources ? input.find('\f') : std::string_view::npos;
    std::string_view bytes = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    ScanOutcome outcome = scan(scanner, bytes, tree, piece);
    ScanOutcome expected = scan(single, bytes, oneByOne, piece);
    if (s == 0 && readEarly) tree.complete();
    if (outcome.result != expected.result ||
        outcome.refusedPhrase != expected.refusedPhrase) {
      std::abort();
    }
    if (outcome.result == ScanResult::refused) {
      if (outcome.refusedPhrase.size() > 249) std::abort();
      // Refused as a repeat: what it repeats is in the tree.
      if (!tree.contains(IndexEntry(outcome.refusedPhrase, ""))) std::abort();
      break;
    }
  }
  if (!test::checkTree(tree).empty()) std::abort();
  if (entriesOf(tree) != entriesOf(oneByOne)) std::abort();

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
