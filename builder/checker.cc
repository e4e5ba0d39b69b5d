/*
 * Reads the sources named on a command line through the scanner into an index tree, writes no
 * index, and reports the problems met. Check::run goes through the arguments; for an opened source
 * a SourceWatch receives the scanner's callbacks and turns them into findings held by Check.
 * Trailing blanks are compared once the sources are read, and a second reading with LocateWatch
 * then finds the first occurrences that notes point to. Those notes reach their findings by
 * position in the vector, so report, which sorts it, has to come last.
 */
#include "builder/checker.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "builder/scanner.h"
#include "cmdline/arg_list.h"
#include "cmdline/file_list.h"
#include "dos/ascii.h"
#include "dos/dos_path.h"
#include "dos/text_file.h"
#include "host/dos_files.h"
#include "index/index_entry.h"
#include "index/index_tree.h"

#ifndef BRUNTEL_VERSION
// Stands in where the build defines no version; --version then prints "bruntel-check 0".
#define BRUNTEL_VERSION "0"
#endif

namespace bruntel {
namespace {

constexpr std::string_view kUsageLine =
    "usage: bruntel-check value file [file...]";

// Unscoped, so that the values convert to the int exit status by themselves. A repeated phrase and
// running out of memory share 4.
enum Status : int {
  kClean = 0,
  kWarnings = 1,
  kUsage = 2,
  kDuplicate = 4,
  kOutOfMemory = 4,
  kCannotOpen = 10,
};

// The order matters: report uses the value as an index into kKinds.
enum class Kind { error, warning, note };

// One line of the report, with where it goes in reading order.
struct Finding {
  std::size_t source = 0;  // 0: the command line, before every source
  std::size_t line = 0;
  Kind kind = Kind::warning;
  std::string file;  // empty: the program's own name stands there
  std::string text;
  // A vector of the type being defined is allowed since C++17. Notes kept inside their finding
  // move with it when the report is sorted.
  std::vector<Finding> notes;  // printed right after it
};

// A phrase quoted in a message: bytes as they are, the control characters
// that would break the line spelled out.
std::string quoted(std::string_view phrase) {
  std::string text = "\"";
  for (char c : phrase) {
    if (c == '\n' || c == '\r') {
      text += c == '\n' ? "\\n" : "\\r";
    } else {
      text += c;
    }
  }
  return text + "\"";
}

// The upper four bits pick the first digit and the lower four the second: 0xE9 gives 14 and 9, so
// "0xE9". An unsigned byte keeps both indexes within 0 to 15.
std::string byteName(unsigned char byte) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

// Leading blanks stay; a phrase of nothing but blanks becomes empty.
std::string trimmedOfBlanks(std::string_view phrase) {
  std::size_t end = phrase.size();
  while (end > 0 && isSpace(phrase[end - 1])) --end;
  return std::string(phrase.substr(0, end));
}

// Why a path opens nothing, in the words of the report.
std::string reasonFor(const Resolution& resolution) {
  const std::string component = quoted(resolution.component);
  std::string candidates;
  for (const std::string& name : resolution.candidates)
    candidates += (candidates.empty() ? "" : ", ") + quoted(name);
  // There is no default case, so a compiler can warn of an enumerator left out here. An empty
  // result means there is no reason to tell, and checkSpec then leaves it out of its message.
  switch (resolution.failure) {
    case OpenFailure::none:
      return "";
    case OpenFailure::otherDrive:
      return "no such drive";
    case OpenFailure::noCurrentDirectory:
      return "the drive's current directory is gone or unknown";
    case OpenFailure::noSuchDirectory:
      return "no directory " + component;
    case OpenFailure::ambiguousDirectory:
      return "directory " + component + " is ambiguous between " + candidates;
    case OpenFailure::unlistable:
      if (resolution.component.empty()) return "the directory cannot be listed";
      return "a directory on the way cannot be listed, so " + component +
             " cannot be chosen";
    case OpenFailure::noSuchFile:
      return "no such file";
    case OpenFailure::ambiguousFile:
      return component + " is ambiguous between " + candidates;
    case OpenFailure::cutFoundNothing:
      return "no such file, nor one whose long name cuts to " + component;
    case OpenFailure::cutAmbiguous:
      return "several long names cut to " + component + ": " + candidates;
    case OpenFailure::notRegularFile:
      return "not a regular file";
    case OpenFailure::unreachableName:
      return "the file " + component +
             " has a name no DOS path can hold, and the list ends there";
    case OpenFailure::refused:
      return "the system refused to open it";
  }
  return "";
}

// Declared ahead because SourceWatch refers to Check, while Check is defined after it. The methods
// of SourceWatch that call into Check therefore have their bodies below that class.
class Check;

// Watches one source as the scanner reads it; numbers its lines as the
// reader cuts them (a full piece leaves the rest of its line to the next).
class SourceWatch final : public ScanWatch {
 public:
  SourceWatch(Check& check, std::size_t source, std::string file)
      : check(check), source(source), file(std::move(file)) {}

