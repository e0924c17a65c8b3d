#include "input/whole_file.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace tavelo {

namespace {

constexpr std::size_t kFirstRead = std::size_t{64} << 10;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads to the end, into room that doubles; `expected` (a regular file's size) sizes the
// first room so that a file is read without a copy.
WholeFile readAll(std::FILE* stream, std::size_t expected, std::size_t maxBytes) {
  WholeFile result;
  try {
    std::string& bytes = result.bytes;
    std::size_t size = 0;
    // One byte beyond the expected size, so the end is seen without another round.
    std::size_t room = std::min(std::max(expected + 1, kFirstRead), maxBytes == 0 ? 1 : maxBytes);
    for (;;) {
      bytes.resize(room);
      const std::size_t got = std::fread(bytes.data() + size, 1, room - size, stream);
      size += got;
      if (size < room) break;
      if (size >= maxBytes) {  // a byte more than the limit allows may follow
        bytes.resize(size);
        if (size > maxBytes || std::fgetc(stream) != EOF) {
          result.bytes.clear();
          result.bytes.shrink_to_fit();
          result.status = WholeFile::Status::kNoMemory;
          return result;
        }
        break;
      }
      room = room > maxBytes / 2 ? maxBytes : 2 * room;
    }
    if (std::ferror(stream)) {
      result.bytes.clear();
      result.status = WholeFile::Status::kReadError;
      return result;
    }
    bytes.resize(size);
    result.status = WholeFile::Status::kRead;
  } catch (const std::bad_alloc&) {
    result.bytes = std::string();
    result.status = WholeFile::Status::kNoMemory;
  }
  return result;
}

}  // namespace

WholeFile readWholeFile(const std::string& path, std::size_t maxBytes) {
  if (path.empty() || path.find('\0') != std::string::npos) return WholeFile{};
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return WholeFile{};
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return WholeFile{};
  std::size_t expected = 0;
  if (std::filesystem::is_regular_file(path, error)) {
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size < std::numeric_limits<std::size_t>::max()) expected = static_cast<std::size_t>(size);
  }
  return readAll(file.get(), expected, maxBytes);
}

WholeFile readWholeStream(std::FILE* stream, std::size_t maxBytes) { return readAll(stream, 0, maxBytes); }

}  // namespace tavelo
