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

// What a run reached, so that a test can show its generator still makes
// what the faults of the batch path need.
struct ModelReach {
  std::size_t runs = 0;
  std::size_t refusals = 0;
  // Scans into a tree tall enough for the group searches.
  std::size_t groupScans = 0;
  // Scans whose sorted pieces take 256 keys or more, split by first byte.
  std::size_t longPieces = 0;
  // Repeats of an entry that sat in an inner node.
  std::size_t innerRepeats = 0;
  // Sources holding more than one repeat.
  std::size_t severalRepeats = 0;
};

// Generates help sources from `choices` and reads them one after another
// through one scanner into one tree with small batch limits, as a run
// does, beside a plain model: phrases inserted one by one into an ordered
// map. Both must refuse the same phrase, the first repeat in reading
// order, and then hold exactly the phrases read before it with their
// names; the tree must keep its structural rules. Returns the first
// difference, or "".
std::string runBatchModel(Choices& choices, ModelReach* reach = nullptr);

}  // namespace bruntel::test
