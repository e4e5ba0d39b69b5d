/*
 * Wraps another Host and decides at each call that can fail whether to pass it on. fail stores a
 * Fault; check counts the call and looks for a stored Fault that applies, and the real adapter is
 * asked only when there is none. What it opens comes back wrapped with the path it was reached by,
 * so that later calls on it can be matched as well. Wrapped sources and sinks call check on this
 * host, so it must outlive them.
 */
#include "testing/faulty_host.h"

#include <utility>

namespace bruntel {

// With nth 0 each matching call fails; otherwise seen, the matches counted since the fault was
// added, has to equal nth.
struct FaultyHost::Fault {
  Call call;
  HostError error;
  std::string where;
  int nth;
  int seen = 0;
};

namespace {

using Call = FaultyHost::Call;

// A directory of the real adapter, with the path it was reached by.
struct FaultyDirectory final : Host::Directory {
  FaultyDirectory(std::unique_ptr<Host::Directory> real, std::string path)
      : real(std::move(real)), path(std::move(path)) {}
  std::unique_ptr<Host::Directory> real;
  std::string path;
};

FaultyDirectory& faulty(Host::Directory& directory) {
  return static_cast<FaultyDirectory&>(directory);
}

std::string below(const std::string& path, const std::string& name) {
  return path.empty() || path.back() == '/' ? path + name : path + "/" + name;
}

// Whether `path` is `where` or ends in it after a separator.
bool matches(const std::string& path, const std::string& where) {
  if (where.empty() || path == where) return true;
  // For "help/topics.hlp" (15 characters) and "topics.hlp" (10), the character at 4 is the slash,
  // so they match; "pics.hlp" would need a slash at 6, where "o" stands.
  return path.size() > where.size() &&
         path.compare(path.size() - where.size(), where.size(), where) == 0 &&
         path[path.size() - where.size() - 1] == '/';
}

class FaultySource final : public ByteSource {
 public:
  FaultySource(std::unique_ptr<ByteSource> real, FaultyHost& host,
               std::string where)
      : real(std::move(real)), host(host), where(std::move(where)) {}

  long read(char* buffer, std::size_t size) override {
    // A failed read does not reach the real source, so the next one goes on from the same
    // position.
    if (host.check(Call::read, where) != HostError::none) return -1;
    return real->read(buffer, size);
  }

 private:
  std::unique_ptr<ByteSource> real;
  FaultyHost& host;
  std::string where;
};

class FaultySink final : public ByteSink {
 public:
  FaultySink(std::unique_ptr<ByteSink> real, FaultyHost& host,
             std::string where)
      : real(std::move(real)), host(host), where(std::move(where)) {}

  bool write(const char* data, std::size_t size) override {
    if (host.check(Call::write, where) == HostError::none &&
        real->write(data, size))
      return true;
    // Stays set, so that close keeps a partly written file from taking its place.
    failed = true;
    return false;
  }
  // After a failed write, as the real file's would.
  bool close() override {
    // check comes first, so that the close is counted even after a failed write.
    return host.check(Call::close, where) == HostError::none && !failed &&
           real->close();
  }

 private:
  std::unique_ptr<ByteSink> real;
  FaultyHost& host;
  std::string where;
  bool failed = false;
};

}  // namespace

FaultyHost::FaultyHost(Host& real) : real(real) {}
FaultyHost::~FaultyHost() = default;

void FaultyHost::fail(Call call, HostError error, std::string where, int nth) {
  faults.push_back({call, error, std::move(where), nth});
}

HostError FaultyHost::check(Call call, const std::string& where) {
  // Counted before the matching, so that calls also reports those no fault applies to.
  ++made[static_cast<int>(call)];
  for (Fault& fault : faults) {
    if (fault.call != call || !matches(where, fault.where)) continue;
    ++fault.seen;
    // With nth 2 the first match passes at seen 1, the second fails and the third passes again.
    // Returning here leaves the seen of the faults added later unchanged for this call.
    if (fault.nth == 0 || fault.seen == fault.nth) return fault.error;
  }
  return HostError::none;
}

char FaultyHost::currentDrive() { return real.currentDrive(); }

std::optional<std::string> FaultyHost::currentDirectory(char drive) {
  return real.currentDirectory(drive);
}

Host::Result<Host::Directory> FaultyHost::openStart(char drive, bool root) {
  // Empty for a relative start, so paths read "help/topics.hlp"; from the root of C they read
  // "C:/help/topics.hlp", which the same where still matches by its end.
  std::string path = root ? std::string{drive, ':', '/'} : std::string();
  if (HostError error = check(Call::openStart, path); error != HostError::none)
    return {nullptr, error};
  Result<Directory> opened = real.openStart(drive, root);
  if (!opened.value) return opened;
  return {std::make_unique<FaultyDirectory>(std::move(opened.value), path)};
}

Host::Result<Host::Directory> FaultyHost::openChild(Directory& parent,
                                                    const std::string& name) {
  // Names are joined as given: ".." is not resolved, so going down and up again gives "help/..".
  std::string path = below(faulty(parent).path, name);
  if (HostError error = check(Call::openChild, path); error != HostError::none)
    return {nullptr, error};
  Result<Directory> opened = real.openChild(*faulty(parent).real, name);
  if (!opened.value) return opened;
  return {std::make_unique<FaultyDirectory>(std::move(opened.value), path)};
}

Host::Listing FaultyHost::list(Directory& directory) {
  if (HostError error = check(Call::list, faulty(directory).path);
      error != HostError::none)
    return {{}, error};
  return real.list(*faulty(directory).real);
}

Host::Result<ByteSource> FaultyHost::openFile(Directory& directory,
                                              const std::string& name) {
  std::string path = below(faulty(directory).path, name);
  if (HostError error = check(Call::openFile, path); error != HostError::none)
    return {nullptr, error};
  Result<ByteSource> opened = real.openFile(*faulty(directory).real, name);
  if (!opened.value) return opened;
  return {std::make_unique<FaultySource>(std::move(opened.value), *this, path)};
}

std::string FaultyHost::hostPath(char drive, bool root,
                                 const std::vector<std::string>& names) {
  return real.hostPath(drive, root, names);
}

std::unique_ptr<ByteSource> FaultyHost::openHostPath(
    const std::string& hostPath) {
  // A pointer has no room for the error, so whichever one the fault names shows as null.
  if (check(Call::openHostPath, hostPath) != HostError::none) return nullptr;
  std::unique_ptr<ByteSource> opened = real.openHostPath(hostPath);
  if (!opened) return nullptr;
  return std::make_unique<FaultySource>(std::move(opened), *this, hostPath);
}

std::unique_ptr<ByteSink> FaultyHost::createFile(const std::string& name) {
  // Asked before the real adapter, so that a failed creation leaves no scratch file behind.
  if (check(Call::createFile, name) != HostError::none) return nullptr;
  std::unique_ptr<ByteSink> created = real.createFile(name);
  if (!created) return nullptr;
  return std::make_unique<FaultySink>(std::move(created), *this, name);
}

}  // namespace bruntel
