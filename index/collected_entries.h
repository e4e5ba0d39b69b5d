#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "index/index_entry.h"
#include "index/index_node.h"

// Private to index/: the entries a tree takes in before it has nodes.

namespace bruntel {

// What a collection's hash is keyed with: chosen from the system's random
// source for each run, so that no file can be made whose phrases share the
// hash, whatever it knows of the tool.
struct HashKey {
  std::uint64_t low;
  std::uint64_t high;

  static HashKey fresh();
};

// A keyed hash of the `length` bytes at `text` (SipHash-1-3 over the
// machine's 8-byte words): for phrases chosen without knowing the key, two
// share a value no more often than at random.
std::uint64_t phraseHash(const HashKey& key, const char* text,
                         std::size_t length);

// Items in chunks of 2^kShift, so that taking more in never moves what is
// there, but for the first chunk, which starts at the size the first
// batch needs and doubles until it is whole: a small collection takes
// little memory.
template <typename Item, std::size_t kShift>
class Chunks {
 public:
  static constexpr std::size_t kChunk = std::size_t{1} << kShift;

  Item& operator[](std::size_t i) const {
    return chunks[i >> kShift][i & (kChunk - 1)];
  }
  // Room for an item beside the `held` ones, for a batch of `batch` items;
  // exhausted memory throws std::bad_alloc before anything changes.
  void makeRoom(std::size_t held, std::size_t batch);
  // The number of chunks, and whether chunk `c` is still held.
  std::size_t chunkCount() const { return chunks.size(); }
  bool holds(std::size_t c) const { return chunks[c] != nullptr; }
  void free(std::size_t c) { chunks[c].reset(); }
  void clear() { chunks.clear(); }
  // The items of the first chunk, when there is only one.
  Item* only() const { return chunks.size() == 1 ? chunks[0].get() : nullptr; }

 private:
  std::vector<std::unique_ptr<Item[]>> chunks;
  std::size_t firstSize = 0;
};

// Entries taken in batches, held until the tree's nodes are first needed
// and then built into them in one pass. A phrase already taken in is found
// by a keyed hash of its bytes, so that a repeat is refused as soon as it
// is offered, as a tree would refuse it; the order of phrases is settled
// once, by one sort of all of them, instead of by a search of a growing
// tree for each, whose misses grow with the tree. The nodes are then made
// in the order the walks read them, each as full as the tree's rules
// allow.
class CollectedEntries {
 public:
  CollectedEntries() : CollectedEntries(HashKey::fresh()) {}
  explicit CollectedEntries(const HashKey& key) : key(key) {}
  CollectedEntries(const CollectedEntries&) = delete;
  CollectedEntries& operator=(const CollectedEntries&) = delete;
  ~CollectedEntries();

  // What IndexTree::insertEntries does for a tree without nodes: takes the
  // entries in up to the first one refused and returns that one, or null.
  // Exhausted memory throws std::bad_alloc, with the entries before the
  // one being taken in kept.
  const IndexEntry* add(std::span<IndexEntry> entries);

  // Whether an entry with the phrase of `key` was taken in.
  bool contains(const IndexEntry& key) const;

  // The root of a tree holding every entry taken in, null when there is
  // none; this collection is then spent. Exhausted memory throws
  // std::bad_alloc, and the entries are then lost.
  std::unique_ptr<IndexNode> build();

  // The table's slots a lookup of every phrase taken in reads, all
  // together: for each, one more than its distance from its home slot.
  std::size_t probes() const;

  // A phrase taken in, and where its context name is kept. `head` holds
  // eight of its bytes as one number that orders as they do (see build).
  struct Record {
    std::uint64_t head;
    char* text;  // owned until it goes to a node
    std::uint32_t context;
    std::uint32_t length;
  };
  using Context = char[IndexEntry::kContextLength + 1];
  using RecordChunks = Chunks<Record, 14>;
  using ContextChunks = Chunks<Context, 12>;
  // Records the sort puts in order, in memory of their own (`owned`) or
  // where they lie; the runs follow one another in the order of phrases.
  struct Run {
    Record* first;
    std::size_t size;
    std::unique_ptr<Record[]> owned;
  };

 private:
  // Where a phrase whose hash begins with `high` is looked for first in a
  // table of 2^bits slots: those first bits of it.
  static std::size_t homeSlot(std::uint32_t high, int bits) {
    return high >> (32 - bits);
  }
  std::size_t slotOf(std::uint64_t hash) const {
    return homeSlot(static_cast<std::uint32_t>(hash >> 32), slotBits);
  }
  // The slot that names the record of this phrase (`text` null for a
  // missing one), or the free slot where it would go.
  std::uint64_t* findSlot(const char* text, std::size_t length,
                          std::uint64_t hash) const;
  // Makes the first table, for a first batch of `batch` entries, or one
  // twice as large.
  void growSlots(std::size_t batch);
  // Puts the records in order of phrase, as runs in `sorted`.
  void sortRuns();

  const HashKey key;
  std::size_t count = 0;
  // A build sorts the records where they are and frees each chunk once it
  // has gone into nodes, so that records and nodes are never all held at
  // once.
  RecordChunks records;
  ContextChunks contexts;  // one for each run of entries with one name
  std::size_t contextCount = 0;
  std::vector<Run> sorted;  // once a build has sorted them
  // Open addressing: 0 is a free slot, else the hash's high half beside
  // the record's number plus one.
  std::unique_ptr<std::uint64_t[]> slots;
  int slotBits = 0;
  std::size_t slotMask = 0;
};

}  // namespace bruntel
