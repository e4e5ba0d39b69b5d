#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace bruntel {

// An adapter that forwards every call to another one, the real POSIX or
// Windows adapter or the fake, and fails the calls a test names with the
// error it names, as a machine in trouble would: no memory for a listing,
// a permission refused, an I/O error in the middle of a read, a full disk
// under a write, a rename that fails. A failed close fails before the
// real one is made, so that the real file is dropped unfinished, as the
// machine would leave it.
class FaultyHost final : public Host {
 public:
  enum class Call {
    openStart,
    openChild,
    list,
    openFile,
    openHostPath,
    createFile,
    read,   // of a file opened through this adapter
    write,  // to a file created through this adapter
    close,  // of a file created through this adapter, which puts it in
            // place: the close, or the rename, fails
  };

  explicit FaultyHost(Host& real);
  ~FaultyHost() override;

  // From now on, calls of `call` at `where` fail with `error`: every one,
  // or only the `nth` (counted from 1, from now on). `where` is a path of
  // names as walked from the start ("help/topics.hlp" for the file
  // topics.hlp in the directory help; a directory's own path for `list`),
  // matched as a whole or as its last components; the name as given for
  // openHostPath and createFile and for the reads and writes of their
  // files; empty for every place.
  void fail(Call call, HostError error, std::string where = "", int nth = 0);
  // The calls of `call` made so far, failed or not.
  int calls(Call call) const { return made[static_cast<int>(call)]; }

  char currentDrive() override;
  std::optional<std::string> currentDirectory(char drive) override;
  Result<Directory> openStart(char drive, bool root) override;
  Result<Directory> openChild(Directory& parent,
                              const std::string& name) override;
  Listing list(Directory& directory) override;
  Result<ByteSource> openFile(Directory& directory,
                              const std::string& name) override;
  std::string hostPath(char drive, bool root,
                       const std::vector<std::string>& names) override;
  std::unique_ptr<ByteSource> openHostPath(
      const std::string& hostPath) override;
  std::unique_ptr<ByteSink> createFile(const std::string& name) override;

  struct Fault;
  // The error a call of `call` at `where` fails with now, or none; counts
  // the call.
  HostError check(Call call, const std::string& where);

 private:
  Host& real;
  std::vector<Fault> faults;
  int made[static_cast<int>(Call::close) + 1] = {};
};

}  // namespace bruntel
