// The practical limit of the tool's job, for the benchmark: a small program
// that reads help sources by the same rules, keeps each phrase once (the
// first wins; a repeat ends the run as the tool ends it), orders them by
// their bytes and writes the same INDEX.TXT into the current directory:
//   limit VALUE SOURCE...
// It knows nothing of DOS paths, wildcards or response files (the sources
// are named as the shell or the benchmark finds them) and keeps no tree:
// the phrases' bytes in one arena, a hash set of their numbers, one sort.
// Exit statuses as the tool's: 0, 2 usage, 4 a repeat, 10 a source that
// cannot be read, 11 INDEX.TXT that cannot be written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kPiece = 255;  // a line is read in pieces of this
constexpr std::size_t kName = 32;    // characters of a context name

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}
char upper(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool startsWith(std::string_view line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (upper(line[i]) != keyword[i]) return false;
  }
  return true;
}

std::size_t skipSpace(std::string_view line, std::size_t at) {
  while (at < line.size() && isSpace(line[at])) ++at;
  return at;
}

// A phrase: its first eight bytes as a big-endian number (zeros past its
// end), where its bytes lie in the arena, and its topic's name.
struct Phrase {
  std::uint64_t head;
  std::uint32_t at;  // the arena's offset of its length byte, then its bytes
  std::uint32_t context;
};

class Index {
 public:
  // Room for the phrases of `bytes` of sources, which hold fewer lines
  // than a ninth of their bytes: address space only, touched as used.
  void reserve(std::size_t bytes) {
    phrases.reserve(bytes / 9);
    arena.reserve(bytes);
  }

  // Takes a phrase in, to be looked for in the set by commit.
  void stage(std::string_view phrase, std::uint32_t context) {
    staged.push_back(hashOf(phrase));
    phrases.push_back(
        {headOf(phrase), static_cast<std::uint32_t>(arena.size()), context});
    arena.push_back(static_cast<char>(phrase.size()));
    arena.append(phrase);
  }

  // Puts the phrases staged since the last commit into the set, in the
  // order they came; the first that was there already is returned (the
  // first wins), or null. The slots of the phrases a few places on are
  // asked for ahead: in a large set each is a miss.
  const Phrase* commit() {
    constexpr std::size_t kAhead = 8;
    const std::size_t first = phrases.size() - staged.size();
    for (std::size_t i = 0; i < staged.size(); ++i) {
      if (4 * (first + i + 1) > 3 * slots.size()) grow();
      if (i + kAhead < staged.size())
        __builtin_prefetch(
            &slots[(staged[i + kAhead] >> 32) & (slots.size() - 1)]);
      const std::uint64_t tag = staged[i] >> 32 << 32;
      const std::string_view phrase = textOf(phrases[first + i]);
      std::size_t s = (staged[i] >> 32) & (slots.size() - 1);
      for (; slots[s] != 0; s = (s + 1) & (slots.size() - 1)) {
        if ((slots[s] >> 32 << 32) == tag &&
            textOf(phrases[(slots[s] & 0xffffffffu) - 1]) == phrase)
          return &phrases[first + i];
      }
      slots[s] = tag | (first + i + 1);
    }
    staged.clear();
    return nullptr;
  }

  // Sorts the phrases by their bytes; the set is no longer needed. They go
  // into order of their first byte first, each byte's then sorted alone.
  void sort() {
    std::vector<std::uint64_t>().swap(slots);
    std::size_t start[257] = {};
    for (const Phrase& p : phrases) ++start[(p.head >> 56) + 1];
    for (std::size_t b = 1; b <= 256; ++b) start[b] += start[b - 1];
    std::vector<Phrase> byFirst(phrases.size());
    std::size_t next[256];
    std::copy(start, start + 256, next);
    for (const Phrase& p : phrases) byFirst[next[p.head >> 56]++] = p;
    phrases.swap(byFirst);
    std::vector<Phrase>().swap(byFirst);
    for (std::size_t b = 0; b < 256; ++b) {
      const auto from = static_cast<std::ptrdiff_t>(start[b]);
      const auto to = static_cast<std::ptrdiff_t>(start[b + 1]);
      sortFrom(phrases.begin() + from, phrases.begin() + to, 0);
    }
  }

  std::string_view textOf(const Phrase& p) const {
    return {arena.data() + p.at + 1, static_cast<unsigned char>(arena[p.at])};
  }

