/*
 * Checks a bruntel command line: reads the sources it names and reports what is wrong with them.
 * runCheck parses the options, answers help and version itself, and otherwise hands the operands
 * to a Check. Its run method walks the sources; each one that opens goes through the scanner with
 * a SourceWatch, which collects findings in the shared Project while the phrases go into one
 * IndexTree. After that, trailing blanks are compared and, if notes are wanted, a second walk
 * finds the first occurrences. finish writes the findings and gives the exit status.
 */
#include "builder/checker.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "builder/check_options.h"
#include "builder/check_report.h"
#include "builder/check_watch.h"
#include "builder/exit_status.h"
#include "builder/finding.h"
#include "builder/scanner.h"
#include "cmdline/arg_list.h"
#include "cmdline/file_list.h"
#include "cmdline/source_walk.h"
#include "dos/ascii.h"
#include "dos/dos_path.h"
#include "dos/text_file.h"
#include "host/dos_files.h"
#include "index/index_entry.h"
#include "index/index_tree.h"

#ifndef BRUNTEL_VERSION
// Has to be a string literal, since runCheck joins it to "bruntel-check " by writing the two side
// by side.
#define BRUNTEL_VERSION "0"
#endif

namespace bruntel {
namespace {

constexpr std::string_view kUsageLine =
    "usage: bruntel-check [option...] value file [file...]";

// Cuts at the end alone: "Copy  " gives "Copy", and a phrase of nothing but blanks gives the empty
// string.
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
  switch (resolution.failure) {
    case OpenFailure::none:
      // An empty reason makes nothingNamed leave off the colon and what would follow it.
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
    case OpenFailure::brokenLink:
      return "a symbolic link to nothing: what it points to is not there";
    case OpenFailure::unreachableName:
      return "the file " + component +
             " has a name no DOS path can hold, and the list ends there";
    case OpenFailure::refused:
      return "the system refused to open it";
  }
  return "";
}

// The place of what an item of the command line names: its line of a
// response file, or the command line.
Place placeOf(const ArgList::Place& place) {
  // An item typed on the command line has no file, and the empty Place makes the report put the
  // program's name where a file would stand.
  if (place.file == nullptr) return {};
  return {*place.file, place.line};
}

// Finds where phrases first occur, for the notes, by reading the sources
// once more.
class LocateWatch final : public ScanWatch {
 public:
  // Where a wanted phrase was first met; until `found` is set the other fields mean nothing.
  struct First {
    std::string file;
    std::size_t line = 0;
    std::string context;
    bool found = false;
  };

  explicit LocateWatch(std::unordered_map<std::string, First>& wanted)
      : wanted(wanted) {}
  // Has to be called before each source is scanned, so that its line count starts afresh. Pieces
  // have the same length as in SourceWatch, which makes both walks number lines alike.
  void start(std::string path) {
    file = std::move(path);
    lines = PieceLines(Scanner::kLinePiece);
  }
  void piece(std::string_view text) override { (void)lines.take(text); }
  void text(std::string_view) override {}
  void context(const ContextLine& line) override { contextName = line.name; }
  void ignoredContext() override {}
  void indexOutsideTopic() override {}
  void phrase(const PhraseLine& line) override {
    auto it = wanted.find(std::string(line.phrase));
    // Phrases that no finding wants are passed over, and a later occurrence does not replace the
    // first.
    if (it == wanted.end() || it->second.found) return;
    it->second = {file, lines.number(), contextName, true};
  }
  void refused(std::size_t, const IndexEntry&) override {}
  void topicClosed() override {}
  void sourceEnded(bool) override {}

 private:
  std::unordered_map<std::string, First>& wanted;
  std::string file;
  std::string contextName;
  PieceLines lines{Scanner::kLinePiece};
};

// One check of a command line: reads it as bruntel does, by the same walk,
// and tells what it finds.
class Check final : public SourceVisitor {
 public:
  Check(Host& host, ByteSink& out, std::string_view lineEnd,
        const CheckOptions& options)
      : dos(host),
        report(out, lineEnd, options.form),
        options(options),
        project(options.off) {}

  // `argv` from the value on, as bruntel takes it: argv[0] stands for the
  // program.
  int run(int argc, const char* const* argv);
  // A usage error, then the report.
  int usage(std::string why, Place place = {});
  int outOfMemory();

  void nothingNamed(const SpecItem& item, const FileList& files) override;
  bool source(const SpecItem& item, FileList& files, std::size_t i,
              DosFiles::Opened opened) override;

