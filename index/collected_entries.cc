#include "index/collected_entries.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <span>
#include <vector>

#include "index/out_of_memory.h"
#include "index/phrase_order.h"

namespace bruntel {
namespace {

using Record = CollectedEntries::Record;

// The least first chunk: a collection of a few entries takes a few
// hundred bytes, not a whole chunk.
constexpr std::size_t kFewestFirst = 16;
// The table's first size takes the first batch in at most half full, with
// at least this many slots, and it grows once three quarters are taken:
// with 32 bits of hash in each slot, a probe compares phrases only when
// they are equal, so a fuller table costs little, and its pages are faults
// a small run pays for.
constexpr int kFewestSlotBits = 6;
// A record's number plus one shares a slot with 32 bits of hash, which
// are all the table has to place it by when it grows: at most 2^32 slots,
// three quarters of them taken.
constexpr std::size_t kMostRecords = std::size_t{3} << 30;
constexpr int kMostSlotBits =
    sizeof(std::size_t) >= 8 ? 32 : 8 * sizeof(std::size_t) - 1;

void sipRound(std::uint64_t (&v)[4]) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13) ^ v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16) ^ v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21) ^ v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17) ^ v[2];
  v[2] = std::rotl(v[2], 32);
}

// The number of the record a taken slot names.
std::size_t numberIn(std::uint64_t slot) {
  return static_cast<std::size_t>((slot & 0xffffffffu) - 1);
}

// What the collection keeps of a phrase: its hash, and its first eight
// bytes as leadingBytes gives them.
struct PhraseKey {
  std::uint64_t hash;
  std::uint64_t head;
};

PhraseKey keyOf(const HashKey& key, const char* text, std::size_t length) {
  return {phraseHash(key, text, length), leadingBytes(text, length)};
}

bool samePhrase(const char* a, std::size_t aLength, const char* b,
                std::size_t bLength) {
  if (a == nullptr || b == nullptr) return a == b;
  return aLength == bLength && std::memcmp(a, b, aLength) == 0;
}

constexpr std::size_t kByteValues = 256;

// Where the records of each first byte begin once they are in order of
// it: `start[b]` for byte b, `start[256]` their number.
template <typename Records>
void firstByteStarts(const Records& records, std::size_t count,
                     std::size_t (&start)[kByteValues + 1]) {
  std::fill(std::begin(start), std::end(start), 0);
  for (std::size_t i = 0; i < count; ++i)
    ++start[firstByteOf(records[i].head) + 1];
  for (std::size_t b = 1; b <= kByteValues; ++b) start[b] += start[b - 1];
}

// Puts the `count` records from `first` on in order of their first byte,
// where they are, and gives where each byte's records begin.
void splitByFirstByte(Record* first, std::size_t count,
                      std::size_t (&start)[kByteValues + 1]) {
  firstByteStarts(first, count, start);
  std::size_t next[kByteValues];
  std::copy(start, start + kByteValues, next);
  for (std::size_t b = 0; b < kByteValues; ++b) {
    while (next[b] < start[b + 1]) {
      const std::size_t home = firstByteOf(first[next[b]].head);
      if (home == b) {
        ++next[b];
      } else {
        std::swap(first[next[b]], first[next[home]++]);
      }
    }
  }
}

// Sorts records that agree in their first `depth` bytes, each with its
// bytes from `depth` on in `head`: by those first, then each run of equal
// heads by its next eight bytes, fetched only for the run. A phrase is
// read once for every eight bytes it shares with another, and the sort
// itself compares numbers.
void sortByHeads(Record* first, Record* last, std::size_t depth) {
  std::sort(first, last,
            [](const Record& a, const Record& b) { return a.head < b.head; });
  for (Record* run = first; run != last;) {
    Record* end = run + 1;
    while (end != last && end->head == run->head) ++end;
    if (end - run > 1) {
      if ((run->head & 0xff) != 0) {
        // None of the eight bytes ended a phrase: more follow in each.
        constexpr std::ptrdiff_t kAhead = 8;
        const std::size_t next = depth + 8;
        for (Record* r = run; r != end; ++r) {
          if (end - r > kAhead) __builtin_prefetch(r[kAhead].text + next);
          r->head = leadingBytes(r->text + next, r->length - next);
        }
        sortByHeads(run, end, next);
      } else {
        // Phrases cannot repeat, so this is the empty phrase and the
        // missing one, which sorts before it.
        std::sort(run, end, [](const Record& a, const Record& b) {
          return comparePhraseTexts(a.text, b.text) < 0;
        });
      }
    }
    run = end;
  }
}