  std::vector<Phrase> phrases;
  std::vector<std::string> contexts;

 private:
  using Phrases = std::vector<Phrase>::iterator;

  // Eight bytes from `text` on, zeros past its end, as a big-endian number.
  static std::uint64_t headOf(std::string_view text) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i)
      head = head << 8 |
             (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return head;
  }

  // Phrases alike in their first `depth` bytes, each with the next eight in
  // `head`: sorted by those, then each run of equal heads by the eight
  // after, while none of them ended the phrases.
  void sortFrom(Phrases first, Phrases last, std::size_t depth) {
    std::sort(first, last,
              [](const Phrase& a, const Phrase& b) { return a.head < b.head; });
    for (Phrases run = first; run != last;) {
      Phrases end = run + 1;
      while (end != last && end->head == run->head) ++end;
      if (end - run > 1 && (run->head & 0xff) != 0) {
        constexpr std::ptrdiff_t kAhead = 8;  // phrases asked for ahead
        for (Phrases p = run; p != end; ++p) {
          if (end - p > kAhead)
            __builtin_prefetch(arena.data() + p[kAhead].at + depth + 9);
          p->head = headOf(textOf(*p).substr(depth + 8));
        }
        sortFrom(run, end, depth + 8);
      }
      run = end;
    }
  }

  static std::uint64_t hashOf(std::string_view text) {
    std::uint64_t hash = 0x9e3779b97f4a7c15u ^ text.size();
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      hash = (hash ^ word) * 0xff51afd7ed558ccdu;
      hash ^= hash >> 32;
    }
    for (; at < text.size(); ++at)
      hash = (hash ^ static_cast<unsigned char>(text[at])) * 0x100000001b3u;
    hash *= 0xc4ceb9fe1a85ec53u;
    return hash ^ (hash >> 29);
  }

  // Four times the slots while they are few, twice after, each placed
  // again by the hash bits it keeps.
  void grow() {
    const std::size_t size = std::max<std::size_t>(
        1024, slots.size() * (slots.size() < (std::size_t{1} << 20) ? 4 : 2));
    std::vector<std::uint64_t> grown(size);
    for (std::uint64_t slot : slots) {
      if (slot == 0) continue;
      std::size_t s = (slot >> 32) & (size - 1);
      while (grown[s] != 0) s = (s + 1) & (size - 1);
      grown[s] = slot;
    }
    slots.swap(grown);
  }

  std::string arena;
  std::vector<std::uint64_t> slots;   // 32 bits of hash, the number plus one
  std::vector<std::uint64_t> staged;  // the hashes of phrases not yet in it
};

// Reads one source's lines as the tool reads them: a line ends at a line
// feed, carriage returns are dropped, Ctrl-Z ends the file, and a line
// longer than a piece comes in several pieces.
class Lines {
 public:
  explicit Lines(std::string_view text)
      : text(text.substr(0, text.find('\x1a'))) {}

  // False at the end. The last piece of a file without a line end, and an
  // empty one at its very end, are pieces too, as the tool reads them.
  bool next(std::string_view& line) {
    if (done) return false;
    // Most lines are whole in a piece and hold no carriage return but the
    // one before their line feed: those are handed out where they lie.
    const void* end = std::memchr(text.data() + at, '\n', text.size() - at);
    if (end != nullptr) {
      const auto feed =
          static_cast<std::size_t>(static_cast<const char*>(end) - text.data());
      std::size_t length = feed - at;
      if (length > 0 && text[feed - 1] == '\r') --length;
      if (length < kPiece &&
          std::memchr(text.data() + at, '\r', length) == nullptr) {
        line = text.substr(at, length);
        at = feed + 1;
        return true;
      }
    }
    piece.clear();
    while (at < text.size() && piece.size() < kPiece) {
      const char c = text[at++];
      if (c == '\n') return line = piece, true;
      if (c != '\r') piece += c;
    }
    if (at >= text.size()) done = true;
    line = piece;
    return true;
  }

 private:
  std::string_view text;
  std::size_t at = 0;
  bool done = false;
  std::string piece;
};

bool readFile(const char* path, std::string& text) {
  const int file = open(path, O_RDONLY);
  if (file < 0) return false;
  struct stat status {};
  bool ok = fstat(file, &status) == 0;
  text.resize(ok ? static_cast<std::size_t>(status.st_size) : 0);
  std::size_t got = 0;
  while (ok && got < text.size()) {
    const ssize_t n = read(file, text.data() + got, text.size() - got);
    ok = n > 0;
    if (ok) got += static_cast<std::size_t>(n);
  }
  close(file);
  return ok;
}

