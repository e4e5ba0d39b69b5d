// Writes a deterministic corpus of help sources for the benchmarks:
//   make_corpus [--realistic | --colliding | --same-length] SEED PHRASES
//               SOURCES DIRECTORY
// Sources are named h0000000.hlp and so on (8.3 names); every phrase is unique
// as the tool reads it, so a run over the whole corpus succeeds. The plain
// corpus draws each phrase's words evenly; the realistic one has the phrases
// of a real index, which share their leading words (see realisticPhrase).
// The colliding one has phrases of 24 bytes that all share the value of the
// hash the tool's collection once had (see collidingPhrase); the same-length
// one has phrases made alike but for that. Prints the statistics of the
// phrases written (see PhraseStatistics); a DIRECTORY of "-" writes nothing
// and prints them only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

const char* const kSyllables[] = {
    "ba",  "ce",  "di", "fo",  "gu",  "ha",  "je",  "ki",  "lo",
    "mu",  "na",  "pe", "qui", "ro",  "su",  "ta",  "ve",  "wi",
    "xo",  "yu",  "za", "bre", "cla", "dro", "fle", "gri", "pla",
    "stu", "tri", "an", "el",  "in",  "on",  "ur"};
const char* const kPunctuation[] = {"(", "\"", "#", "-", ".",
                                    "/", "<",  "@", "[", "_"};
const char* const kHighBytes[] = {"\xe9t\xe9",
                                  "\xfc"
                                  "ber",
                                  "na\xefve",
                                  "\xc5ngstr\xf6m",
                                  "\xa7",
                                  "caf\xe9"};
const char* const kIndexKeywords[] = {";INDEX ", ";index ", ";Index ",
                                      ";INDEX\t", ";INDEX  "};

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Weights 1/rank^exponent for ranks 1 to count: a few items are drawn very
// often, most of them seldom, as words are in text.
std::discrete_distribution<std::size_t> zipf(std::size_t count,
                                             double exponent) {
  std::vector<double> weights(count);
  for (std::size_t i = 0; i < count; ++i)
    weights[i] = 1 / std::pow(static_cast<double>(i + 1), exponent);
  return {weights.begin(), weights.end()};
}

