/*
 * Maps the kind of an input to its decompressor factory, to whether this build reads that format,
 * and to the messages for input that cannot be read. The three switches name the same kinds, so a
 * new format needs a case in each.
 */
#include "input/compressed_text.h"

namespace tavelo {

namespace {

std::string formatName(ContentKind kind) {
  switch (kind) {
    case ContentKind::gzip: return "gzip";
    case ContentKind::xz: return "xz";
    case ContentKind::zstd: return "zstd";
    default: return "compressed";
  }
}

}  // namespace

std::unique_ptr<Decompressor> makeDecompressor(ContentKind kind) {
  switch (kind) {
    case ContentKind::gzip: return makeGzipDecompressor();
    case ContentKind::xz: return makeXzDecompressor();
    case ContentKind::zstd: return makeZstdDecompressor();
    // A factory short of memory also gives null, so builtIn is what tells that from an absent
    // format.
    default: return nullptr;
  }
}

bool builtIn(ContentKind kind) {
  switch (kind) {
    case ContentKind::gzip: return gzipBuiltIn();
    case ContentKind::xz: return xzBuiltIn();
    case ContentKind::zstd: return zstdBuiltIn();
    default: return false;
  }
}

std::string notBuiltInMessage(ContentKind kind, std::string_view name) {
  return std::string(name) + " is " + formatName(kind) +
         "-compressed, which this build of Tavelo cannot read: decompress it first";
}

std::string cutShortMessage(ContentKind kind, std::string_view name) {
  return std::string(name) + ": the " + formatName(kind) + " data is cut short";
}

std::string corruptMessage(ContentKind kind, std::string_view name) {
  return std::string(name) + ": the " + formatName(kind) + " data is corrupt";
}

}  // namespace tavelo