  void piece(std::string_view text) override;
  void context(std::string_view name, bool nameCut, bool glued,
               bool ignored) override;
  void indexOutsideTopic() override;
  void phrase(std::string_view phrase, bool glued) override;
  void refused(std::size_t ordinal, const IndexEntry& entry) override;
  void topicClosed() override { topicOpen = false; }
  void sourceEnded(bool open) override;

  // Where the reading stopped, for findings that checkSource adds once the scan is over.
  std::size_t lastLine() const { return lines.number(); }

 private:
  void warn(std::size_t at, std::string text);

  Check& check;
  std::size_t source;
  std::string file;
  // Counts with the scanner's own piece size; with another size the numbers would drift from the
  // pieces the scanner hands over.
  PieceLines lines{Scanner::kLinePiece};
  // Set by phrase when its piece was full and looked at by the next piece, which alone can tell
  // whether the line went on.
  bool phraseMayBeCut = false;
  bool topicOpen = false;
  bool sawTopic = false;
  bool sawNul = false;
  std::string topicName;
  std::size_t topicLine = 0;
  // Holds an element for each call of phrase, empty phrases too, so that the ordinal given to
  // refused finds its line.
  std::vector<std::size_t> phraseLines;  // by ordinal
};

// Finds where phrases first occur, for the notes, by reading the sources
// once more.
class LocateWatch final : public ScanWatch {
 public:
  // Stays unfound until a phrase matches; after that the entry is left alone, which keeps the
  // first occurrence.
  struct Place {
    std::string file;
    std::size_t line = 0;
    std::string context;
    bool found = false;
  };

  explicit LocateWatch(std::unordered_map<std::string, Place>& wanted)
      : wanted(wanted) {}
  // Has to be called before each source is scanned: it sets the file name and starts the line
  // count afresh.
  void start(std::string path) {
    file = std::move(path);
    lines = PieceLines(Scanner::kLinePiece);
  }
  void piece(std::string_view text) override { (void)lines.take(text); }
  void context(std::string_view name, bool, bool, bool ignored) override {
    // An ignored ";CONTEXT" leaves the earlier topic open, so the phrases after it still belong to
    // the name already held.
    if (!ignored) contextName = name;
  }
  void indexOutsideTopic() override {}
  void phrase(std::string_view phrase, bool) override {
    auto it = wanted.find(std::string(phrase));
    if (it == wanted.end() || it->second.found) return;
    it->second = {file, lines.number(), contextName, true};
  }
  void refused(std::size_t, const IndexEntry&) override {}
  void topicClosed() override {}
  void sourceEnded(bool) override {}

 private:
  std::unordered_map<std::string, Place>& wanted;
  std::string file;
  std::string contextName;
  PieceLines lines{Scanner::kLinePiece};
};

// One check of a command line.
class Check {
 public:
  Check(Host& host, ByteSink& out, std::string_view lineEnd)
      : dos(host), out(out), lineEnd(lineEnd) {}

  int run(int argc, const char* const* argv);
  int outOfMemory();