class Generator {
 public:
  Generator(unsigned seed, bool realistic) : random(seed) {
    for (int i = 0; i < 3000; ++i) {
      std::string word;
      int syllables = 1 + static_cast<int>(pick(3));
      for (int s = 0; s < syllables; ++s)
        word += kSyllables[pick(std::size(kSyllables))];
      words.push_back(word);
    }
    if (realistic) makeHeads();
  }

  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  }

  std::string word() {
    std::string w = words[pick(words.size())];
    if (pick(4) == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
  }

  // A phrase of 1 to 5 words, sometimes led by digits or punctuation, or
  // holding bytes above 127; unique over the whole corpus.
  std::string phrase() {
    while (true) {
      std::string p;
      std::size_t kind = pick(20);
      if (kind == 0) p = std::to_string(pick(1000)) + " ";
      if (kind == 1) p = kPunctuation[pick(std::size(kPunctuation))];
      std::size_t count = 1 + pick(5);
      for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) p += pick(6) == 0 ? ", " : " ";
        p += (kind == 2 && i == count - 1)
                 ? kHighBytes[pick(std::size(kHighBytes))]
                 : word();
      }
      if (seen.insert(p).second) return p;
    }
  }

  // A phrase of a real index: a head of one to three words, the same for
  // many phrases and drawn far more often for some than for others
  // ("file", "print queue"), written in lower case, capitalised or in capitals
  // by different topics, and mostly followed by a qualifier ("file, opening",
  // "File menu"). Some words hold bytes above 127; a few phrases are led by
  // digits or punctuation. Unique over the whole corpus.
  std::string realisticPhrase() {
    while (true) {
      std::string p;
      std::size_t kind = pick(100);
      if (kind == 0) p = std::to_string(pick(100)) + " ";
      if (kind == 1) p = kPunctuation[pick(std::size(kPunctuation))];
      std::string head = heads[headRank(random)];
      std::size_t letterCase = pick(10);
      if (letterCase >= 6) head[0] = upper(head[0]);
      if (letterCase == 9)
        std::transform(head.begin(), head.end(), head.begin(), upper);
      p += head;
      if (pick(10) != 0) {
        static const char* const kSeparators[] = {", ", ", ", ", ", " ",
                                                  " ",  ": ", " - "};
        p += kSeparators[pick(std::size(kSeparators))];
        p += qualifier();
        if (pick(4) != 0) p += " " + qualifier();
        if (pick(3) == 0) p += " " + qualifier();
      }
      if (seen.insert(p).second) return p;
    }
  }

  // A phrase of 24 bytes whose hash, as the collection once computed it
  // without a key, is the same for every phrase: 16 random letters, then the
  // eight bytes that bring the hash there, solved from the multiply-xor of
  // the last word (on a little-endian machine, which reads its words so).
  // With `colliding` false the last eight bytes are random letters too.
  std::string collidingPhrase(bool colliding) {
    constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15u;
    constexpr std::uint64_t kTarget = 0x0123456789abcdefu;
    // The multiplier's inverse modulo 2^64, by Newton's steps.
    std::uint64_t inverse = kMultiplier;
    for (int i = 0; i < 5; ++i) inverse *= 2 - kMultiplier * inverse;
    while (true) {
      std::string p;
      for (int i = 0; i < 16; ++i) p += static_cast<char>('a' + pick(26));
      std::uint64_t hash = 24;
      for (std::size_t w = 0; w < 2; ++w) {
        std::uint64_t word = 0;
        for (std::size_t b = 8; b-- > 0;)
          word = word << 8 | static_cast<unsigned char>(p[8 * w + b]);
        hash = (hash ^ word) * kMultiplier;
      }
      const std::uint64_t last = (kTarget * inverse) ^ hash;
      bool readable = true;  // no byte that ends a line, a file or a phrase
      for (unsigned b = 0; b < 8; ++b) {
        const auto byte = static_cast<unsigned char>(last >> 8 * b);
        readable =
            readable && byte != 0 && byte != '\n' && byte != '\r' && byte != 26;
        p += colliding ? static_cast<char>(byte)
                       : static_cast<char>('a' + pick(26));
      }
      if (readable && seen.insert(p).second) return p;
    }
  }

  std::string contextName() {
    std::string name;
    std::size_t length = 4 + pick(pick(8) == 0 ? 40 : 24);  // some over 32
    while (name.size() < length) name += words[pick(words.size())] + "_";
    name.resize(length);
    return name + std::to_string(topics++);
  }

  std::string prose(std::size_t length) {
    std::string line;
    while (line.size() < length) {
      if (pick(8) == 0) {
        line += "\x02" + word() + " " + word() + "\x02";
      } else {
        line += word();
      }
      line += pick(10) == 0 ? ". " : " ";
    }
    return line;
  }

 private:
  // The realistic corpus's own words, and its heads, which start with a
  // few common words more often than with others, so that heads share
  // leading words too ("print", "print queue").
  void makeHeads() {
    for (std::size_t i = 0; i < kVocabulary; ++i) {
      std::string word;
      std::size_t syllables = 1 + pick(kSyllablesMax);
      for (std::size_t s = 0; s < syllables; ++s)
        word += kSyllables[pick(std::size(kSyllables))];
      vocabulary.push_back(word);
    }
    // The most common leading word is a long one, as "commands" or
    // "printing" is, so that its phrases share a whole 8-byte prefix.
    while (vocabulary[0].size() < 8) vocabulary[0] += "ing";
    auto firstWord = zipf(vocabulary.size(), kFirstWordExponent);
    for (std::size_t i = 0; i < kHeads; ++i) {
      std::string head = vocabulary[firstWord(random)];
      std::size_t more = pick(10) < 5 ? 0 : pick(10) < 8 ? 1 : 2;
      for (std::size_t w = 0; w < more; ++w)
        head += " " + vocabulary[pick(vocabulary.size())];
      heads.push_back(head);
    }
    headRank = zipf(heads.size(), kHeadExponent);
  }

  std::string qualifier() {
    if (pick(25) == 0) return kHighBytes[pick(std::size(kHighBytes))];
    return vocabulary[pick(vocabulary.size())];
  }

  // Chosen so that 10^6 phrases have about 37% distinct 8-byte prefixes,
  // the largest group of one prefix holds about 1% of them and the mean
  // length is about 20 bytes, as in a real index; check_corpus.sh fails
  // when the printed figures drift.
  static constexpr std::size_t kVocabulary = 30000;
  static constexpr std::size_t kSyllablesMax = 3;
  static constexpr double kFirstWordExponent = 0.75;
  static constexpr std::size_t kHeads = 200000;
  static constexpr double kHeadExponent = 0.7;

  std::mt19937_64 random;
  std::vector<std::string> words;
  std::vector<std::string> vocabulary;
  std::vector<std::string> heads;
  std::discrete_distribution<std::size_t> headRank;
  std::unordered_set<std::string> seen;
  std::size_t topics = 0;
};

