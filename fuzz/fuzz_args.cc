// Command lines and response files of any bytes: every item is a comma or a
// non-empty trimmed token without commas. The run is in a directory below
// the root, where a response file is found by its host name or its DOS
// path; at most a few arguments name one, since each names the same file
// and more would only make the list longer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmdline/arg_list.h"
#include "dos/ascii.h"
#include "host/dos_files.h"
#include "testing/fake_host.h"

namespace {
constexpr int kMaxResponseFiles = 4;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace bruntel;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // The first half is a response file, the second the arguments, split at
  // NUL bytes as a command line would be.
  FakeHost host;
  host.setWorkingDirectory("/work/help");
  host.addFile("/work/help/list.rsp", bytes.substr(0, size / 2));
  host.addFile("/work/other.rsp", "other, more\r\n");
  std::vector<std::string> arguments{"bruntel", "@list.rsp"};
  std::string rest = bytes.substr(size / 2);
  int responseFiles = 1;
  for (std::size_t at = 0; at <= rest.size();) {
    std::size_t end = rest.find('\0', at);
    if (end == std::string::npos) end = rest.size();
    std::string argument = rest.substr(at, end - at);
    at = end + 1;
    if (argument.starts_with('@') && ++responseFiles > kMaxResponseFiles)
      continue;
    arguments.push_back(argument);
  }
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  DosFiles files(host);
  ArgList args(static_cast<int>(argv.size()), argv.data(), files);

  for (std::size_t i = 0; i < args.count(); ++i) {
    std::string item = args.item(static_cast<std::ptrdiff_t>(i));
    if (item.empty()) std::abort();
    if (item == ",") continue;
    if (item.find(',') != std::string::npos || isSpace(item.front()) ||
        isSpace(item.back())) {
      std::abort();
    }
  }
  if (args.item(static_cast<std::ptrdiff_t>(args.count())) != nullptr)
    std::abort();
  return 0;
}