// 7^height: the most leaves under a node `height` levels above them, each
// link of each node below it taken; saturated.
std::size_t mostLeaves(int height) {
  std::size_t most = 1;
  for (int h = 0; h < height; ++h)
    most = most > SIZE_MAX / 7 ? SIZE_MAX : 7 * most;
  return most;
}

// Makes the nodes of sorted records in the order a walk reads them, and
// frees each run of records once it has gone into them. The tree has the
// fewest levels that hold the records, and in them the fewest leaves:
// between two leaves lies one entry of a node above them, so each leaf and
// the entry after it take up to seven records, and every leaf holds 6
// entries but at most six, which hold 5 (fewer in a tree of under 42
// entries). The leaves are then shared out among the nodes above them as
// evenly as the nodes' least and most links allow.
class NodeBuilder {
 public:
  NodeBuilder(std::span<CollectedEntries::Run> runs, std::size_t total,
              const CollectedEntries::ContextChunks& contexts)
      : runs(runs), contexts(contexts) {
    while (mostLeaves(height + 1) - 1 < total) ++height;
    leaves = height == 0 ? 1 : total / 7 + 1;
    leafEntries = total - (leaves - 1);
  }

  std::unique_ptr<IndexNode> tree() { return node(0, leaves, height, nullptr); }

 private:
  // The node above the `count` leaves from leaf `first` on, `height`
  // levels above them.
  std::unique_ptr<IndexNode> node(std::size_t first, std::size_t count,
                                  int height, IndexNode* parent) {
    std::unique_ptr<IndexNode> made(new (std::nothrow) IndexNode);
    if (!made) throwOutOfMemory();
    made->parent = parent;
    const std::size_t least = parent != nullptr ? 3 : 1;
    if (height == 0) {
      const std::size_t size =
          leafEntries / leaves + (first < leafEntries % leaves ? 1 : 0);
      assert(size >= least && size <= IndexNode::kMaxEntries);
      for (std::size_t i = 0; i < size; ++i) place(made->entries[i]);
      made->count = static_cast<std::int16_t>(size);
      return made;
    }
    // As few links as let each child's leaves fit under it; at least 4
    // but in the root.
    const std::size_t below = mostLeaves(height - 1);
    const std::size_t links = std::max((count + below - 1) / below, least + 1);
    assert(links <= IndexNode::kMaxEntries + 1 && links <= count);
    for (std::size_t i = 0; i < links; ++i) {
      const std::size_t share = count / links + (i < count % links ? 1 : 0);
      made->children[i] = node(first, share, height - 1, made.get());
      first += share;
      if (i + 1 < links) place(made->entries[i]);
    }
    made->count = static_cast<std::int16_t>(links - 1);
    return made;
  }

  void place(IndexEntry& entry) {
    CollectedEntries::Run& run = runs[runAt];
    // A record's context name lies wherever its topic was read.
    constexpr std::size_t kAhead = 16;
    if (next + kAhead < run.size)
      __builtin_prefetch(contexts[run.first[next + kAhead].context]);
    Record& record = run.first[next];
    entry.adoptPhrase(record.text, record.length);
    record.text = nullptr;
    // An entry without a phrase is left without a name, as a copy of it
    // is; the node's entry is still default-built.
    if (entry.text)
      std::memcpy(entry.context, contexts[record.context],
                  sizeof entry.context);
    if (++next == run.size) {
      run.owned.reset();
      ++runAt;
      next = 0;
    }
  }

  std::span<CollectedEntries::Run> runs;
  const CollectedEntries::ContextChunks& contexts;
  std::size_t runAt = 0;  // the run placed from next, and its record
  std::size_t next = 0;
  int height = 0;
  std::size_t leaves = 0;
  std::size_t leafEntries = 0;  // the records that go into leaves
};

HashKey drawKey() {
  try {
    std::random_device device;
    auto draw = [&device] { return std::uint64_t{device()} << 32 | device(); };
    const std::uint64_t low = draw();
    return {low, draw()};
  } catch (const std::exception&) {
    // No random source: what a file cannot know either, the time and where
    // the program was loaded.
    static const char anchor = 0;
    return {static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count()),
            reinterpret_cast<std::uintptr_t>(&anchor)};
  }
}

}  // namespace

HashKey HashKey::fresh() {
  // One for the process, which is one run: the source is asked once.
  static const HashKey key = drawKey();
  return key;
}