void say(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  (void)!write(STDOUT_FILENO, line.data(), line.size());
}

int scan(std::string_view text, Index& index) {
  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    if (!startsWith(line, ";CONTEXT")) continue;
    std::string name;
    for (std::size_t at = skipSpace(line, 8);
         at < line.size() && name.size() < kName && isNameChar(line[at]); ++at)
      name += line[at];
    if (index.contexts.empty() || index.contexts.back() != name)
      index.contexts.push_back(name);
    const auto context = static_cast<std::uint32_t>(index.contexts.size() - 1);
    while (lines.next(line)) {
      if (startsWith(line, ";ENDCONTEXT")) break;
      if (!startsWith(line, ";INDEX")) continue;
      std::string_view phrase = line.substr(skipSpace(line, 6));
      index.stage(phrase.substr(0, phrase.find('\0')), context);
    }
  }
  if (const Phrase* repeat = index.commit()) {
    say("Error: index \"" + std::string(index.textOf(*repeat)) +
        "\" is duplicate");
    return 4;
  }
  return 0;
}

// INDEX.TXT through a buffer of its own, written a mebibyte at a time.
class Output {
 public:
  explicit Output(int file) : file(file), buffer(new char[kSize]) {}
  void add(std::string_view text) {
    if (text.size() > kSize - used) {
      flush();
      if (text.size() > kSize) return put(text.data(), text.size());
    }
    std::memcpy(buffer.get() + used, text.data(), text.size());
    used += text.size();
  }
  void line(std::string_view text = {}) {
    add(text);
    add("\r\n");
  }
  bool flush() {
    put(buffer.get(), used);
    used = 0;
    return !failed;
  }

 private:
  static constexpr std::size_t kSize = std::size_t{1} << 20;

  void put(const char* data, std::size_t size) {
    failed = failed || write(file, data, size) != static_cast<ssize_t>(size);
  }

  int file;
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || !(argv[1][0] >= '0' && argv[1][0] <= '9')) {
    say("Usage:");
    say(" BRUNTEL value file [file...]");
    return 2;
  }
  Index index;
  std::size_t bytes = 0;
  for (int i = 2; i < argc; ++i) {
    struct stat status {};
    if (stat(argv[i], &status) == 0)
      bytes += static_cast<std::size_t>(status.st_size);
  }
  index.reserve(bytes);
  std::string text;
  for (int i = 2; i < argc; ++i) {
    if (!readFile(argv[i], text)) {
      say("Error: unable to open " + std::string(argv[i]) + ".");
      return 10;
    }
    if (int status = scan(text, index); status != 0) return status;
  }
  index.sort();

  const int file = open("INDEX.TXT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0) {
    say("Error: unable to create INDEX.TXT");
    return 11;
  }
  Output out(file);
  out.line(";INDEX hcIndex");
  out.add(";CONTEXT hcIndex = ");
  out.line(argv[1]);
  char lastLetter = '\0';
  for (std::size_t i = 0; i < index.phrases.size(); ++i) {
    // The phrases lie wherever they were read: each is asked for ahead.
    constexpr std::size_t kAhead = 16;
    if (i + kAhead < index.phrases.size())
      __builtin_prefetch(index.textOf(index.phrases[i + kAhead]).data() - 1);
    const std::string_view phrase = index.textOf(index.phrases[i]);
    const char initial = phrase.empty() ? '\0' : phrase[0];
    const bool letter = (initial >= 'a' && initial <= 'z') ||
                        (initial >= 'A' && initial <= 'Z');
    if (letter && upper(initial) != lastLetter) {
      lastLetter = upper(initial);
      out.line();
      out.add(" ");
      out.line(std::string_view(&lastLetter, 1));
      out.line();
    }
    out.add(" \x02 ");
    out.add(phrase);
    out.line(" \x02");
  }
  out.line();
  for (const Phrase& p : index.phrases) {
    out.add(";LINK ");
    out.line(index.contexts[p.context]);
  }
  out.line();
  out.line(";ENDCONTEXT");
  if (!out.flush() || close(file) != 0) {
    say("Error: unable to write INDEX.TXT");
    return 11;
  }
  return 0;
}
