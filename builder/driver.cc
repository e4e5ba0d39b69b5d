#include "builder/driver.h"

#include <initializer_list>
#include <new>
#include <string_view>

#include "builder/exit_status.h"
#include "builder/scanner.h"
#include "builder/topic_writer.h"
#include "cmdline/arg_list.h"
#include "cmdline/file_list.h"
#include "cmdline/source_walk.h"
#include "dos/text_file.h"
#include "host/dos_files.h"
#include "index/index_tree.h"

namespace bruntel {
namespace {

constexpr const char* kIndexFile = "INDEX.TXT";

// One message line, written piece by piece so that no allocation is needed.
// A line feed inside a piece (an argument may hold one) ends a line as
// every other does. A message that cannot be written changes nothing else.
void say(ByteSink& console, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    if (!writeDosText(console, piece)) return;
  }
  (void)writeDosText(console, "\n");
}

// Reads every source into the index; the first that cannot be opened or
// read to its end, or a refused phrase, ends the walk with its message and
// `status`.
class ReadSources final : public SourceVisitor {
 public:
  ReadSources(ByteSink& console, IndexTree& index)
      : console(console), index(index) {}

  bool source(const SpecItem&, FileList& files, std::size_t i,
              DosFiles::Opened opened) override {
    std::string_view path = files.item(static_cast<std::ptrdiff_t>(i));
    if (!opened.source) return cannotOpen(path);
    TextReader reader(std::move(opened.source));
    ScanOutcome outcome = scanner.scanSource(reader, index);
    if (outcome.result == ScanResult::refused) {
      say(console,
          {"Error: index \"", outcome.refusedPhrase, "\" is duplicate"});
      status = kDuplicate;
      return false;
    }
    // A source that could not be read to its end would leave phrases out.
    if (reader.failed()) return cannotOpen(path);
    return true;
  }

  int status = kWritten;

 private:
  bool cannotOpen(std::string_view path) {
    say(console, {"Error: unable to open ", path, "."});
    status = kCannotOpen;
    return false;
  }

  ByteSink& console;
  IndexTree& index;
  Scanner scanner;
};

int run(int argc, const char* const* argv, DosFiles& dos, ByteSink& console,
        IndexTree& index) {
  ArgList args(argc, argv, dos);
  if (!hasValueAndFiles(args)) {
    say(console, {"Usage:"});
    say(console, {" BRUNTEL value file [file...]"});
    return kUsage;
  }

  ReadSources read(console, index);
  if (!walkSources(args, dos, read)) return read.status;

  // INDEX.TXT is written as a new file beside it, which takes its place
  // when closed: until then, and whenever the run fails, the earlier one
  // stays as it was.
  index.complete();
  TextWriter out;
  std::unique_ptr<ByteSink> sink = dos.createFile(kIndexFile);
  if (!sink) {
    say(console, {"Error: unable to create INDEX.TXT"});
    return kCannotWrite;
  }
  out.open(std::move(sink));
  writeTopic(out, index, args.item(0));
  if (!out.finish()) {
    say(console, {"Error: unable to write INDEX.TXT"});
    return kCannotWrite;
  }
  return kWritten;
}

}  // namespace

int runBruntel(int argc, const char* const* argv, Host& host, ByteSink& console,
               IndexTree& index) {
  try {
    DosFiles dos(host);
    return run(argc, argv, dos, console, index);
  } catch (const std::bad_alloc&) {
    // Everything the run held has been released by now.
    return reportOutOfMemory(console);
  }
}

int reportOutOfMemory(ByteSink& console) {
  say(console, {"Out of memory."});
  return kOutOfMemory;
}

}  // namespace bruntel