std::uint64_t phraseHash(const HashKey& key, const char* text,
                         std::size_t length) {
  std::uint64_t v[4] = {
      key.low ^ 0x736f6d6570736575u, key.high ^ 0x646f72616e646f6du,
      key.low ^ 0x6c7967656e657261u, key.high ^ 0x7465646279746573u};
  std::size_t at = 0;
  for (; at + 8 <= length; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + at, 8);
    v[3] ^= word;
    sipRound(v);
    v[0] ^= word;
  }
  // The last bytes one at a time, and the length's low byte above them.
  std::uint64_t last = static_cast<std::uint64_t>(length) << 56;
  for (std::size_t i = at; i < length; ++i)
    last |= std::uint64_t{static_cast<unsigned char>(text[i])} << 8 * (i - at);
  v[3] ^= last;
  sipRound(v);
  v[0] ^= last;
  v[2] ^= 0xff;
  sipRound(v);
  sipRound(v);
  sipRound(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

template <typename Item, std::size_t kShift>
void Chunks<Item, kShift>::makeRoom(std::size_t held, std::size_t batch) {
  const std::size_t room =
      chunks.size() == 1 ? firstSize : chunks.size() << kShift;
  if (held < room) return;
  if (chunks.size() == 1 && firstSize < kChunk) {
    const std::size_t size = 2 * firstSize;
    std::unique_ptr<Item[]> grown(new (std::nothrow) Item[size]);
    if (!grown) throwOutOfMemory();
    std::memcpy(grown.get(), chunks[0].get(), held * sizeof(Item));
    chunks[0] = std::move(grown);
    firstSize = size;
    return;
  }
  // The first chunk holds four first batches: no more doublings than a few
  // more batches need.
  const std::size_t size =
      chunks.empty()
          ? std::clamp(4 * std::bit_ceil(std::max<std::size_t>(batch, 1)),
                       kFewestFirst, kChunk)
          : kChunk;
  std::unique_ptr<Item[]> chunk(new (std::nothrow) Item[size]);
  if (!chunk) throwOutOfMemory();
  chunks.push_back(std::move(chunk));
  if (chunks.size() == 1) firstSize = size;
}

CollectedEntries::~CollectedEntries() {
  // A build that ran out of memory may have moved the records into runs of
  // their own, freeing the chunks they came from, and has taken the texts
  // it placed.
  for (const Run& run : sorted) {
    if (!run.owned) continue;
    for (std::size_t i = 0; i < run.size; ++i) delete[] run.first[i].text;
  }
  for (std::size_t chunk = 0; chunk < records.chunkCount(); ++chunk) {
    if (!records.holds(chunk)) continue;
    const std::size_t first = chunk * RecordChunks::kChunk;
    const std::size_t end = std::min(count, first + RecordChunks::kChunk);
    for (std::size_t i = first; i < end; ++i) delete[] records[i].text;
  }
}

void CollectedEntries::sortRuns() {
  std::size_t start[kByteValues + 1];
  if (Record* only = records.only()) {
    // In one chunk the records are put in order of their first byte where
    // they are, if there are enough of them for that to be worth it.
    if (count < kByteValues) {
      sorted.push_back({only, count, nullptr});
    } else {
      splitByFirstByte(only, count, start);
      for (std::size_t b = 0; b < kByteValues; ++b) {
        if (start[b + 1] > start[b])
          sorted.push_back({only + start[b], start[b + 1] - start[b], nullptr});
      }
    }
  } else {
    // Across chunks each first byte's records go into an array of their
    // own, which a sort then reads as plain memory; each chunk is freed
    // once its records have gone, so that they are held once.
    firstByteStarts(records, count, start);
    Run* of[kByteValues] = {};
    sorted.reserve(kByteValues);
    for (std::size_t b = 0; b < kByteValues; ++b) {
      const std::size_t size = start[b + 1] - start[b];
      if (size == 0) continue;
      std::unique_ptr<Record[]> owned(new (std::nothrow) Record[size]);
      if (!owned) throwOutOfMemory();
      Record* first = owned.get();
      sorted.push_back({first, 0, std::move(owned)});
      of[b] = &sorted.back();
    }
    for (std::size_t i = 0; i < count; ++i) {
      const Record& record = records[i];
      Run& run = *of[firstByteOf(record.head)];
      run.first[run.size++] = record;
      if ((i + 1) % RecordChunks::kChunk == 0)
        records.free(i / RecordChunks::kChunk);
    }
    records.clear();
  }
  for (Run& run : sorted) sortByHeads(run.first, run.first + run.size, 0);
}

std::uint64_t* CollectedEntries::findSlot(const char* text, std::size_t length,
                                          std::uint64_t hash) const {
  const auto high = static_cast<std::uint32_t>(hash >> 32);
  for (std::size_t at = slotOf(hash);; at = (at + 1) & slotMask) {
    std::uint64_t& slot = slots[at];
    if (slot == 0) return &slot;
    if (static_cast<std::uint32_t>(slot >> 32) != high) continue;
    const Record& record = records[numberIn(slot)];
    if (samePhrase(record.text, record.length, text, length)) return &slot;
  }
}

// The first table, or a larger one, where each taken slot goes where the
// first bits of its hash, which it keeps, now say. A small table grows to
// four times its slots, so that a large run makes fewer of them, each to
// be cleared and filled; a large one to twice, so that no more memory is
// taken than a table at most three quarters full needs.
void CollectedEntries::growSlots(std::size_t batch) {
  constexpr int kLargeSlotBits = 20;
  int bits = slotBits + (slotBits < kLargeSlotBits ? 2 : 1);
  if (!slots) {
    bits = kFewestSlotBits;
    while ((std::size_t{1} << bits) < 2 * batch && bits < kMostSlotBits) ++bits;
  }
  if (bits > kMostSlotBits) throwOutOfMemory();
  const std::size_t size = std::size_t{1} << bits;
  std::unique_ptr<std::uint64_t[]> grown(new (std::nothrow)
                                             std::uint64_t[size]());
  if (!grown) throwOutOfMemory();
  for (std::size_t i = 0; slots && i <= slotMask; ++i) {
    const std::uint64_t slot = slots[i];
    if (slot == 0) continue;
    std::size_t at = homeSlot(static_cast<std::uint32_t>(slot >> 32), bits);
    while (grown[at] != 0) at = (at + 1) & (size - 1);
    grown[at] = slot;
  }
  slots = std::move(grown);
  slotBits = bits;
  slotMask = size - 1;
}

const IndexEntry* CollectedEntries::add(std::span<IndexEntry> entries) {
  // The slots of the entries a few places on are asked for while this one
  // is taken in: in a large table each is a miss.
  constexpr std::size_t kAhead = 8;
  PhraseKey keys[kAhead];
  auto lookAhead = [&](std::size_t i) {
    const IndexEntry& entry = entries[i];
    keys[i % kAhead] = keyOf(key, entry.text.get(), entry.length);
    if (slots) __builtin_prefetch(&slots[slotOf(keys[i % kAhead].hash)]);
  };
  for (std::size_t i = 0; i < std::min(kAhead, entries.size()); ++i)
    lookAhead(i);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    IndexEntry& entry = entries[i];
    const PhraseKey phrase = keys[i % kAhead];
    if (i + kAhead < entries.size()) lookAhead(i + kAhead);
    // Everything taking this entry in needs is allocated before anything
    // changes: a free slot, its record's room, its context's.
    if (!slots || 4 * (count + 1) > 3 * (slotMask + 1))
      growSlots(entries.size());
    std::uint64_t* slot = findSlot(entry.text.get(), entry.length, phrase.hash);
    if (*slot != 0) return &entry;
    if (count == kMostRecords) throwOutOfMemory();
    records.makeRoom(count, entries.size());
    const bool newContext =
        contextCount == 0 ||
        std::memcmp(contexts[contextCount - 1], entry.context,
                    sizeof entry.context) != 0;
    if (newContext) {
      contexts.makeRoom(contextCount, entries.size());
      std::memcpy(contexts[contextCount], entry.context, sizeof entry.context);
      ++contextCount;
    }
    const std::uint32_t length = entry.length;
    records[count] = {.head = phrase.head,
                      .text = entry.releasePhrase(),
                      .context = static_cast<std::uint32_t>(contextCount - 1),
                      .length = length};
    *slot = (phrase.hash >> 32 << 32) | (count + 1);
    ++count;
  }
  return nullptr;
}

std::size_t CollectedEntries::probes() const {
  std::size_t total = 0;
  for (std::size_t at = 0; slots && at <= slotMask; ++at) {
    const std::uint64_t slot = slots[at];
    if (slot == 0) continue;
    const std::size_t home =
        homeSlot(static_cast<std::uint32_t>(slot >> 32), slotBits);
    total += ((at - home) & slotMask) + 1;
  }
  return total;
}

bool CollectedEntries::contains(const IndexEntry& entry) const {
  const char* text = entry.text.get();
  return slots && *findSlot(text, entry.length,
                            phraseHash(key, text, entry.length)) != 0;
}

std::unique_ptr<IndexNode> CollectedEntries::build() {
  slots.reset();
  if (count == 0) return nullptr;
  sortRuns();
  std::unique_ptr<IndexNode> root = NodeBuilder(sorted, count, contexts).tree();
  sorted.clear();
  records.clear();
  count = 0;
  contexts.clear();
  contextCount = 0;
  return root;
}

}  // namespace bruntel
