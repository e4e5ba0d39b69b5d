#pragma once

#include <string>

namespace bruntel::test {

// A fresh temporary directory, removed with everything in it when the
// object goes. With `enter`, it is the working directory meanwhile.
class ScratchDir {
 public:
  explicit ScratchDir(bool enter = false);
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  // Makes `directory` the working directory while it lives.
  class Entered {
   public:
    explicit Entered(const std::string& directory);
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;
    ~Entered();

   private:
    std::string previous;
  };

  const std::string& path() const { return root; }
  // `relative` below the directory as the file list names it: "C:", the
  // directory upper-cased with backslashes, a backslash, `relative` as is.
  std::string dosPath(const std::string& relative) const;
  // Writes `contents` to `relative` (parents created) and returns its path.
  std::string write(const std::string& relative,
                    const std::string& contents) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  void makeDirectory(const std::string& relative) const;
  void makeFifo(const std::string& relative) const;
  // Sets the permission bits of `relative` ("" for the directory itself).
  void setMode(const std::string& relative, unsigned mode) const;
  void makeSymlink(const std::string& target,
                   const std::string& relative) const;

 private:
  std::string root;
  std::string previous;
};

}  // namespace bruntel::test
