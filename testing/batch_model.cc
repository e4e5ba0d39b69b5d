#include "testing/batch_model.h"

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "builder/scanner.h"
#include "dos/text_file.h"
#include "index/index_entry.h"
#include "index/index_tree.h"
#include "testing/memory_stream.h"
#include "testing/tree_check.h"

namespace bruntel::test {

std::size_t ByteChoices::below(std::size_t bound) {
  if (bound < 2) return 0;
  std::size_t value = 0;
  for (std::size_t range = 1; range < bound && range < (std::size_t{1} << 24);
       range <<= 8) {
    value = value << 8 | (used < size ? data[used++] : 0u);
  }
  return value % bound;
}

namespace {

// Few letters, so that phrases share their leading bytes, with bytes 128
// to 255 among them, which sort after every ASCII byte.
constexpr std::string_view kAlphabet{"ab0z\x7f\x80\xc1\xff", 8};
constexpr std::size_t kMaxPhrases = 1500;

struct Phrase {
  std::string text;
  std::string context;
};

struct Source {
  std::string bytes;
  std::vector<Phrase> phrases;  // in reading order
};

class Generator {
 public:
  explicit Generator(Choices& choices) : choices(choices) {
    // Leading parts shared by many phrases: none, or 3, 7, 8 or 16 bytes,
    // so that phrases are equal in the bytes one number holds, and beyond.
    const std::size_t lengths[] = {0, 3, 7, 8, 16};
    for (std::size_t i = 0, n = 1 + choices.below(4); i < n; ++i)
      prefixes.push_back(letters(lengths[choices.below(5)]));
  }

  // A source of `count` phrases. Each is a repeat one time in `repeatEvery`
  // (never when 0), of a phrase of this source, of an entry in an inner
  // node of `tree`, or of any phrase read so far; the others are new.
  Source source(std::size_t count, std::size_t repeatEvery,
                const IndexTree& tree, const std::vector<std::string>& known,
                const std::map<std::string, std::string>& model,
                std::size_t& innerRepeats) {
    std::vector<std::string> inner = innerPhrases(tree);
    Source made;
    const char* lineEnd = choices.oneIn(2) ? "\r\n" : "\n";
    std::string context;
    for (std::size_t i = 0; i < count; ++i) {
      if (context.empty() || choices.oneIn(6)) {
        if (!context.empty())
          made.bytes += ";ENDCONTEXT" + std::string(lineEnd);
        context =
            "t" + std::to_string(topics++) + (choices.oneIn(3) ? "_0" : "");
        made.bytes += ";CONTEXT " + context + lineEnd;
      }
      std::string text;
      if (repeatEvery != 0 && choices.oneIn(repeatEvery)) {
        std::size_t kind = choices.below(3);
        if (kind == 0 && !made.phrases.empty()) {
          text = made.phrases[choices.below(made.phrases.size())].text;
        } else if (kind == 1 && !inner.empty()) {
          text = inner[choices.below(inner.size())];
          ++innerRepeats;
        } else if (!known.empty()) {
          text = known[choices.below(known.size())];
        }
      }
      if (text.empty()) text = fresh(made, model);
      made.bytes += ";INDEX " + text + lineEnd;
      made.phrases.push_back({text, context});
    }
    if (!context.empty() && choices.oneIn(2))
      made.bytes += ";ENDCONTEXT" + std::string(lineEnd);
    return made;
  }

 private:
  std::string letters(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
      text += kAlphabet[choices.below(kAlphabet.size())];
    return text;
  }

  // A phrase neither in the model nor read before in `made`: a shared
  // leading part and a few letters, then a letter and a number of its own
  // until it is new, which keeps it short however few the choices.
  std::string fresh(const Source& made,
                    const std::map<std::string, std::string>& model) {
    std::string text = prefixes[choices.below(prefixes.size())] +
                       letters(1 + choices.below(4));
    while (model.contains(text) || readIn(made, text))
      text += letters(1) + std::to_string(serial++);
    return text;
  }

  static bool readIn(const Source& made, const std::string& text) {
    for (const Phrase& p : made.phrases) {
      if (p.text == text) return true;
    }
    return false;
  }