 private:
  // A finding of a reading step of its own: a response file's, or an
  // item's of the command line.
  void add(FindingKind kind, Place place, std::string text) {
    (void)project.findings.add(
        {kind, std::move(place), std::move(text), {}, project.steps++, 0});
  }
  void tellResponseFiles(const ArgList& args);
  void compareBlanks();
  void locateFirstOccurrences(const ArgList& args);
  int finish();

  DosFiles dos;
  Report report;
  // Held by reference, so the options have to outlive the Check.
  const CheckOptions& options;
  Project project;
  // Shared by the sources of the run, so a phrase repeated in another source is refused as well.
  IndexTree index;
  // Built in run once the command line is known to hold a value and files; source and
  // locateFirstOccurrences need it.
  std::optional<Scanner> scanner;
  // A member and not a local of finish, so that a second call goes on where the first was
  // interrupted.
  std::size_t told = 0;  // findings written, in reading order
};

// Runs before the walk, so these findings take lower steps than those of the sources.
void Check::tellResponseFiles(const ArgList& args) {
  using Kind = ArgList::ResponseNote::Kind;
  for (const ArgList::ResponseNote& note : args.responseNotes()) {
    switch (note.kind) {
      case Kind::cannotOpen:
        // There is no line of the file to point at, so the finding is placed on the command line.
        add(FindingKind::responseMissing, {},
            "the response file " + quoted(note.file) +
                " cannot be opened; it adds nothing");
        break;
      case Kind::lineCut:
        add(FindingKind::responseCut, {note.file, note.line},
            "the line is longer than " +
                std::to_string(ArgList::kResponsePiece) +
                " characters: it is read in pieces of " +
                std::to_string(ArgList::kResponsePiece) +
                ", each split on its own, so a name across the cut becomes "
                "two names");
        break;
      case Kind::looksLikeComment:
        add(FindingKind::responseComment, {note.file, note.line},
            "the line begins with " + quoted(std::string(1, note.mark)) +
                ", but response files have no comments: it is read as "
                "names");
        break;
    }
  }
}

void Check::nothingNamed(const SpecItem& item, const FileList& files) {
  std::string text = quoted(item.spec) + " names no file";
  if (splitDosPath(item.spec).wildcards) {
    text = quoted(item.spec) + " matches no file";
    std::string why = reasonFor(files.nothingFound());
    if (!why.empty()) text += ": " + why;
  }
  add(FindingKind::unmatched, placeOf(item.place), std::move(text));
}

bool Check::source(const SpecItem& item, FileList& files, std::size_t i,
                   DosFiles::Opened opened) {
  const std::string path = files.item(static_cast<std::ptrdiff_t>(i));
  if (!opened.source) {
    add(FindingKind::cannotOpen, placeOf(item.place),
        "unable to open " + path + ": " + reasonFor(opened.failure));
    return true;
  }
  // SourceWatch takes the last of `sources` as its own, so the path goes in before the watch is
  // made.
  project.sources.push_back(files.hostPath(i));
  const std::size_t step = project.steps++;
  SourceWatch watch(project, step);
  TextReader reader(std::move(opened.source));
  scanner->watchSource(reader, &index, watch);
  // Taken after the scan, when the last piece read marks the place where reading stopped.
  const Place here{project.sources.back(), watch.lastLine()};
  // A failed read is asked about first, so that it is not put down to a Ctrl-Z. Both findings go
  // straight to project.findings, so they are told of a UTF-16 source too, where SourceWatch holds
  // back its other warnings.
  if (reader.failed()) {
    (void)project.findings.add(
        {FindingKind::readFailed,
         here,
         "reading " + path + " failed here, so phrases may be missing",
         {},
         step,
         here.line});
  } else if (reader.endedBeforeItsBytes()) {
    (void)project.findings.add(
        {FindingKind::ctrlZ,
         here,
         "a Ctrl-Z ends the file here: nothing after it is read",
         {},
         step,
         here.line});
  }
  return true;
}

// Needs the complete index, because the bare phrase may come from a source read after the one with
// blanks.
void Check::compareBlanks() {
  // Phrases equal once their trailing blanks go: each one with trailing
  // blanks is told, beside the bare phrase or its first fellow.
  std::unordered_map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < project.blanked.size(); ++i) {
    const Project::Blanked& blank = project.blanked[i];
    std::string bare = trimmedOfBlanks(blank.phrase);
    IndexEntry key(bare, "");
    const bool barePresent = key.text && index.contains(key);
    // `first` maps a bare form to the position in `blanked` of its first phrase. Given "Copy " and
    // then "Copy  " with no bare "Copy", the first is passed over and the second is told beside
    // it. With "Copy" in the index, both are told beside that.
    auto [it, isNew] = first.emplace(bare, i);
    std::string other;
    if (barePresent) {
      other = bare;
    } else if (!isNew) {
      other = project.blanked[it->second].phrase;
    } else {
      continue;
    }
    std::optional<std::size_t> added = project.findings.add(
        {FindingKind::trailingBlanks,
         {project.sources[blank.source], blank.line},
         "the phrase " + quoted(blank.phrase) + " differs from " +
             quoted(other) + " only in trailing blanks",
         {},
         blank.step,
         blank.line});
    if (added) project.wanted.push_back({*added, std::move(other)});
  }
}

