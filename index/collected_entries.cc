#include "index/collected_entries.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "index/leading_bytes.h"
#include "index/out_of_memory.h"

namespace bruntel {
namespace {

using Record = CollectedEntries::Record;

constexpr std::size_t kRecordShift = 14;
constexpr std::size_t kRecordChunk = std::size_t{1} << kRecordShift;
constexpr std::size_t kContextShift = 12;
constexpr std::size_t kContextChunk = std::size_t{1} << kContextShift;
// The table's first size takes the first batch in at most half full, with
// at least this many slots, and it grows once three quarters are taken:
// with 32 bits of hash in each slot, a probe compares phrases only when
// they are equal, so a fuller table costs little, and its pages are faults
// a small run pays for.
constexpr int kFewestSlotBits = 10;
// A record's number plus one shares a slot with 32 bits of hash, which
// are all the table has to place it by when it grows: at most 2^32 slots,
// three quarters of them taken.
constexpr std::size_t kMostRecords = std::size_t{3} << 30;
constexpr int kMostSlotBits =
    sizeof(std::size_t) >= 8 ? 32 : 8 * sizeof(std::size_t) - 1;

// Room for `size` more items of a chunked array, taken before anything
// changes.
template <typename Item>
void addChunk(std::vector<std::unique_ptr<Item[]>>& chunks, std::size_t size) {
  std::unique_ptr<Item[]> chunk(new (std::nothrow) Item[size]);
  if (!chunk) throwOutOfMemory();
  chunks.push_back(std::move(chunk));
}

Record& recordAt(const CollectedEntries::RecordChunks& records,
                 std::size_t index) {
  return records[index >> kRecordShift][index & (kRecordChunk - 1)];
}

// The number of the record a taken slot names.
std::size_t numberIn(std::uint64_t slot) {
  return static_cast<std::size_t>((slot & 0xffffffffu) - 1);
}

char* contextAt(const CollectedEntries::ContextChunks& contexts,
                std::size_t index) {
  return contexts[index >> kContextShift][index & (kContextChunk - 1)];
}

// The records as one sequence over their chunks, for the sort and the
// build, which take them where they are.
class RecordIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = Record;
  using difference_type = std::ptrdiff_t;
  using pointer = Record*;
  using reference = Record&;

  RecordIterator() = default;
  RecordIterator(const CollectedEntries::RecordChunks& chunks, std::size_t at)
      : chunks(&chunks), at(at) {}

  reference operator*() const { return recordAt(*chunks, at); }
  pointer operator->() const { return &**this; }
  reference operator[](difference_type n) const { return *(*this + n); }
  RecordIterator& operator++() { return *this += 1; }
  RecordIterator operator++(int) {
    RecordIterator was = *this;
    ++*this;
    return was;
  }
  RecordIterator& operator--() { return *this -= 1; }
  RecordIterator operator--(int) {
    RecordIterator was = *this;
    --*this;
    return was;
  }
  RecordIterator& operator+=(difference_type n) {
    at = static_cast<std::size_t>(static_cast<difference_type>(at) + n);
    return *this;
  }
  RecordIterator& operator-=(difference_type n) { return *this += -n; }
  friend RecordIterator operator+(RecordIterator i, difference_type n) {
    return i += n;
  }
  // Part of what a random-access iterator offers, though the sort uses
  // only the other order.
  [[maybe_unused]] friend RecordIterator operator+(difference_type n,
                                                   RecordIterator i) {
    return i += n;
  }
  friend RecordIterator operator-(RecordIterator i, difference_type n) {
    return i -= n;
  }
  friend difference_type operator-(const RecordIterator& a,
                                   const RecordIterator& b) {
    return static_cast<difference_type>(a.at) -
           static_cast<difference_type>(b.at);
  }
  friend auto operator<=>(const RecordIterator& a, const RecordIterator& b) {
    return a.at <=> b.at;
  }
  friend bool operator==(const RecordIterator& a, const RecordIterator& b) {
    return a.at == b.at;
  }

 private:
  const CollectedEntries::RecordChunks* chunks = nullptr;
  std::size_t at = 0;
};

std::uint64_t mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
  return x ^ (x >> 31);
}

// The first eight bytes of a phrase that has at least eight, as
// leadingBytes gives them.
std::uint64_t leadingWord(const char* text) {
  std::uint64_t word;
  std::memcpy(&word, text, 8);
  if constexpr (std::endian::native == std::endian::little)
    word = __builtin_bswap64(word);
  return word;
}

// What the collection keeps of a phrase: a hash of its bytes, and its first
// eight bytes as leadingBytes gives them, both from one reading of it.
struct PhraseKey {
  std::uint64_t hash;
  std::uint64_t head;
};

