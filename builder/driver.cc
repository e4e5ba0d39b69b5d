#include "builder/driver.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <string_view>

#include "builder/scanner.h"
#include "builder/topic_writer.h"
#include "cmdline/arg_list.h"
#include "cmdline/file_list.h"
#include "dos/ascii.h"
#include "dos/text_file.h"
#include "host/dos_files.h"
#include "index/index_tree.h"

namespace bruntel {
namespace {

constexpr const char* kIndexFile = "INDEX.TXT";

enum Status : int {
  kWritten = 0,
  kUsage = 2,
  kDuplicate = 4,
  kOutOfMemory = 4,
  kCannotOpen = 10,
  kCannotWrite = 11,
};

// One message line, written piece by piece so that no allocation is needed.
// A line feed inside a piece (an argument may hold one) ends a line as
// every other does. A message that cannot be written changes nothing else.
void say(ByteSink& console, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    if (!writeDosText(console, piece)) return;
  }
  (void)writeDosText(console, "\n");
}

int run(int argc, const char* const* argv, DosFiles& dos, ByteSink& console,
        IndexTree& index) {
  ArgList args(argc, argv, dos);
  if (args.count() < 2 || !isDigit(args.item(0)[0])) {
    say(console, {"Usage:"});
    say(console, {" BRUNTEL value file [file...]"});
    return kUsage;
  }

  Scanner scanner;
  for (std::size_t i = 1; i < args.count(); ++i) {
    const char* spec = args.item(static_cast<std::ptrdiff_t>(i));
    // Commas only separate specifications.
    if (std::strcmp(spec, ",") == 0) continue;
    FileList files(spec, dos);
    auto cannotOpen = [&](std::string_view path) {
      say(console, {"Error: unable to open ", path, "."});
      return kCannotOpen;
    };
    for (std::size_t j = 0; j < files.count(); ++j) {
      std::string_view path = files.item(static_cast<std::ptrdiff_t>(j));
      DosFiles::Opened opened = files.open(j);
      if (!opened.source) return cannotOpen(path);
      TextReader reader(std::move(opened.source));
      ScanOutcome outcome = scanner.scanSource(reader, index);
      if (outcome.result == ScanResult::refused) {
        say(console,
            {"Error: index \"", outcome.refusedPhrase, "\" is duplicate"});
        return kDuplicate;
      }
      // A source that could not be read to its end would leave phrases out.
      if (reader.failed()) return cannotOpen(path);
    }
  }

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