// Reads the sources again, by the same walk, for where each wanted phrase
// first occurs.
void Check::locateFirstOccurrences(const ArgList& args) {
  std::unordered_map<std::string, LocateWatch::First> places;
  // A phrase wanted by several findings gets one entry, which they share.
  for (const Project::Wanted& wanted : project.wanted)
    places.emplace(wanted.phrase, LocateWatch::First{});
  struct Locate final : SourceVisitor {
    Locate(Scanner& scanner,
           std::unordered_map<std::string, LocateWatch::First>& places)
        : scanner(scanner), watch(places) {}
    bool source(const SpecItem&, FileList& files, std::size_t i,
                DosFiles::Opened opened) override {
      // A source that does not open adds no finding here, since the first walk has the telling of
      // those.
      if (!opened.source) return true;
      watch.start(files.hostPath(i));
      TextReader reader(std::move(opened.source));
      scanner.watchSource(reader, nullptr, watch);
      return true;
    }
    Scanner& scanner;
    LocateWatch watch;
  } locate(*scanner, places);
  (void)walkSources(args, dos, locate);
  for (const Project::Wanted& wanted : project.wanted) {
    const LocateWatch::First& place = places[wanted.phrase];
    // A phrase the second walk did not meet, as can happen when a file changes in between, leaves
    // its finding without a note.
    if (!place.found) continue;
    project.findings[wanted.finding].notes.push_back(
        {{place.file, place.line},
         quoted(wanted.phrase) + " is first here, in the topic " +
             quoted(place.context)});
  }
}

int Check::finish() {
  // Running out of memory while the report is written comes back here:
  // a finding begun already, its note perhaps not, is not told again.
  const std::vector<Finding>& all = project.findings.inReadingOrder();
  while (told < all.size()) report.finding(all[told++]);
  // Gives "1 source", but "0 sources" and "2 sources".
  auto count = [](std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  const Findings& findings = project.findings;
  report.summary(count(project.sources.size(), "source") + ", " +
                 count(project.topics, "topic") + ", " +
                 count(project.phrases, "phrase") + ", " +
                 count(findings.errors(), "error") + ", " +
                 count(findings.warnings(), "warning"));
  return findings.status(options.maxWarnings);
}

int Check::usage(std::string why, Place place) {
  // The error takes the next step, after any findings on response files. The usage line is joined
  // to the reason because a finding is written as one line.
  add(FindingKind::usage, std::move(place),
      why + "; " + std::string(kUsageLine));
  return finish();
}

int Check::run(int argc, const char* const* argv) {
  ArgList args(argc, argv, dos);
  tellResponseFiles(args);
  if (!hasValueAndFiles(args)) {
    // Fewer than two items means that something is missing; otherwise there are enough and the
    // first one is wrong. An empty list has no item 0, so its place is asked for only when the
    // count is above 0.
    return usage(args.count() < 2 ? "a value and at least one file are needed"
                                  : "the value " + quoted(args.item(0)) +
                                        " does not begin with a digit",
                 args.count() > 0 ? placeOf(args.place(0)) : Place{});
  }
  scanner.emplace();
  (void)walkSources(args, dos, *this);
  // Has to come before the second walk, since it adds to `wanted`.
  compareBlanks();
  if (!project.wanted.empty()) locateFirstOccurrences(args);
  return finish();
}

int Check::outOfMemory() {
  // What was found so far is told, then the run's own end.
  Finding last;
  last.kind = FindingKind::outOfMemory;
  last.text = "out of memory";
  // The largest step puts this finding last in reading order. Those before it keep their
  // positions, so `told` still stands at the next one to write.
  last.step = ~std::size_t{0};
  (void)project.findings.add(std::move(last));
  return finish();
}

// False once a line could not be written. Allocates nothing.
bool writeLine(ByteSink& out, std::string_view lineEnd, std::string_view line) {
  return out.write(line.data(), line.size()) &&
         out.write(lineEnd.data(), lineEnd.size());
}

// `text` broken into lines of at most `width` characters after an indent
// of `indent` blanks, the first line's indent taken by `lead`.
void wrapInto(std::vector<std::string>& lines, std::string lead,
              std::string_view text, std::size_t indent) {
  constexpr std::size_t kWidth = 79;
  std::string line = lead;
  // A lead that fills the indent gets a line to itself, since no blank would be left before the
  // text. With an indent of 23, a lead of 22 characters is padded by one and a lead of 23 stands
  // alone.
  if (line.size() < indent) {
    line.resize(indent, ' ');
  } else {
    lines.push_back(line);
    line.assign(indent, ' ');
  }
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    // The 1 is the blank before the word. The first word of a line is placed whatever its length,
    // so after an indent of 23 a word of more than 56 characters runs past the width and is not
    // split.
    if (!first && line.size() + 1 + word.size() > kWidth) {
      lines.push_back(line);
      line.assign(indent, ' ');
      first = true;
    }
    if (!first) line += ' ';
    line += word;
    first = false;
    at = end + 1;
  }
  lines.push_back(line);
}

