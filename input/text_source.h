#pragma once

// TextSource: the text of an analysis input, from a path or standard input, in blocks.
// It looks at the first bytes: gzip, xz and zstd data is decompressed as it is read
// (compressed_text.h), so a compressed file of any length needs the memory of a block;
// anything else that is not text (content_kind.h) is refused at the open with one
// message. Plain text is handed out as read. Opened as the input file is
// (input_file_platform.h): never created, a folder or a device that never ends refused.
// Nothing throws.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "input/compressed_text.h"
#include "input/content_kind.h"
#include "input/input_file.h"

namespace tavelo {

// No bound on the bytes a whole read may hold.
inline constexpr std::size_t kNoByteLimit = std::numeric_limits<std::size_t>::max();

struct TextProblem {
  enum class Kind {
    none,
    notOpened,  // missing, refused, a folder, a device that never ends, or a read error
    noMemory,
    described,  // not text, or compressed data cut short or corrupt: `message` says which
  };
  Kind kind = Kind::none;
  std::string message;
};

class TextSource {
 public:
  TextSource();
  ~TextSource();
  TextSource(const TextSource&) = delete;
  TextSource& operator=(const TextSource&) = delete;

  // Opens `path` ("-" is standard input) and looks at its first bytes.
  TextProblem open(const std::string& path);
  // The same for an input already open (a stream whose first bytes were looked at and
  // kept for another pass), named `path` in messages; `file` must outlive the source.
  TextProblem open(InputFile& file, const std::string& path);

  // Reads the next text into `into`, as much as `size` unless the text ends first; 0 at
  // the end and after a failure (see problem()).
  std::size_t read(char* into, std::size_t size);
  const TextProblem& problem() const { return problem_; }
  bool failed() const { return problem_.kind != TextProblem::Kind::none; }

  // What the input was seen to be: text or a compressed kind.
  ContentKind kind() const { return kind_; }
  // The size of a plain regular file (0 when unknown or compressed): a hint, never a limit.
  std::uint64_t sizeHint() const { return sizeHint_; }

 private:
  TextProblem start(std::uint64_t sizeHint);
  bool isOpen() const { return fd_ >= 0 || file_ != nullptr; }
  // One read of raw bytes: their count, 0 at the end, -1 after a read error.
  long long readSome(char* into, std::size_t size);
  std::size_t readRaw(char* into, std::size_t size);
  bool fillRaw();
  std::size_t decompress(char* into, std::size_t size);
  void fail(TextProblem::Kind kind, std::string message = {});

  std::string path_;
  int fd_ = -1;
  InputFile* file_ = nullptr;
  std::uint64_t sizeHint_ = 0;
  ContentKind kind_ = ContentKind::text;
  TextProblem problem_;
  bool rawEnded_ = false;
  // The raw bytes read and not yet used: the first bytes looked at, then (compressed)
  // each block of the file.
  std::string raw_;
  std::size_t rawPos_ = 0;
  std::size_t rawSize_ = 0;
  std::unique_ptr<Decompressor> decompressor_;
  bool dataEnded_ = false;
  // Decompressed text read ahead to look at it, handed out before the rest.
  std::string head_;
  std::size_t headPos_ = 0;
};

// The whole text of `path` ("-" is standard input), read once into `text`. `maxBytes`
// bounds what may be held; a longer text is noMemory (tests lower it).
TextProblem readWholeText(const std::string& path, std::string& text, std::size_t maxBytes = kNoByteLimit);
// The same for an input already open (see TextSource::open).
TextProblem readWholeText(InputFile& file, const std::string& path, std::string& text,
                          std::size_t maxBytes = kNoByteLimit);

}  // namespace tavelo
