#pragma once

// A fresh folder per test under the system's temporary folder, removed afterwards, with
// helpers to write and read fixture files byte for byte.

#include <filesystem>
#include <string>
#include <string_view>

namespace tavelo::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `content` exactly (binary) to a file of that name in the folder; returns its path.
  std::string write(std::string_view name, std::string_view content) const;
  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The whole content of a file, or an empty optional-like marker: `exists` false.
struct FileContent {
  bool exists = false;
  std::string bytes;
};
FileContent readFile(const std::string& path);

// A file of the source tree, by its path relative to the tree's root.
inline std::string sourceFile(const std::string& relative) { return std::string(TAVELO_SOURCE_DIR) + "/" + relative; }

}  // namespace tavelo::test
