// Whole runs of both commands: a generated command line over a generated
// project in the in-memory host, once as it is and once with one kind of
// call of the host failing where the input says. Whatever happens, bruntel
// ends with a status of its own and leaves INDEX.TXT as it was or whole,
// and nothing else; the checker, on the same command line, ends with the
// status bruntel ends with whenever bruntel fails before the writing.
//
// The input: byte 0 picks the call that fails (its value mod 10; 9 picks
// none) and, with bit 7, an earlier INDEX.TXT; byte 1 which call of that
// kind fails (0: every one); byte 2 the error. The rest, split at NUL
// bytes, is the command line, its arguments split at 0x1F, and then the
// project's entries below the working directory /work, each a relative
// path, 0x1E and a file's contents. A path ending in "/" is a directory,
// in "|" a FIFO, in "!" a directory that cannot be listed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/checker.h"
#include "builder/driver.h"
#include "builder/topic_writer.h"
#include "dos/text_file.h"
#include "index/index_tree.h"
#include "testing/fake_host.h"
#include "testing/faulty_host.h"
#include "testing/memory_stream.h"

namespace {

using namespace bruntel;

constexpr std::size_t kMostArguments = 12;
constexpr std::size_t kMostEntries = 12;
constexpr int kStatuses[] = {0, 2, 4, 10, 11};

struct Entry {
  std::string path;
  std::string contents;
};

struct Project {
  std::vector<std::string> arguments{"bruntel"};
  std::vector<Entry> entries;
  bool earlier = false;  // an INDEX.TXT before the run
};

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find(at, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Whether `path` names an entry below the working directory, by names
// alone: the in-memory host takes "." and ".." as the directories they
// name, which a project must not replace.
bool isPlainPath(std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  if (path.empty()) return false;
  for (std::string_view name : split(path, '/')) {
    if (name.empty() || name == "." || name == "..") return false;
  }
  return true;
}

Project projectOf(std::string_view bytes) {
  Project project;
  std::vector<std::string_view> segments = split(bytes, '\0');
  for (std::string_view argument : split(segments[0], '\x1f')) {
    if (project.arguments.size() > kMostArguments) break;
    project.arguments.emplace_back(argument);
  }
  for (std::size_t i = 1; i < segments.size() && i <= kMostEntries; ++i) {
    std::size_t cut = segments[i].find('\x1e');
    std::string_view path = segments[i].substr(0, cut);
    if (!isPlainPath(path)) continue;
    std::string_view contents =
        cut == std::string_view::npos ? "" : segments[i].substr(cut + 1);
    project.entries.push_back({std::string(path), std::string(contents)});
  }
  return project;
}

const char kEarlier[] = "earlier index\r\n";

void build(const Project& project, FakeHost& host) {
  host.setWorkingDirectory("/work");
  for (const Entry& entry : project.entries) {
    std::string path = "/work/" + entry.path;
    std::string bare = path.substr(0, path.size() - 1);
    switch (path.back()) {
      case '/':
        host.addDirectory(bare);
        break;
      case '|':
        host.addFifo(bare);
        break;
      case '!':
        host.makeUnlistable(bare);
        break;
      default:
        host.addFile(path, entry.contents);
    }
  }
  if (project.earlier) host.addFile("/work/INDEX.TXT", kEarlier);
}

struct Outcome {
  int status = -1;
  std::string console;
  std::optional<std::string> index;  // INDEX.TXT afterwards
};

bool isStatus(int status) {
  for (int known : kStatuses) {
    if (status == known) return true;
  }
  return false;
}

// The topic `index` gives, from the line after the context number on.
std::string bodyOf(const IndexTree& index) {
  std::string topic;
  TextWriter writer(std::make_unique<test::MemorySink>(topic));
  writeTopic(writer, index, "0");
  (void)writer.finish();
  return topic.substr(topic.find("= 0\r\n") + 5);
}

std::vector<const char*> argvOf(const Project& project) {
  std::vector<const char*> argv;
  for (const std::string& argument : project.arguments)
    argv.push_back(argument.c_str());
  return argv;
}

// Runs bruntel over the project in `host`, through `through` (the host
// itself or a fault wrapper around it), and checks what it leaves,
// whatever the outcome.
Outcome runBruntelOver(const Project& project, FakeHost& host, Host& through) {
  std::vector<std::string> before = host.names("/work");
  const std::optional<std::string> earlier = host.contents("/work/INDEX.TXT");
  std::vector<const char*> argv = argvOf(project);
  Outcome outcome;
  test::MemorySink console(outcome.console);
  IndexTree index;
  outcome.status = runBruntel(static_cast<int>(argv.size()), argv.data(),
                              through, console, index);
  outcome.index = host.contents("/work/INDEX.TXT");
  if (!isStatus(outcome.status)) std::abort();
  if (outcome.status == 0) {
    // Written whole: the two header lines, then the index's own topic.
    const std::string& file = outcome.index.value();
    const std::string body = bodyOf(index);
    if (!file.starts_with(";INDEX hcIndex\r\n;CONTEXT hcIndex = ") ||
        !file.ends_with(body) || file.size() < body.size() + 36)
      std::abort();
  } else if (outcome.index != earlier) {
    // A run that fails leaves the earlier one as it was, or none.
    std::abort();
  }
  // Nothing is left of the writing but INDEX.TXT.
  std::vector<std::string> after = host.names("/work");
  std::erase(after, "INDEX.TXT");
  std::erase(before, "INDEX.TXT");
  if (after != before) std::abort();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using Call = FaultyHost::Call;
  if (size < 3) return 0;
  constexpr Call kCalls[] = {
      Call::openStart, Call::openChild,    Call::list,
      Call::openFile,  Call::openHostPath, Call::createFile,
      Call::read,      Call::write,        Call::close};
  constexpr HostError kErrors[] = {HostError::missing, HostError::denied,
                                   HostError::failed, HostError::noMemory,
                                   HostError::notRegular};
  const unsigned pick = data[0] & 0x7f;
  const int nth = data[1];
  const HostError error = kErrors[data[2] % std::size(kErrors)];
  Project project = projectOf(
      std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3));
  project.earlier = (data[0] & 0x80) != 0;

  // As it is.
  FakeHost plain;
  build(project, plain);
  const Outcome clean = runBruntelOver(project, plain, plain);

  // With the fault; a fault on the output's side alone changes nothing
  // that is read, so a run it lets through writes the same file.
  if (pick % 10 < std::size(kCalls)) {
    const Call call = kCalls[pick % 10];
    FakeHost host;
    build(project, host);
    FaultyHost faulty(host);
    faulty.fail(call, error, "", nth);
    const Outcome failed = runBruntelOver(project, host, faulty);
    const bool outputSide =
        call == Call::createFile || call == Call::write || call == Call::close;
    if (outputSide && failed.status == 0 && failed.index != clean.index)
      std::abort();
    if (outputSide && clean.status != 0 && failed.status != clean.status)
      std::abort();
  }

  // The checker reads the same command line by the same code: where
  // bruntel fails before writing, it ends with that status, and a repeat
  // that ends bruntel is among its errors; where bruntel gets as far as
  // the writing, it finds no error. It writes nothing. Only the checker
  // takes options, which come before the value.
  if (project.arguments.size() > 1 && project.arguments[1].starts_with('-'))
    return 0;
  FakeHost checked;
  build(project, checked);
  const std::optional<std::string> earlier =
      checked.contents("/work/INDEX.TXT");
  const std::vector<std::string> names = checked.names("/work");
  std::vector<const char*> argv = argvOf(project);
  std::string report;
  test::MemorySink out(report);
  const int checkStatus =
      runCheck(static_cast<int>(argv.size()), argv.data(), checked, out, "\n");
  if (clean.status == 0 || clean.status == 11) {
    if (checkStatus != 0 && checkStatus != 1) std::abort();
  } else if (checkStatus != clean.status) {
    std::abort();
  }
  const bool repeated = clean.console.starts_with("Error: index \"");
  if (repeated && report.find(": error: index \"") == std::string::npos)
    std::abort();
  if (checked.contents("/work/INDEX.TXT") != earlier ||
      checked.names("/work") != names)
    std::abort();
  return 0;
}