  Choices& choices;
  std::vector<std::string> prefixes;
  std::size_t topics = 0;
  std::size_t serial = 0;
};

std::string shown(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      out += c;
    } else {
      const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return "\"" + out + "\"";
}

}  // namespace

std::string runBatchModel(Choices& choices, ModelReach* reach) {
  ModelReach seen;
  ++seen.runs;
  // Small limits, so that small trees are searched in groups, short
  // sources are taken in several pieces, and pieces of 256 keys and more
  // are split by their first byte.
  BatchLimits limits;
  switch (choices.below(4)) {
    case 0:
    case 1:
      limits.sortedBatch = 1 + choices.below(8);
      break;
    case 2:
      limits.sortedBatch = 1 + choices.below(40);
      break;
    default:
      limits.sortedBatch = 255 + choices.below(260);
  }
  limits.minGroupHeight = static_cast<int>(choices.below(5));
  limits.searchGroup = choices.oneIn(6) ? 32 : 1 + choices.below(6);
  std::size_t scannerBatch = 4096;
  if (choices.oneIn(3)) {
    scannerBatch = 1 + choices.below(8);
  } else if (choices.oneIn(2)) {
    scannerBatch = 1 + choices.below(600);
  }
  const std::size_t readPiece =
      choices.oneIn(2) ? 1 + choices.below(7) : std::size_t{1} << 16;

  IndexTree tree(limits);
  Scanner scanner(scannerBatch);
  Generator generate(choices);
  std::map<std::string, std::string> model;  // phrase to name
  std::vector<std::string> known;            // the model's, as read
  std::size_t total = 0;
  bool refused = false;
  for (std::size_t s = 0, sources = 1 + choices.below(5);
       s < sources && !refused && total < kMaxPhrases; ++s) {
    std::size_t count = 0;
    switch (choices.below(8)) {
      case 7:
        count = 200 + choices.below(500);
        break;
      case 5:
      case 6:
        count = 1 + choices.below(120);
        break;
      default:
        count = choices.below(25);
    }
    const std::size_t repeatEvery =
        choices.oneIn(3) ? std::size_t{2} << choices.below(4) : 0;
    Source source = generate.source(count, repeatEvery, tree, known, model,
                                    seen.innerRepeats);
    total += count;

    // The model: one phrase after another, up to the first repeat.
    std::string expectedRefusal;
    std::size_t repeats = 0;
    for (const Phrase& p : source.phrases) {
      if (model.contains(p.text)) {
        if (repeats++ == 0) expectedRefusal = p.text;
        continue;
      }
      if (repeats == 0) {
        model.emplace(p.text, p.context);
        known.push_back(p.text);
      }
    }
    if (repeats > 1) ++seen.severalRepeats;
    if (treeHeight(tree) >= limits.minGroupHeight) ++seen.groupScans;
    if (limits.sortedBatch >= 256 && scannerBatch >= 256 && count >= 256)
      ++seen.longPieces;

    TextReader reader(std::make_unique<MemorySource>(source.bytes, readPiece));
    ScanOutcome outcome = scanner.scanSource(reader, tree);
    if (repeats > 0) {
      refused = true;
      ++seen.refusals;
      if (outcome.result != ScanResult::refused)
        return "source " + std::to_string(s) + ": " + shown(expectedRefusal) +
               " was not refused";
      if (outcome.refusedPhrase != expectedRefusal)
        return "source " + std::to_string(s) + ": refused " +
               shown(outcome.refusedPhrase) + " instead of " +
               shown(expectedRefusal);
    } else if (outcome.result != ScanResult::done) {
      return "source " + std::to_string(s) + ": refused " +
             shown(outcome.refusedPhrase) + ", which was new";
    }
  }

  if (std::string problem = checkTree(tree); !problem.empty())
    return "tree: " + problem;
  auto expected = model.begin();
  std::string difference;
  tree.forEachEntry([&](const IndexEntry& entry) {
    if (!difference.empty()) return;
    std::string_view text = entry.text.get();
    if (expected == model.end()) {
      difference = "the tree holds " + shown(text) + " beyond the model";
    } else if (expected->first != text) {
      difference = "the tree holds " + shown(text) + " where the model has " +
                   shown(expected->first);
    } else if (expected->second != entry.context) {
      difference = shown(text) + " leads to " + shown(entry.context) +
                   " instead of " + shown(expected->second);
    } else {
      ++expected;
    }
  });
  if (difference.empty() && expected != model.end())
    difference = "the tree lacks " + shown(expected->first);
  if (reach != nullptr) {
    reach->runs += seen.runs;
    reach->refusals += seen.refusals;
    reach->groupScans += seen.groupScans;
    reach->longPieces += seen.longPieces;
    reach->innerRepeats += seen.innerRepeats;
    reach->severalRepeats += seen.severalRepeats;
  }
  return difference;
}

}  // namespace bruntel::test
