#include "testing/batch_model.h"

#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "builder/scanner.h"
#include "dos/text_file.h"
#include "index/index_entry.h"
#include "index/index_tree.h"
#include "testing/failing_new.h"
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
// Phrases of the sources made one by one; a patterned source may add more.
constexpr std::size_t kMaxPhrases = 1500;
// A patterned source of more phrases than a chunk of records holds.
constexpr std::size_t kChunkedPhrases = 16384;

using Model = std::map<std::string, std::string>;  // phrase to name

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
    lineEnd = choices.oneIn(2) ? "\r\n" : "\n";
  }

  // A source of `count` phrases. Each is a repeat one time in `repeatEvery`
  // (never when 0), of a phrase of this source, of one of `inner` (the
  // entries of a read tree's inner nodes), or of any phrase read so far;
  // the others are new.
  Source source(std::size_t count, std::size_t repeatEvery,
                const std::vector<std::string>& inner,
                const std::vector<std::string>& known, const Model& model,
                std::size_t& innerRepeats) {
    Source made;
    std::string context;
    for (std::size_t i = 0; i < count; ++i) {
      if (context.empty() || choices.oneIn(6)) {
        if (!context.empty()) made.bytes += ";ENDCONTEXT" + lineEnd;
        context = newContext(made);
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
      add(made, text, context);
    }
    if (!context.empty() && choices.oneIn(2))
      made.bytes += ";ENDCONTEXT" + lineEnd;
    return made;
  }

  // One topic of `count` phrases of one pattern: a shared part and a
  // number of their own in the alphabet's letters, not in order; with a
  // repeat of one of them as the last now and then.
  Source patterned(std::size_t count, const Model& model) {
    Source made;
    const std::string context = newContext(made);
    const std::string shared =
        prefixes[choices.below(prefixes.size())] + letters(choices.below(3));
    // A step prime to the count visits every number once.
    const std::size_t step = count % 7919 != 0 ? 7919 : 7907;
    for (std::size_t i = 0; i < count; ++i) {
      std::string text = shared;
      for (std::size_t n = i * step % count, digit = 0; digit < 6; ++digit) {
        text += kAlphabet[n % kAlphabet.size()];
        n /= kAlphabet.size();
      }
      if (!model.contains(text)) add(made, text, context);
    }
    if (choices.oneIn(3) && !made.phrases.empty()) {
      const std::string again =
          made.phrases[choices.below(made.phrases.size())].text;
      add(made, again, context);
    }
    return made;
  }

 private:
  std::string newContext(Source& made) {
    std::string context =
        "t" + std::to_string(topics++) + (choices.oneIn(3) ? "_0" : "");
    made.bytes += ";CONTEXT " + context + lineEnd;
    return context;
  }

  void add(Source& made, const std::string& text, const std::string& context) {
    made.bytes += ";INDEX " + text + lineEnd;
    made.phrases.push_back({text, context});
  }

  std::string letters(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
      text += kAlphabet[choices.below(kAlphabet.size())];
    return text;
  }

  // A phrase neither in the model nor read before in `made`: a shared
  // leading part and a few letters, then a letter and a number of its own
  // until it is new, which keeps it short however few the choices.
  std::string fresh(const Source& made, const Model& model) {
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
  std::string lineEnd;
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

// The tree against the model: every rule, and the same phrases with the
// same names in the same order. With `whole` false the tree may lack some
// of the model's phrases (memory ran out), but holds no other.
std::string compare(const IndexTree& tree, const Model& model, bool whole) {
  if (std::string problem = checkTree(tree); !problem.empty())
    return "tree: " + problem;
  auto expected = model.begin();
  std::string difference;
  tree.forEachEntry([&](const IndexEntry& entry) {
    if (!difference.empty()) return;
    const std::string_view text = entry.phrase();
    while (!whole && expected != model.end() && expected->first < text)
      ++expected;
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
  if (difference.empty() && whole && expected != model.end())
    difference = "the tree lacks " + shown(expected->first);
  return difference;
}

// Where an allocation is made to fail: in which step of the run, and which
// allocation of that step.
struct FailurePlan {
  enum class Step { none, scan, read } step = Step::none;
  std::size_t source = 0;  // the scan or the read after this source
  std::size_t allocation = 0;
};

// Runs `operation` with the planned allocation failing where the plan says
// this step; true when it failed (and threw std::bad_alloc), "" in
// `problem` unless a failure and a throw did not come together.
template <typename Operation>
bool failing(const FailurePlan& plan, FailurePlan::Step step,
             std::size_t source, std::string& problem, Operation operation) {
  const bool armed = plan.step == step && plan.source == source;
  if (armed) failAllocation(plan.allocation);
  bool threw = false;
  try {
    operation();
  } catch (const std::bad_alloc&) {
    threw = true;
  }
  const bool triggered = armed && allocationFailureTriggered();
  disarmAllocationFailure();
  if (threw != triggered)
    problem = threw ? "std::bad_alloc without a failed allocation"
                    : "a failed allocation without std::bad_alloc";
  return triggered;
}

// One run, whose `seen` counts only it.
std::string runModel(Choices& choices, ModelReach& seen) {
  std::size_t scannerBatch = 4096;
  if (choices.oneIn(3)) {
    scannerBatch = 1 + choices.below(8);
  } else if (choices.oneIn(2)) {
    scannerBatch = 1 + choices.below(600);
  }
  const std::size_t readPiece =
      choices.oneIn(2) ? 1 + choices.below(7) : std::size_t{1} << 16;
  const std::size_t sources = 1 + choices.below(5);
  FailurePlan plan;
  if (choices.oneIn(4)) {
    plan.step =
        choices.oneIn(3) ? FailurePlan::Step::read : FailurePlan::Step::scan;
    // A read after the last source is the final one.
    plan.source = choices.below(sources + 1);
    plan.allocation = 1 + choices.below(choices.oneIn(2) ? 8 : 120);
  }

  IndexTree tree;
  Scanner scanner(scannerBatch);
  Generator generate(choices);
  Model model;
  std::vector<std::string> known;  // the model's, as read
  std::vector<std::string> inner;  // of the read tree's inner nodes
  bool read = false;
  std::size_t collected = 0;  // entries taken in before the tree was read
  std::size_t total = 0;
  std::string problem;
  for (std::size_t s = 0; s < sources && total < kMaxPhrases; ++s) {
    std::size_t count = 0;
    bool patterned = false;
    switch (choices.below(8)) {
      case 7:
        count = 200 + choices.below(500);
        break;
      case 5:
      case 6:
        count = 1 + choices.below(120);
        break;
      case 4:
        patterned = choices.oneIn(25);
        count = patterned ? kChunkedPhrases + 1 + choices.below(3000)
                          : choices.below(25);
        break;
      default:
        count = choices.below(25);
    }
    const std::size_t repeatEvery =
        choices.oneIn(3) ? std::size_t{2} << choices.below(4) : 0;
    Source source = patterned
                        ? generate.patterned(count, model)
                        : generate.source(count, repeatEvery, inner, known,
                                          model, seen.innerRepeats);
    if (!patterned) total += count;

    // The model: one phrase after another, up to the first repeat.
    std::string expectedRefusal;
    std::size_t repeats = 0;
    std::size_t added = 0;
    for (const Phrase& p : source.phrases) {
      if (model.contains(p.text)) {
        if (repeats++ == 0) expectedRefusal = p.text;
        continue;
      }
      if (repeats == 0) {
        model.emplace(p.text, p.context);
        known.push_back(p.text);
        ++added;
      }
    }
    if (repeats > 1) ++seen.severalRepeats;
    if (read) ++seen.sourcesAfterReading;

    TextReader reader(std::make_unique<MemorySource>(source.bytes, readPiece));
    ScanOutcome outcome;
    if (failing(plan, FailurePlan::Step::scan, s, problem,
                [&] { outcome = scanner.scanSource(reader, tree); })) {
      ++seen.failedAllocations;
      return compare(tree, model, false);
    }
    if (!problem.empty()) return problem;
    if (!read) collected += added;
    if (!read && collected > 100 && scannerBatch <= 8) seen.grownTables = 1;
    if (!read && collected > kChunkedPhrases) seen.chunkedCollections = 1;
    if (repeats > 0) {
      ++seen.refusals;
      if (outcome.result != ScanResult::refused)
        return "source " + std::to_string(s) + ": " + shown(expectedRefusal) +
               " was not refused";
      if (outcome.refusedPhrase != expectedRefusal)
        return "source " + std::to_string(s) + ": refused " +
               shown(outcome.refusedPhrase) + " instead of " +
               shown(expectedRefusal);
      if (!tree.contains(IndexEntry(expectedRefusal, "")))
        return "the refused " + shown(expectedRefusal) + " is not present";
      break;
    }
    if (outcome.result != ScanResult::done) {
      return "source " + std::to_string(s) + ": refused " +
             shown(outcome.refusedPhrase) + ", which was new";
    }
    // Asked of the tree as it is, read or not.
    if (!known.empty() && !tree.contains(IndexEntry(known.back(), "")))
      return shown(known.back()) + " is not present";
    if (tree.contains(IndexEntry("\x01 never", "")))
      return "a phrase never offered is present";
    // Read now and then, so that later sources go in one by one.
    if (!read && choices.oneIn(4)) {
      if (failing(plan, FailurePlan::Step::read, s, problem,
                  [&] { tree.complete(); })) {
        ++seen.failedAllocations;
        return compare(tree, model, false);
      }
      if (!problem.empty()) return problem;
      read = true;
      if (std::string difference = compare(tree, model, true);
          !difference.empty())
        return "after source " + std::to_string(s) + ": " + difference;
      inner = innerPhrases(tree);
    }
  }
  if (!read && choices.oneIn(4)) {
    ++seen.unreadTrees;
    return "";
  }
  if (failing(plan, FailurePlan::Step::read, sources, problem,
              [&] { tree.complete(); })) {
    ++seen.failedAllocations;
    return compare(tree, model, false);
  }
  if (!problem.empty()) return problem;
  return compare(tree, model, true);
}

}  // namespace

std::string runBatchModel(Choices& choices, ModelReach* reach) {
  const std::size_t liveBefore = liveAllocations();
  ModelReach seen;
  ++seen.runs;
  std::string difference = runModel(choices, seen);
  if (difference.empty() && liveAllocations() != liveBefore) {
    difference = std::to_string(liveAllocations() - liveBefore) +
                 " allocations outlived the run";
  }
  if (reach != nullptr) {
    reach->runs += seen.runs;
    reach->refusals += seen.refusals;
    reach->severalRepeats += seen.severalRepeats;
    reach->grownTables += seen.grownTables;
    reach->chunkedCollections += seen.chunkedCollections;
    reach->sourcesAfterReading += seen.sourcesAfterReading;
    reach->innerRepeats += seen.innerRepeats;
    reach->unreadTrees += seen.unreadTrees;
    reach->failedAllocations += seen.failedAllocations;
  }
  return difference;
}

}  // namespace bruntel::test
