// A build without the zstd library: zstd data is refused with a message.
#include "input/compressed_text.h"

namespace tavelo {

std::unique_ptr<Decompressor> makeZstdDecompressor() { return nullptr; }

bool zstdBuiltIn() { return false; }

}  // namespace tavelo
