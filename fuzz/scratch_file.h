#pragma once

// A file in memory (memfd) that a fuzz target refills with each input, opened by its
// /proc/self/fd path like any file on disk. Nothing is left behind on the disk.

#include <string>
#include <string_view>

namespace tavelo::fuzz {

class ScratchFile {
 public:
  ScratchFile();
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Replaces the whole content; aborts when that fails, since the target would test nothing.
  void fill(std::string_view bytes);
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

}  // namespace tavelo::fuzz
