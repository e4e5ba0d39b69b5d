#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace bruntel::test {

// The choices behind one run of the batch model: taken from a fuzzer's
// bytes, or from a seeded generator in the unit tests.
class Choices {
 public:
  Choices() = default;
  Choices(const Choices&) = delete;
  Choices& operator=(const Choices&) = delete;
  virtual ~Choices() = default;

  // A number from 0 to `bound` - 1; 0 when `bound` is 0 or 1.
  virtual std::size_t below(std::size_t bound) = 0;
  // True one time in `times`.
  bool oneIn(std::size_t times) { return below(times) == 0; }
};

// Takes each choice from the next bytes; zeros once they run out.
class ByteChoices : public Choices {
 public:
  ByteChoices(const std::uint8_t* data, std::size_t size)
      : data(data), size(size) {}
  std::size_t below(std::size_t bound) override;

 private:
  const std::uint8_t* data;
  std::size_t size;
  std::size_t used = 0;
};

class RandomChoices : public Choices {
 public:
  explicit RandomChoices(std::uint64_t seed) : random(seed) {}
  std::size_t below(std::size_t bound) override {
    return bound < 2 ? 0 : static_cast<std::size_t>(random() % bound);
  }

 private:
  std::mt19937_64 random;
};

// What runs reached, so that a test can show its generator still makes
// what the index's faults need.
struct ModelReach {
  std::size_t runs = 0;
  std::size_t refusals = 0;
  // Sources holding more than one repeat.
  std::size_t severalRepeats = 0;
  // Runs whose tree took in more than 100 entries in batches of at most 8
  // before it had nodes: its table grew from the least size.
  std::size_t grownTables = 0;
  // Runs whose tree took in more than 16,384 entries before it had nodes,
  // in more than one chunk of records.
  std::size_t chunkedCollections = 0;
  // Sources read into a tree that already had nodes, one entry after
  // another.
  std::size_t sourcesAfterReading = 0;
  // Repeats of an entry that sat in an inner node.
  std::size_t innerRepeats = 0;
  // Trees destroyed before they were ever read, with their entries unbuilt.
  std::size_t unreadTrees = 0;
  // Runs in which an allocation failed.
  std::size_t failedAllocations = 0;
};

// Generates help sources from `choices` and reads them one after another
// through one scanner into one tree, as a run does, beside a plain model:
// phrases inserted one by one into an ordered map. Between sources the
// tree may be read, after which it takes entries in one by one; at the
// end it is read, or destroyed unread. Both must refuse the same phrase,
// the first repeat in reading order, and then hold exactly the phrases
// read before it with their names; the tree must keep its structural
// rules. An allocation may be made to fail at any step: the tree must
// then keep its rules and hold only whole entries that the model holds.
// Whatever happens, nothing may be left allocated afterwards. Returns the
// first difference, or "".
std::string runBatchModel(Choices& choices, ModelReach* reach = nullptr);

}  // namespace bruntel::test