// The hash reads the bytes as the machine does, so it differs with the byte
// order; it is only ever compared within one run.
PhraseKey keyOf(const char* text) {
  if (text == nullptr) return {mix(0), 0};
  const std::size_t size = std::strlen(text);
  std::uint64_t hash = size;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + at, 8);
    hash = (hash ^ word) * 0x9e3779b97f4a7c15u;
  }
  // The last bytes one at a time: a copy of a length not known here would
  // be a call.
  std::uint64_t rest = 0;
  for (std::size_t i = at; i < size; ++i)
    rest = rest << 8 | static_cast<unsigned char>(text[i]);
  return {mix(hash ^ rest), size >= 8 ? leadingWord(text) : leadingBytes(text)};
}

bool samePhrase(const char* a, const char* b) {
  return a == nullptr || b == nullptr ? a == b : std::strcmp(a, b) == 0;
}

// Sorts records that agree in their first `depth` bytes, each with its
// bytes from `depth` on in `head`: by those first, then each run of equal
// heads by its next eight bytes, fetched only for the run. A phrase is
// read once for every eight bytes it shares with another, and the sort
// itself compares numbers.
template <typename Records>
void sortByHeads(Records first, Records last, std::size_t depth) {
  std::sort(first, last,
            [](const Record& a, const Record& b) { return a.head < b.head; });
  for (Records run = first; run != last;) {
    Records end = run + 1;
    while (end != last && end->head == run->head) ++end;
    if (end - run > 1) {
      if ((run->head & 0xff) != 0) {
        // None of the eight bytes ended a phrase: more follow in each.
        constexpr std::ptrdiff_t kAhead = 8;
        for (Records r = run; r != end; ++r) {
          if (end - r > kAhead) __builtin_prefetch(r[kAhead].text + depth + 8);
          r->head = leadingBytes(r->text + depth + 8);
        }
        sortByHeads(run, end, depth + 8);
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

template <typename Records>
void sortRecords(Records first, Records last) {
  sortSplitByFirstByte(
      first, last, [](const Record& r) { return firstByteOf(r.head); },
      [](Records begin, Records end) { sortByHeads(begin, end, 0); });
}

// The most entries a subtree of `height` levels above its leaves can hold
// (every node holding 6), and the fewest (every node 3); saturated.
std::size_t mostEntries(int height) {
  std::size_t most = 6;
  for (int h = 0; h < height; ++h)
    most = most > (SIZE_MAX - 6) / 7 ? SIZE_MAX : 6 + 7 * most;
  return most;
}
[[maybe_unused]] std::size_t fewestEntries(int height) {
  std::size_t fewest = 3;
  for (int h = 0; h < height; ++h)
    fewest = fewest > (SIZE_MAX - 3) / 4 ? SIZE_MAX : 3 + 4 * fewest;
  return fewest;
}

// Makes the nodes of sorted records in the order a walk reads them, each
// holding as many entries as lets its children hold at least their least,
// and frees each chunk of records once it has gone into them.
class NodeBuilder {
 public:
  NodeBuilder(CollectedEntries::RecordChunks& records, std::size_t total,
              const CollectedEntries::ContextChunks& contexts)
      : records(records), total(total), contexts(contexts) {}

  std::unique_ptr<IndexNode> node(std::size_t entries, int height,
                                  IndexNode* parent) {
    std::unique_ptr<IndexNode> made(new (std::nothrow) IndexNode);
    if (!made) throwOutOfMemory();
    made->parent = parent;
    if (height == 0) {
      assert(entries >= 1 && entries <= IndexNode::kMaxEntries);
      for (std::size_t i = 0; i < entries; ++i) place(made->entries[i]);
      made->count = static_cast<std::int16_t>(entries);
      return made;
    }
    const std::size_t most = mostEntries(height - 1);
    // As few entries here as leave the children no more than they can
    // hold; at least 3 but in the root.
    std::size_t own = (entries + 1 + most) / (most + 1) - 1;
    own = std::max<std::size_t>(own, parent != nullptr ? 3 : 1);
    assert(own <= IndexNode::kMaxEntries);
    const std::size_t below = entries - own;
    const std::size_t share = below / (own + 1);
    const std::size_t larger = below % (own + 1);  // children with one more
    for (std::size_t i = 0; i <= own; ++i) {
      const std::size_t size = share + (i < larger ? 1 : 0);
      assert(size >= fewestEntries(height - 1) && size <= most);
      made->children[i] = node(size, height - 1, made.get());
      if (i < own) place(made->entries[i]);
    }
    made->count = static_cast<std::int16_t>(own);
    return made;
  }

 private:
  void place(IndexEntry& entry) {
    // A record's context name lies wherever its topic was read.
    constexpr std::size_t kAhead = 16;
    if (next + kAhead < total)
      __builtin_prefetch(contextOf(recordAt(records, next + kAhead)));
    Record& record = recordAt(records, next);
    entry.text.reset(record.text);
    record.text = nullptr;
    // An entry without a phrase is left without a name, as a copy of it
    // is; the node's entry is still default-built.
    if (entry.text)
      std::memcpy(entry.context, contextOf(record), sizeof entry.context);
    if (++next % kRecordChunk == 0) records[next / kRecordChunk - 1].reset();
  }
  const char* contextOf(const Record& record) const {
    return contextAt(contexts, record.context);
  }

  CollectedEntries::RecordChunks& records;
  const std::size_t total;
  const CollectedEntries::ContextChunks& contexts;
  std::size_t next = 0;
};

}  // namespace

CollectedEntries::~CollectedEntries() {
  // A build that ran out of memory has freed the chunks it took whole and
  // taken the texts it placed.
  for (std::size_t chunk = 0; chunk < records.size(); ++chunk) {
    if (!records[chunk]) continue;
    const std::size_t size =
        std::min(kRecordChunk, count - (chunk << kRecordShift));
    for (std::size_t i = 0; i < size; ++i) delete[] records[chunk][i].text;
  }
}

std::uint64_t* CollectedEntries::findSlot(const char* text,
                                          std::uint64_t hash) const {
  const auto high = static_cast<std::uint32_t>(hash >> 32);
  std::size_t at = slotOf(hash);
  for (;; at = (at + 1) & slotMask) {
    std::uint64_t& slot = slots[at];
    if (slot == 0) return &slot;
    if (static_cast<std::uint32_t>(slot >> 32) == high &&
        samePhrase(recordAt(records, numberIn(slot)).text, text)) {
      return &slot;
    }
  }
}

// The first table, or one of twice the slots, where each taken slot goes
// where the first bits of its hash, which it keeps, now say.
void CollectedEntries::growSlots(std::size_t batch) {
  int bits = slotBits + 1;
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
    keys[i % kAhead] = keyOf(entries[i].text.get());
    if (slots) __builtin_prefetch(&slots[slotOf(keys[i % kAhead].hash)]);
  };
  for (std::size_t i = 0; i < std::min(kAhead, entries.size()); ++i)
    lookAhead(i);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    IndexEntry& entry = entries[i];
    const char* text = entry.text.get();
    const PhraseKey key = keys[i % kAhead];
    if (i + kAhead < entries.size()) lookAhead(i + kAhead);
    // Everything taking this entry in needs is allocated before anything
    // changes: a free slot, its record's room, its context's.
    if (!slots || 4 * (count + 1) > 3 * (slotMask + 1))
      growSlots(entries.size());
    std::uint64_t* slot = findSlot(text, key.hash);
    if (*slot != 0) return &entry;
    if (count == kMostRecords) throwOutOfMemory();
    if (count == records.size() << kRecordShift)
      addChunk(records, kRecordChunk);
    const bool newContext =
        contextCount == 0 ||
        std::memcmp(contextAt(contexts, contextCount - 1), entry.context,
                    sizeof entry.context) != 0;
    if (newContext && contextCount == contexts.size() << kContextShift)
      addChunk(contexts, kContextChunk);
    if (newContext) {
      std::memcpy(contextAt(contexts, contextCount), entry.context,
                  sizeof entry.context);
      ++contextCount;
    }
    recordAt(records, count) = {
        .head = key.head,
        .text = entry.text.release(),
        .context = static_cast<std::uint32_t>(contextCount - 1)};
    *slot = (key.hash >> 32 << 32) | (count + 1);
    ++count;
  }
  return nullptr;
}

bool CollectedEntries::contains(const IndexEntry& key) const {
  const char* text = key.text.get();
  return slots && *findSlot(text, keyOf(text).hash) != 0;
}

std::unique_ptr<IndexNode> CollectedEntries::build() {
  slots.reset();
  if (count == 0) return nullptr;
  // Records in one chunk are sorted through plain pointers.
  if (records.size() == 1) {
    sortRecords(records[0].get(), records[0].get() + count);
  } else {
    sortRecords(RecordIterator(records, 0), RecordIterator(records, count));
  }
  int height = 0;
  while (mostEntries(height) < count) ++height;
  NodeBuilder builder(records, count, contexts);
  std::unique_ptr<IndexNode> root = builder.node(count, height, nullptr);
  records.clear();
  count = 0;
  contexts.clear();
  contextCount = 0;
  return root;
}

}  // namespace bruntel
