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

// Entries taken in batches, held until the tree's nodes are first needed
// and then built into them in one pass. A phrase already taken in is found
// by a hash of its bytes, so that a repeat is refused as soon as it is
// offered, as a tree would refuse it; the order of phrases is settled once,
// by one sort of all of them, instead of by a search of a growing tree for
// each, whose misses grow with the tree. The nodes are then made in the
// order the walks read them, each as full as the tree's rules allow.
class CollectedEntries {
 public:
  CollectedEntries() = default;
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

  // A phrase taken in, and where its context name is kept. `head` holds
  // eight of its bytes as one number that orders as they do (see build).
  struct Record {
    std::uint64_t head;
    char* text;  // owned until it goes to a node
    std::uint32_t context;
  };
  using Context = char[IndexEntry::kContextLength + 1];
  using RecordChunks = std::vector<std::unique_ptr<Record[]>>;
  using ContextChunks = std::vector<std::unique_ptr<Context[]>>;

 private:
  // Where a phrase whose hash begins with `high` is looked for first in a
  // table of 2^bits slots: those first bits of it.
  static std::size_t homeSlot(std::uint32_t high, int bits) {
    return high >> (32 - bits);
  }
  std::size_t slotOf(std::uint64_t hash) const {
    return homeSlot(static_cast<std::uint32_t>(hash >> 32), slotBits);
  }
  std::uint64_t* findSlot(const char* text, std::uint64_t hash) const;
  // Makes the first table, for a first batch of `batch` entries, or one
  // twice as large.
  void growSlots(std::size_t batch);

  std::size_t count = 0;
  // In chunks, so that taking in more never moves what is there; a build
  // sorts them where they are and frees each chunk once it has gone into
  // nodes, so that records and nodes are never all held at once.
  RecordChunks records;
  ContextChunks contexts;  // one for each run of entries with one name
  std::size_t contextCount = 0;
  // Open addressing: 0 is a free slot, else the hash's high half beside
  // the record's number plus one.
  std::unique_ptr<std::uint64_t[]> slots;
  int slotBits = 0;
  std::size_t slotMask = 0;
};

}  // namespace bruntel