  // The status counts for errors only, and the first error settles it: a repeat (4) followed by a
  // source that cannot be opened (10) leaves 4.
  void add(Finding finding, int status = kClean) {
    if (finding.kind == Kind::error) {
      ++errors;
      if (firstStatus == kClean) firstStatus = status;
    } else if (finding.kind == Kind::warning) {
      ++warnings;
    }
    findings.push_back(std::move(finding));
  }
  // A repeat, whose note at the first occurrence is found later.
  void repeat(Finding finding, std::string phrase) {
    // The size is read before add appends, so it is the index the new finding is about to get. The
    // phrase is copied here because the next line moves it away; emplace leaves an entry already
    // there as it is.
    duplicates.push_back({findings.size(), phrase});
    wanted.emplace(std::move(phrase), LocateWatch::Place{});
    add(std::move(finding), kDuplicate);
  }
  // A phrase with trailing blanks, compared with its fellows at the end.
  void blanked(std::string phrase, std::size_t source, std::size_t line,
               std::string file) {
    // Kept until the sources are read, since the bare phrase may still come in a later one.
    blanks.push_back({std::move(phrase), source, line, std::move(file)});
  }
  void countTopic() { ++topics; }
  void countPhrase() { ++phrases; }

 private:
  struct Repeat {
    // An index into findings, not a pointer, because the vector moves its elements as it grows. It
    // holds until report sorts them.
    std::size_t finding;
    std::string phrase;
  };
  struct Blanked {
    std::string phrase;
    std::size_t source;
    std::size_t line;
    std::string file;
  };

  void checkSpec(const char* spec);
  void checkSource(FileList& files, std::size_t i);
  void compareBlanks();
  void locateFirstOccurrences(const ArgList& args);
  int report();
  void say(std::string_view text);