// What the claims about the realistic corpus are checked against: how many
// distinct 8-byte prefixes the phrases have (how often a comparison must
// read past a phrase's first word), how many phrases the largest group of one
// prefix holds, the mean length, and how many phrases hold a byte above 127 or
// have another phrase equal to them but for case.
class PhraseStatistics {
 public:
  void add(const std::string& phrase) {
    ++phrases;
    bytes += phrase.size();
    largestGroup = std::max(largestGroup, ++prefixes[phrase.substr(0, 8)]);
    if (std::any_of(phrase.begin(), phrase.end(),
                    [](char c) { return static_cast<unsigned char>(c) > 127; }))
      ++highBytes;
    std::string folded = phrase;
    std::transform(folded.begin(), folded.end(), folded.begin(), upper);
    ++foldedCounts[folded];
  }

  void print() const {
    std::size_t caseVariants = 0;
    for (const auto& [folded, count] : foldedCounts)
      if (count > 1) caseVariants += count;
    const double n = static_cast<double>(std::max<std::size_t>(phrases, 1));
    std::printf(
        "phrases %zu distinct-prefixes %.3f largest-group %.4f "
        "mean-length %.1f high-bytes %.3f case-variants %.3f\n",
        phrases, static_cast<double>(prefixes.size()) / n,
        static_cast<double>(largestGroup) / n, static_cast<double>(bytes) / n,
        static_cast<double>(highBytes) / n,
        static_cast<double>(caseVariants) / n);
  }

 private:
  std::size_t phrases = 0;
  std::size_t bytes = 0;
  std::size_t largestGroup = 0;
  std::size_t highBytes = 0;
  std::unordered_map<std::string, std::size_t> prefixes;
  std::unordered_map<std::string, std::size_t> foldedCounts;
};

}  // namespace

int main(int argc, char** argv) {
  enum class Kind {
    plain,
    realistic,
    colliding,
    sameLength
  } kind = Kind::plain;
  if (argc > 1 && argv[1][0] == '-') {
    const std::string mode = argv[1];
    if (mode == "--realistic") {
      kind = Kind::realistic;
    } else if (mode == "--colliding") {
      kind = Kind::colliding;
    } else if (mode == "--same-length") {
      kind = Kind::sameLength;
    } else {
      argc = 0;  // the usage
    }
    ++argv;
    --argc;
  }
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: make_corpus [--realistic | --colliding | "
                 "--same-length] SEED PHRASES SOURCES DIRECTORY\n");
    return 2;
  }
  Generator g(static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)),
              kind == Kind::realistic);
  const std::size_t phrases = std::strtoull(argv[2], nullptr, 10);
  const std::size_t sources = std::strtoull(argv[3], nullptr, 10);
  const std::string directory = argv[4];
  const bool write = directory != "-";
  PhraseStatistics statistics;

  std::size_t written = 0;
  for (std::size_t s = 0; s < sources; ++s) {
    char name[64];
    std::snprintf(name, sizeof name, "/h%07zu.hlp", s);
    std::FILE* out =
        write ? std::fopen((directory + name).c_str(), "wb") : nullptr;
    if (write && out == nullptr) {
      std::perror(name);
      return 1;
    }
    // Spread the phrases evenly over the sources.
    const std::size_t target = phrases * (s + 1) / sources;
    std::string text;
    while (written < target) {
      text += ";CONTEXT " + g.contextName() +
              (g.pick(3) == 0 ? " = " + std::to_string(g.pick(9000)) : "") +
              "\r\n";
      std::size_t count =
          std::min<std::size_t>(2 + g.pick(11), target - written);
      for (std::size_t i = 0; i < count; ++i) {
        std::string phrase;
        switch (kind) {
          case Kind::plain:
            phrase = g.phrase();
            break;
          case Kind::realistic:
            phrase = g.realisticPhrase();
            break;
          case Kind::colliding:
          case Kind::sameLength:
            phrase = g.collidingPhrase(kind == Kind::colliding);
            break;
        }
        statistics.add(phrase);
        text +=
            kIndexKeywords[g.pick(std::size(kIndexKeywords))] + phrase + "\r\n";
      }
      written += count;
      // The colliding corpus and its twin are their index lines alone, so
      // that the phrases' cost is most of a run.
      if (kind == Kind::plain || kind == Kind::realistic) {
        text += "\r\n  " + g.word() + " " + g.word() + "\r\n\r\n";
        std::size_t body = 2 + g.pick(6);
        for (std::size_t i = 0; i < body; ++i) {
          text +=
              g.prose(g.pick(10) == 0 ? 300 + g.pick(200) : 40 + g.pick(40)) +
              "\r\n";
        }
      }
      text += ";ENDCONTEXT\r\n\r\n";
    }
    if (write) {
      std::fwrite(text.data(), 1, text.size(), out);
      if (std::fclose(out) != 0) return 1;
    }
  }
  statistics.print();
  return 0;
}