std::vector<std::string> helpLines() {
  std::vector<std::string> lines = {
      std::string(kUsageLine),
      "       bruntel-check --help | --version",
      "",
      "Reads the help sources of a bruntel command line as bruntel does,",
      "writes no INDEX.TXT, and tells every problem, one line each, as",
      "FILE:LINE: error, warning or note, then a summary.",
      "",
      "Options, before the value:",
      "  -Wno-NAME          turn the warning kind NAME off",
      "  -WNAME             turn it on again (the last one given wins)",
      "  --max-warnings=N   end with 0 when there are at most N warnings and",
      "                     no error",
      "  --format=github    write GitHub Actions workflow commands",
      "                     (::error, ::warning, ::notice), which make",
      "                     annotations; --format=plain is the default",
      "  --help             print this help",
      "  --version          print the version",
      "  --                 end the options",
      "",
      "Warning kinds, each warning's line ending in [-WNAME]:",
  };
  // Listed from the same table the report takes its names from, so a new kind appears in the help
  // without a change here.
  for (const KindInfo& kind : allKinds()) {
    if (kind.severity == Severity::warning)
      wrapInto(lines, "  " + std::string(kind.name), kind.sentence, 23);
  }
  lines.push_back("");
  lines.push_back("Errors, which are what makes bruntel fail and are never");
  lines.push_back("turned off (their names are the GitHub form's titles):");
  for (const KindInfo& kind : allKinds()) {
    if (kind.severity == Severity::error)
      wrapInto(lines, "  " + std::string(kind.name), kind.sentence, 23);
  }
  for (const char* line :
       {"", "Exit status:",
        "  0   nothing to tell (or at most --max-warnings warnings)",
        "  1   warnings only, so that make stops; see --max-warnings and -Wno-",
        "  2   a usage error, as bruntel",
        "  4   a phrase repeated, or out of memory, as bruntel",
        "  10  a source that cannot be opened or read, as bruntel",
        "With errors the status is that of the first in reading order,",
        "which is bruntel's for the same command line."})
    lines.emplace_back(line);
  return lines;
}

}  // namespace

int runCheck(int argc, const char* const* argv, Host& host, ByteSink& out,
             std::string_view lineEnd) {
  // Both stand outside the try so that the handler can use `check`. The options come first because
  // `check` refers to them and has to be destroyed before them.
  std::optional<CheckOptions> options;
  std::optional<Check> check;
  try {
    options = parseCheckOptions(argc, argv);
    // A wrong option wins over help and version given before it: "--help --bogus" is a usage
    // error. With help and version both given, help answers.
    if (options->error.empty() && options->help) {
      for (const std::string& line : helpLines()) {
        if (!writeLine(out, lineEnd, line)) break;
      }
      return kClean;
    }
    if (options->error.empty() && options->version) {
      (void)writeLine(out, lineEnd, "bruntel-check " BRUNTEL_VERSION);
      return kClean;
    }
    check.emplace(host, out, lineEnd, *options);
    // Goes through a Check so that the error comes out in the form chosen by --format, if that
    // option stood before the wrong one.
    if (!options->error.empty()) return check->usage(options->error);
    // The value and the files, after argv[0], as bruntel reads them.
    std::vector<const char*> operands = {argv[0]};
    // When nothing is left after the options the range is empty, and run reports what is missing.
    operands.insert(operands.end(), argv + options->operands, argv + argc);
    return check->run(static_cast<int>(operands.size()), operands.data());
  } catch (const std::bad_alloc&) {
    // With a Check made, what it found so far is still reported. If that runs out of memory as
    // well, or there is no Check yet, the fixed line below is written, which needs no allocation.
    if (check) {
      try {
        return check->outOfMemory();
      } catch (const std::bad_alloc&) {
      }
    }
    (void)writeLine(out, lineEnd, "bruntel-check: error: out of memory");
    return kOutOfMemory;
  }
}

}  // namespace bruntel
