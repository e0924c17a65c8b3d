// A build without the gzip library: gzip data is refused with a message.
#include "input/compressed_text.h"

namespace tavelo {

std::unique_ptr<Decompressor> makeGzipDecompressor() { return nullptr; }

bool gzipBuiltIn() { return false; }

}  // namespace tavelo
