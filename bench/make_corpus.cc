// Writes a deterministic corpus of help sources for the benchmarks:
//   make_corpus SEED PHRASES SOURCES DIRECTORY
// Sources are named h0000000.hlp and so on (8.3 names); every phrase is unique
// as the tool reads it, so a run over the whole corpus succeeds.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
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

class Generator {
 public:
  explicit Generator(unsigned seed) : random(seed) {
    for (int i = 0; i < 3000; ++i) {
      std::string word;
      int syllables = 1 + static_cast<int>(pick(3));
      for (int s = 0; s < syllables; ++s)
        word += kSyllables[pick(std::size(kSyllables))];
      words.push_back(word);
    }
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
  std::mt19937_64 random;
  std::vector<std::string> words;
  std::unordered_set<std::string> seen;
  std::size_t topics = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_corpus SEED PHRASES SOURCES DIRECTORY\n");
    return 2;
  }
  Generator g(static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)));
  const std::size_t phrases = std::strtoull(argv[2], nullptr, 10);
  const std::size_t sources = std::strtoull(argv[3], nullptr, 10);
  const std::string directory = argv[4];

  std::size_t written = 0;
  for (std::size_t s = 0; s < sources; ++s) {
    char name[64];
    std::snprintf(name, sizeof name, "/h%07zu.hlp", s);
    std::FILE* out = std::fopen((directory + name).c_str(), "wb");
    if (out == nullptr) {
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
        text += kIndexKeywords[g.pick(std::size(kIndexKeywords))] + g.phrase() +
                "\r\n";
      }
      written += count;
      text += "\r\n  " + g.word() + " " + g.word() + "\r\n\r\n";
      std::size_t body = 2 + g.pick(6);
      for (std::size_t i = 0; i < body; ++i) {
        text += g.prose(g.pick(10) == 0 ? 300 + g.pick(200) : 40 + g.pick(40)) +
                "\r\n";
      }
      text += ";ENDCONTEXT\r\n\r\n";
    }
    std::fwrite(text.data(), 1, text.size(), out);
    if (std::fclose(out) != 0) return 1;
  }
  return 0;
}
