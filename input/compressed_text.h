#pragma once

// Decompressors of gzip, xz and zstd data, one behind each factory, for TextSource. A
// build without a library has a factory that gives none (compressed_text_*_none.cc), and
// such a file is refused with a message that this build cannot read it.
//
// A stream of several members or frames (cat a.gz b.gz) is read whole, as the
// command-line tools read it. Nothing throws.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "input/content_kind.h"

namespace tavelo {

enum class DecompressStatus {
  going,     // more to do: call again, with more input once all of it is used
  ended,     // the data ended where the input ended
  cutShort,  // the input ended inside the data
  corrupt,   // the bytes are not valid data of the format
  noMemory,
};

struct DecompressStep {
  DecompressStatus status = DecompressStatus::going;
  std::size_t consumed = 0;  // of the input given
  std::size_t produced = 0;  // into the room given
};

class Decompressor {
 public:
  virtual ~Decompressor() = default;
  // Decompresses from `input` into [out, out + room); `inputEnds` says that no input
  // follows `input`. Once a step is not `going`, no other step may follow.
  virtual DecompressStep step(std::string_view input, bool inputEnds, char* out, std::size_t room) = 0;
};

// nullptr when this build has no reader of the format, or no memory for one.
std::unique_ptr<Decompressor> makeGzipDecompressor();
std::unique_ptr<Decompressor> makeXzDecompressor();
std::unique_ptr<Decompressor> makeZstdDecompressor();
// Whether this build reads the format.
bool gzipBuiltIn();
bool xzBuiltIn();
bool zstdBuiltIn();

// The decompressor for a compressed kind (see above), nullptr for any other kind.
std::unique_ptr<Decompressor> makeDecompressor(ContentKind kind);
bool builtIn(ContentKind kind);

// The messages of compressed input `name`: a format this build cannot read, data cut
// short, corrupt data.
std::string notBuiltInMessage(ContentKind kind, std::string_view name);
std::string cutShortMessage(ContentKind kind, std::string_view name);
std::string corruptMessage(ContentKind kind, std::string_view name);

}  // namespace tavelo
