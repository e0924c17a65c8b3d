// The text source on compressed data of any content. Two properties, on every input:
// - any bytes behind a gzip, xz or zstd start read to a text or to one described failure
//   naming the input, never a crash or a read past the data;
// - a text compressed here and cut anywhere reads as the whole text when nothing is cut,
//   and otherwise as the failure that the data is cut short, never as a shorter text.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#if TAVELO_FUZZ_ZLIB
#include <zlib.h>
#endif
#if TAVELO_FUZZ_LZMA
#include <lzma.h>
#endif
#if TAVELO_FUZZ_ZSTD
#include <zstd.h>
#endif

#include "fuzz/scratch_file.h"
#include "input/compressed_text.h"
#include "input/content_kind.h"
#include "input/text_source.h"

namespace {

using tavelo::ContentKind;
using tavelo::TextProblem;

void require(bool condition) {
  if (!condition) std::abort();
}

// `text` compressed as `kind`; empty when this build cannot make it.
std::string compressed(ContentKind kind, std::string_view text) {
  std::string out;
#if TAVELO_FUZZ_ZLIB
  if (kind == ContentKind::gzip) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    out.resize(deflateBound(&z, static_cast<uLong>(text.size())) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    require(deflate(&z, Z_FINISH) == Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
  }
#endif
#if TAVELO_FUZZ_LZMA
  if (kind == ContentKind::xz) {
    out.resize(lzma_stream_buffer_bound(text.size()));
    std::size_t size = 0;
    require(lzma_easy_buffer_encode(1, LZMA_CHECK_CRC32, nullptr, reinterpret_cast<const uint8_t*>(text.data()),
                                    text.size(), reinterpret_cast<uint8_t*>(out.data()), &size, out.size()) == LZMA_OK);
    out.resize(size);
  }
#endif
#if TAVELO_FUZZ_ZSTD
  if (kind == ContentKind::zstd) {
    out.resize(ZSTD_compressBound(text.size()));
    const std::size_t size = ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3);
    require(!ZSTD_isError(size));
    out.resize(size);
  }
#endif
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tavelo::fuzz::ScratchFile file;
  FuzzedDataProvider input(data, size);
  static const ContentKind kKinds[] = {ContentKind::gzip, ContentKind::xz, ContentKind::zstd};
  static const std::string_view kStarts[] = {std::string_view("\x1F\x8B\x08", 3),
                                             std::string_view("\xFD"
                                                              "7zXZ\0\0",
                                                              7),
                                             "\x28\xB5\x2F\xFD"};
  const std::size_t which = input.ConsumeIntegralInRange<std::size_t>(0, 2);
  const ContentKind kind = kKinds[which];
  const std::size_t cut = input.ConsumeIntegral<std::uint16_t>();
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  std::string text;

  // Any bytes after the format's start.
  file.fill(std::string(kStarts[which]) + bytes);
  TextProblem problem = tavelo::readWholeText(file.path(), text);
  require(problem.kind != TextProblem::Kind::notOpened);
  if (problem.kind == TextProblem::Kind::described) {
    require(problem.message.starts_with(file.path()) && text.empty());
  }

  if (!tavelo::builtIn(kind)) return 0;
  const std::string whole = compressed(kind, bytes);
  if (whole.empty()) return 0;
  const std::size_t at = cut % (whole.size() + 1);
  // A cut inside the format's start no longer shows the format.
  if (tavelo::sniffContent(whole.substr(0, at)) != kind) return 0;
  file.fill(std::string_view(whole).substr(0, at));
  problem = tavelo::readWholeText(file.path(), text);
  if (at < whole.size()) {
    require(problem.kind == TextProblem::Kind::described);
    require(problem.message == tavelo::cutShortMessage(kind, file.path()));
    require(text.empty());
    return 0;
  }
  const ContentKind inside = tavelo::sniffContent(bytes);
  if (inside != ContentKind::text && !tavelo::isCompressed(inside)) {
    require(problem.kind == TextProblem::Kind::described);
    require(problem.message == tavelo::notTextMessage(inside, file.path()));
    return 0;
  }
  require(problem.kind == TextProblem::Kind::none);
  require(text == bytes);
  return 0;
}
