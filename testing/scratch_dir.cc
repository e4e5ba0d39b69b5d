/*
 * Gives a test its own temporary directory, and fills and inspects it by relative paths. The
 * constructor fixes the canonical root that the other methods build on, and the destructor removes
 * the tree. Entering a directory changes the working directory of the whole process, so objects
 * that do it must end in reverse order of creation.
 */
#include "testing/scratch_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dos/dos_path.h"

namespace bruntel::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(bool enter) {
  std::string pattern =
      (fs::temp_directory_path() / "bruntel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  // Resolves links in the temporary path, so that root agrees with the working directory the
  // system reports.
  root = fs::canonical(pattern).string();
  if (enter) {
    previous = fs::current_path().string();
    fs::current_path(root);
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Leaves the tree before removing it; the error codes keep filesystem failures from throwing out
  // of the destructor.
  if (!previous.empty()) fs::current_path(previous, ignored);
  fs::remove_all(root, ignored);
}

ScratchDir::Entered::Entered(const std::string& directory)
    : previous(fs::current_path().string()) {
  fs::current_path(directory);
}

ScratchDir::Entered::~Entered() {
  std::error_code ignored;
  fs::current_path(previous, ignored);
}

std::string ScratchDir::dosPath(const std::string& relative) const {
  // Root /tmp/ab and relative "x.hlp" give C:\TMP\AB\x.hlp.
  std::string directory = upperCased(root);
  std::replace(directory.begin(), directory.end(), '/', '\\');
  return "C:" + directory + "\\" + relative;
}

std::string ScratchDir::write(const std::string& relative,
                              const std::string& contents) const {
  fs::path path = fs::path(root) / relative;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
  return path.string();
}

std::string ScratchDir::read(const std::string& relative) const {
  std::ifstream in(fs::path(root) / relative, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

bool ScratchDir::exists(const std::string& relative) const {
  std::error_code ignored;
  // Looks at a link itself, so a dangling one counts as existing.
  return fs::exists(fs::symlink_status(fs::path(root) / relative, ignored));
}

void ScratchDir::makeDirectory(const std::string& relative) const {
  fs::create_directories(fs::path(root) / relative);
}

void ScratchDir::makeFifo(const std::string& relative) const {
  if (::mkfifo((fs::path(root) / relative).c_str(), 0644) != 0) {
    throw std::runtime_error("mkfifo failed");
  }
}

void ScratchDir::setMode(const std::string& relative, unsigned mode) const {
  if (::chmod((fs::path(root) / relative).c_str(), mode) != 0)
    throw std::runtime_error("chmod failed");
}

void ScratchDir::makeSymlink(const std::string& target,
                             const std::string& relative) const {
  // The target is stored as written and need not exist; a relative one resolves from the link's
  // directory.
  fs::create_symlink(target, fs::path(root) / relative);
}

}  // namespace bruntel::test