  DosFiles dos;
  ByteSink& out;
  std::string_view lineEnd;
  // One tree for the whole command line, so that a phrase repeated in another source is refused
  // too.
  IndexTree index;
  // Empty until run has accepted the arguments; checkSource and locateFirstOccurrences rely on it
  // being set.
  std::optional<Scanner> scanner;
  std::vector<Finding> findings;
  std::vector<Repeat> duplicates;  // and other findings that want a note
  std::vector<Blanked> blanks;
  std::unordered_map<std::string, LocateWatch::Place> wanted;
  // Counts the sources that opened; the first is number 1, as 0 stands for the command line.
  std::size_t sources = 0;
  std::size_t topics = 0;
  std::size_t phrases = 0;
  std::size_t errors = 0;
  std::size_t warnings = 0;
  int firstStatus = kClean;
};

void SourceWatch::warn(std::size_t at, std::string text) {
  check.add({source, at, Kind::warning, file, std::move(text), {}});
}

void SourceWatch::piece(std::string_view text) {
  // The piece is counted first, so that the number read next is its own. A full piece does not yet
  // prove that a phrase was cut, so the warning waits for a continuation that holds text.
  const bool continues = lines.take(text);
  const std::size_t line = lines.number();
  if (continues && !text.empty() && phraseMayBeCut) {
    warn(line, "the line is longer than " +
                   std::to_string(Scanner::kLinePiece) +
                   " characters: its phrase is cut there, and the rest is "
                   "read as a line of its own");
  }
  // Cleared for each piece; phrase sets it again if this one turns out to be a full phrase line.
  // This needs the scanner to report a piece before the phrase in it.
  phraseMayBeCut = false;
  if (line == 1 &&
      (text.starts_with("\xff\xfe") || text.starts_with("\xfe\xff")))
    warn(line,
         "the file begins with a UTF-16 byte-order mark; help sources "
         "are read as 8-bit text, so it holds no topic the tool sees");
  // Told once per source, as a file in 16-bit characters could have a NUL on nearly every line.
  if (!sawNul && text.find('\0') != std::string_view::npos) {
    sawNul = true;
    warn(line,
         "the line holds a NUL byte, which ends it; a file with NUL bytes "
         "may be saved as UTF-16, which is not read as text");
  }
}

void SourceWatch::context(std::string_view name, bool nameCut, bool glued,
                          bool ignored) {
  // Returns before the topic's name and line are replaced, so that this message and a later one
  // about a missing end still name the topic that is open. Ignored topics are not counted.
  if (ignored) {
    warn(lines.number(),
         "\";CONTEXT\" inside the open topic " + quoted(topicName) + " (line " +
             std::to_string(topicLine) +
             ") is ignored, and the phrases after it go to that topic; "
             "is its \";ENDCONTEXT\" missing?");
    return;
  }
  check.countTopic();
  sawTopic = true;
  topicOpen = true;
  topicName = name;
  topicLine = lines.number();
  if (glued)
    warn(lines.number(),
         "the keyword \";CONTEXT\" runs into its text; the name is " +
             quoted(name));
  if (name.empty())
    warn(lines.number(),
         "\";CONTEXT\" without a name: its phrases link to an empty "
         "context (\";LINK \")");
  if (nameCut)
    warn(lines.number(), "the context name is cut to " +
                             std::to_string(IndexEntry::kContextLength) +
                             " characters: " + quoted(name));
}

void SourceWatch::indexOutsideTopic() {
  warn(lines.number(), "\";INDEX\" outside a topic is ignored");
}

void SourceWatch::phrase(std::string_view phrase, bool glued) {
  check.countPhrase();
  // Stored ahead of the checks below and whatever the phrase holds: leaving one out would shift
  // the ordinals of those after it.
  phraseLines.push_back(lines.number());
  phraseMayBeCut = lines.lastFull();
  if (glued)
    warn(lines.number(),
         "the keyword \";INDEX\" runs into its text; the phrase is " +
             quoted(phrase));
  if (phrase.empty()) warn(lines.number(), "empty phrase");
  // Where char is signed, a byte such as 0xE9 would be -23 and never reach 128, hence the cast. An
  // empty phrase gives 0, so that phrase[0] is not read.
  const auto initial =
      static_cast<unsigned char>(phrase.empty() ? 0 : phrase[0]);
  if (initial >= 128)
    warn(lines.number(),
         "the phrase " + quoted(phrase) + " begins with byte " +
             byteName(initial) +
             ", which has no letter heading: it is listed under the "
             "heading before it");
  if (!phrase.empty() && isSpace(phrase.back()))
    check.blanked(std::string(phrase), source, lines.number(), file);
}

// Takes the line from phraseLines and not from the current count, so it is right even if the
// refusal is told after more lines were read. The status that goes with it comes from
// Check::repeat.
void SourceWatch::refused(std::size_t ordinal, const IndexEntry& entry) {
  std::string phrase = entry.text ? entry.text.get() : "";
  check.repeat({source,
                phraseLines[ordinal],
                Kind::error,
                file,
                "index " + quoted(phrase) + " is duplicate",
                {}},
               phrase);
}

void SourceWatch::sourceEnded(bool open) {
  // Filed at the line where the topic began, so the report shows it there and not at the end of
  // the file.
  if (open)
    warn(topicLine, "the topic " + quoted(topicName) +
                        " is not closed by \";ENDCONTEXT\" before the end of "
                        "the file");
  if (!sawTopic)
    warn(0,
         "no topic: the source has no \";CONTEXT\" line, so nothing in it "
         "is indexed");
}

void Check::checkSource(FileList& files, std::size_t i) {
  const std::string path = files.item(static_cast<std::ptrdiff_t>(i));
  DosFiles::Opened opened = files.open(i);
  if (!opened.source) {
    add({sources + 1,
         0,
         Kind::error,
         "",
         "unable to open " + path + ": " + reasonFor(opened.failure),
         {}},
        kCannotOpen);
    return;
  }
  ++sources;
  const std::string file = files.hostPath(i);
  SourceWatch watch(*this, sources, file);
  TextReader reader(std::move(opened.source));
  scanner->watchSource(reader, &index, watch);
  // Both conditions are known only after the scan has drawn on the reader. A failed read is an
  // error with the same status as a failed open, while a Ctrl-Z is a warning.
  if (reader.failed()) {
    add({sources,
         watch.lastLine(),
         Kind::error,
         file,
         "reading " + path + " failed here, so phrases may be missing",
         {}},
        kCannotOpen);
  } else if (reader.endedBeforeItsBytes()) {
    add({sources,
         watch.lastLine(),
         Kind::warning,
         file,
         "a Ctrl-Z ends the file here: nothing after it is read",
         {}});
  }
}

void Check::checkSpec(const char* spec) {
  FileList files(spec, dos);
  if (files.count() == 0) {
    std::string text = quoted(spec) + " names no file";
    // With wildcards the search itself may have failed, so its reason is added where there is one;
    // without them the text stays at "names no file".
    if (splitDosPath(spec).wildcards) {
      text = quoted(spec) + " matches no file";
      std::string why = reasonFor(files.nothingFound());
      if (!why.empty()) text += ": " + why;
    }
    add({sources + 1, 0, Kind::warning, "", std::move(text), {}});
    return;
  }
  for (std::size_t i = 0; i < files.count(); ++i) checkSource(files, i);
}

void Check::compareBlanks() {
  // Phrases equal once their trailing blanks go: each one with trailing
  // blanks is told, beside the bare phrase or its first fellow.
  std::unordered_map<std::string, std::size_t> first;
  // Take "file " and then "file" with two trailing blanks. If the index holds the bare "file",
  // both are told beside it. If not, the first is only remembered in the map and passed over, and
  // the second is told beside the first.
  for (std::size_t i = 0; i < blanks.size(); ++i) {
    const Blanked& blank = blanks[i];
    std::string bare = trimmedOfBlanks(blank.phrase);
    IndexEntry key(bare, "");
    // The text is tested first, so that the tree is not asked about an entry without any.
    const bool barePresent = key.text && index.contains(key);
    // If the bare phrase is already there, emplace changes nothing and gives the entry holding the
    // position of the first fellow.
    auto [it, isNew] = first.emplace(bare, i);
    std::string other;
    if (barePresent) {
      other = bare;
    } else if (!isNew) {
      other = blanks[it->second].phrase;
    } else {
      continue;
    }
    wanted.emplace(other, LocateWatch::Place{});
    // Paired with the add that follows: the size now is the index of the finding about to be
    // added.
    duplicates.push_back({findings.size(), other});
    add({blank.source,
         blank.line,
         Kind::warning,
         blank.file,
         "the phrase " + quoted(blank.phrase) + " differs from " +
             quoted(other) + " only in trailing blanks",
         {}});
  }
}

void Check::locateFirstOccurrences(const ArgList& args) {
  // Goes through the specifications in the order run used, so the first match is the first
  // occurrence on the command line.
  LocateWatch locate(wanted);
  for (std::size_t i = 1; i < args.count(); ++i) {
    const char* spec = args.item(static_cast<std::ptrdiff_t>(i));
    if (std::strcmp(spec, ",") == 0) continue;
    FileList files(spec, dos);
    for (std::size_t j = 0; j < files.count(); ++j) {
      DosFiles::Opened opened = files.open(j);
      // Passed over in silence, since opening was already judged in the first reading; at worst a
      // note is missing.
      if (!opened.source) continue;
      locate.start(files.hostPath(j));
      TextReader reader(std::move(opened.source));
      // No tree is given this time: the scan only feeds the watch, and the index stays as it was.
      scanner->watchSource(reader, nullptr, locate);
    }
  }
  for (const Repeat& repeat : duplicates) {
    // The entry exists, as both places that add to duplicates put the phrase into wanted first. If
    // the second reading did not meet it, the finding goes without a note.
    const LocateWatch::Place& place = wanted[repeat.phrase];
    if (!place.found) continue;
    std::string text = quoted(repeat.phrase) + " is first here, in the topic " +
                       quoted(place.context);
    // The source number 0 has no effect here: notes are printed after their finding and are not
    // sorted.
    findings[repeat.finding].notes.push_back(
        {0, place.line, Kind::note, place.file, std::move(text), {}});
  }
}

void Check::say(std::string_view text) {
  // If the text cannot be written, its line end is not tried either.
  if (!out.write(text.data(), text.size())) return;
  (void)out.write(lineEnd.data(), lineEnd.size());
}

int Check::report() {
  // Findings are added out of reading order, as those on blanks come after the last source. A
  // stable sort keeps the order of adding for findings at the same line. From here on the indexes
  // in duplicates no longer hold.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) {
                     if (a.source != b.source) return a.source < b.source;
                     return a.line < b.line;
                   });
  auto line = [&](const Finding& finding) {
    static constexpr const char* kKinds[] = {"error", "warning", "note"};
    // Gives "a.hlp:12: error: ..." for a finding with a line, "a.hlp: warning: ..." where the line
    // is 0, and "bruntel-check: error: ..." without a file.
    std::string text = finding.file.empty() ? "bruntel-check" : finding.file;
    if (!finding.file.empty() && finding.line > 0)
      text += ":" + std::to_string(finding.line);
    text += ": ";
    text += kKinds[static_cast<int>(finding.kind)];
    text += ": " + finding.text;
    say(text);
  };
  for (const Finding& finding : findings) {
    line(finding);
    for (const Finding& note : finding.notes) line(note);
  }
  auto count = [](std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  say("bruntel-check: " + count(sources, "source") + ", " +
      count(topics, "topic") + ", " + count(phrases, "phrase") + ", " +
      count(errors, "error") + ", " + count(warnings, "warning"));
  // One error outweighs any number of warnings; the status is then that of the error added first,
  // not of the one printed first.
  if (errors > 0) return firstStatus;
  return warnings > 0 ? kWarnings : kClean;
}

int Check::run(int argc, const char* const* argv) {
  ArgList args(argc, argv, dos);
  for (const ArgList::ResponseNote& note : args.responseNotes()) {
    if (note.line == 0) {
      add({0,
           0,
           Kind::warning,
           "",
           "the response file " + quoted(note.name) +
               " cannot be opened; it adds nothing",
           {}});
    } else {
      add({0,
           note.line,
           Kind::warning,
           note.name,
           "the line is longer than " +
               std::to_string(ArgList::kResponsePiece) +
               " characters: each piece of it is split on its own",
           {}});
    }
  }
  // The count is tested first, so that the value is looked at only when it is there. A usage error
  // ends the run before any source is opened, though notes on response files are still reported.
  if (args.count() < 2 || !isDigit(args.item(0)[0])) {
    std::string why = args.count() < 2
                          ? "a value and at least one file are needed"
                          : "the value " + quoted(args.item(0)) +
                                " does not begin with a digit";
    add({0, 0, Kind::error, "", why + "; " + std::string(kUsageLine), {}},
        kUsage);
    return report();
  }
  scanner.emplace();
  for (std::size_t i = 1; i < args.count(); ++i) {
    const char* spec = args.item(static_cast<std::ptrdiff_t>(i));
    // Commas only separate specifications.
    if (std::strcmp(spec, ",") == 0) continue;
    checkSpec(spec);
  }
  // Comes before the test of wanted, because it may add phrases whose first occurrence has to be
  // found. The second reading is skipped when nothing asks for a note.
  compareBlanks();
  if (!wanted.empty()) locateFirstOccurrences(args);
  return report();
}

int Check::outOfMemory() {
  // What was found so far is told, then the run's own end.
  add({~std::size_t{0}, 0, Kind::error, "", "out of memory", {}}, kOutOfMemory);
  // The largest source number sorts the message last. An error found earlier keeps its status:
  // after a source that could not be opened the run still ends with 10.
  return report();
}

// Takes views, so that a fixed message needs no string built for it when memory has run out. Stops
// at the first write that fails.
void writeLines(ByteSink& out, std::string_view lineEnd,
                std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    if (!out.write(line.data(), line.size()) ||
        !out.write(lineEnd.data(), lineEnd.size()))
      return;
  }
}

}  // namespace

