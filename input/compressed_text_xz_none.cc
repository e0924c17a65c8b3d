// A build without the xz library: xz data is refused with a message.
#include "input/compressed_text.h"

namespace tavelo {

std::unique_ptr<Decompressor> makeXzDecompressor() { return nullptr; }

bool xzBuiltIn() { return false; }

}  // namespace tavelo
