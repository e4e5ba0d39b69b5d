/*
 * Keeps drives, DOS files, host-path files and created output in separate maps, so callers can run
 * without touching a disk. DOS paths pass through normalisedDirectory, which turns them into an
 * upper-cased directory key. addFileEntry stores under that key plus the upper-cased name and
 * openDosPath looks up the same way, so case does not matter there. Failures set beforehand show
 * up in later createFile calls or in the streams handed out.
 */
#include "host/fake_host.h"

#include <algorithm>
#include <vector>

#include "dos/ascii.h"
#include "dos/dos_path.h"
#include "dos/wildcard.h"
#include "testing/memory_stream.h"

namespace bruntel {

namespace {

// The write counter belongs to the host and is shared by reference, so the host must outlive the
// sink, and the failing number counts across all created files.
class FailingSink : public MemorySink {
 public:
  FailingSink(std::string& out, int& writes, int failingWrite, bool closeFails)
      : MemorySink(out),
        writes(writes),
        failingWrite(failingWrite),
        closeFails(closeFails) {}
  bool write(const char* data, std::size_t size) override {
    // Counts before comparing: the first write is number 1, and a failingWrite of 0 matches none.
    // The failing write stores nothing.
    return ++writes != failingWrite && MemorySink::write(data, size);
  }
  bool close() override { return !closeFails; }

 private:
  int& writes;
  int failingWrite;
  bool closeFails;
};

// Hands out its bytes, then reports a read error.
class FailingSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  long read(char* buffer, std::size_t size) override {
    long got = MemorySource::read(buffer, size);
    // Anything not positive, the end of the data included, becomes -1, so the reader gets the
    // contents first.
    return got > 0 ? got : -1;
  }
};

}  // namespace

FakeHost::FakeHost() { directories['C'] = ""; }

void FakeHost::setCurrentDirectory(char drive, std::string directory) {
  directories[toUpper(drive)] = std::move(directory);
}

std::optional<std::string> FakeHost::currentDirectory(int drive) {
  // Drives count from 1 for A here: 3 + 64 is 67, the ASCII code of 'C'.
  auto it = directories.find(static_cast<char>(drive + 64));
  if (it == directories.end()) return std::nullopt;
  return it->second;
}

// With "WORK" current on C, "..\help\a.hlp" starts from WORK, drops it for the "..", adds HELP and
// gives "C:\HELP", with "a.hlp" left in finalComponent as spelled. The root is plain "C:".
std::string FakeHost::normalisedDirectory(const std::string& dosPath,
                                          std::string& finalComponent) {
  std::string_view rest = dosPath;
  char drive = drive_;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = toUpper(rest[0]);
    rest.remove_prefix(2);
  }
  std::vector<std::string> parts;
  auto addComponents = [&parts](std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      // Running to text.size() inclusive ends the last component even without a trailing
      // separator.
      if (i < text.size() && !isDosSeparator(text[i])) continue;
      std::string part = upperCased(text.substr(start, i - start));
      if (part == "..") {
        // A ".." at the root is dropped, so the key cannot climb above the drive.
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = i + 1;
    }
  };
  std::size_t last = rest.find_last_of("\\/");
  finalComponent =
      last == std::string_view::npos ? rest : rest.substr(last + 1);
  // The separator stays on the directory part: "\a.hlp" gives "\" and starts at the root, where an
  // empty part would mean the current directory.
  std::string_view directory = last == std::string_view::npos
                                   ? std::string_view()
                                   : rest.substr(0, last + 1);
  if (directory.empty() || (directory[0] != '\\' && directory[0] != '/')) {
    auto it = directories.find(drive);
    if (it == directories.end()) return {};
    addComponents(it->second);
  }
  addComponents(directory);
  std::string key = {drive, ':'};
  for (const std::string& part : parts) key += "\\" + part;
  return key;
}

FakeHost::File& FakeHost::addFileEntry(const std::string& dosPath,
                                       std::string contents) {
  std::string name;
  std::string directory = normalisedDirectory(dosPath, name);
  // Adding a name again, even in other case, replaces the entry with its spelling and clears
  // readFails.
  return files[directory + "\\" + upperCased(name)] = {directory, name,
                                                       std::move(contents)};
}

void FakeHost::addFile(const std::string& dosPath, std::string contents) {
  addFileEntry(dosPath, std::move(contents));
}

void FakeHost::addUnreadableFile(const std::string& dosPath,
                                 std::string contents) {
  addFileEntry(dosPath, std::move(contents)).readFails = true;
}

void FakeHost::addHostFile(const std::string& hostPath, std::string contents) {
  hostFiles[hostPath] = std::move(contents);
}

std::vector<std::string> FakeHost::findFiles(const std::string& dosPattern) {
  std::string pattern;
  std::string directory = normalisedDirectory(dosPattern, pattern);
  std::vector<std::string> names;
  for (const auto& [key, file] : files) {
    if (file.directory == directory && matchesWildcard(pattern, file.name)) {
      names.push_back(file.name);
    }
  }
  // The map runs in upper-cased key order, which puts "a.hlp" before "B.HLP"; sorting the spelled
  // names in byte order puts "B.HLP" first.
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<ByteSource> FakeHost::openDosPath(const std::string& dosPath) {
  opened.push_back(dosPath);
  std::string name;
  std::string directory = normalisedDirectory(dosPath, name);
  auto it = files.find(directory + "\\" + upperCased(name));
  // The exact name wins; only then is one trailing dot dropped, so "README." can open "README".
  // The size check keeps a lone "." from becoming an empty name.
  if (it == files.end() && name.size() > 1 && name.back() == '.') {
    it = files.find(directory + "\\" +
                    upperCased(name.substr(0, name.size() - 1)));
  }
  if (it == files.end()) return nullptr;
  if (it->second.readFails)
    return std::make_unique<FailingSource>(it->second.contents);
  return std::make_unique<MemorySource>(it->second.contents);
}

std::unique_ptr<ByteSource> FakeHost::openHostPath(
    const std::string& hostPath) {
  auto it = hostFiles.find(hostPath);
  if (it == hostFiles.end()) return nullptr;
  return std::make_unique<MemorySource>(it->second);
}

std::unique_ptr<ByteSink> FakeHost::createFile(const std::string& name) {
  if (createFails) return nullptr;
  // Like the real host: a file is only there once nothing more can fail.
  auto file = created.try_emplace(name).first;
  try {
    auto sink = std::make_unique<FailingSink>(file->second, writes,
                                              failingWrite, closeFails);
    // try_emplace leaves an earlier file's text in place, so this is what truncates it.
    file->second.clear();
    return sink;
  } catch (...) {
    created.erase(file);
    throw;
  }
}

void FakeHost::removeFile(const std::string& name) { created.erase(name); }

}  // namespace bruntel