int runCheck(int argc, const char* const* argv, Host& host, ByteSink& out,
             std::string_view lineEnd) {
  // Recognised only as the sole argument; beside others it goes to Check::run like any argument.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    writeLines(out, lineEnd, {"bruntel-check " BRUNTEL_VERSION});
    return kClean;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    writeLines(
        out, lineEnd,
        {kUsageLine, "",
         "Reads the help sources of a bruntel command line as bruntel does,",
         "writes no INDEX.TXT, and tells every problem as FILE:LINE: error,",
         "warning or note, then a summary.", "",
         "Exit status:", "  0   nothing to tell", "  1   warnings only",
         "  2   usage error, as bruntel",
         "  4   a phrase repeated, or out of memory, as bruntel",
         "  10  a source that cannot be opened or read, as bruntel"});
    return kClean;
  }
  // Lives outside the try block, so that the handler can still reach the findings made before
  // memory ran out.
  std::optional<Check> check;
  try {
    check.emplace(host, out, lineEnd);
    return check->run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Empty here means that the constructor itself ran out of memory, so there is nothing found to
    // report.
    if (!check) {
      writeLines(out, lineEnd, {"bruntel-check: error: out of memory"});
      return kOutOfMemory;
    }
    // The report builds strings and may run out of memory again. The fixed message then ends the
    // output, after whatever lines were already written.
    try {
      return check->outOfMemory();
    } catch (const std::bad_alloc&) {
      writeLines(out, lineEnd, {"bruntel-check: error: out of memory"});
      return kOutOfMemory;
    }
  }
}

}  // namespace bruntel
