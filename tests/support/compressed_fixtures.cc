/*
 * Compresses text in memory with zlib, liblzma or zstd, as far as the build switches them on. The
 * same macros guard the list of formats and the compressing branches, so a test that takes its
 * formats from the list asks only for those compiled in. A branch that fails or is compiled out
 * leaves the result empty, and one check at the end reports that.
 */
#include "tests/support/compressed_fixtures.h"

#include <gtest/gtest.h>

#if TAVELO_TEST_GZIP
#include <zlib.h>
#endif
#if TAVELO_TEST_XZ
#include <lzma.h>
#endif
#if TAVELO_TEST_ZSTD
#include <zstd.h>
#endif

namespace tavelo::test {

std::vector<PackingCase> builtInPackings() {
  std::vector<PackingCase> cases;
#if TAVELO_TEST_GZIP
  cases.push_back({Packing::gzip, "gzip"});
#endif
#if TAVELO_TEST_XZ
  cases.push_back({Packing::xz, "xz"});
#endif
#if TAVELO_TEST_ZSTD
  cases.push_back({Packing::zstd, "zstd"});
#endif
  return cases;
}

std::string compressedText(Packing packing, [[maybe_unused]] std::string_view text) {
  std::string out;
  switch (packing) {
    case Packing::gzip: {
#if TAVELO_TEST_GZIP
      z_stream z{};
      // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
      // own.
      if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) break;
      out.resize(deflateBound(&z, static_cast<uLong>(text.size())) + 64);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
      z.avail_in = static_cast<uInt>(text.size());
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      const int code = deflate(&z, Z_FINISH);
      out.resize(z.total_out);
      deflateEnd(&z);
      // The whole text goes in with one call, so any code but Z_STREAM_END means an incomplete
      // stream, which is dropped.
      if (code != Z_STREAM_END) out.clear();
#endif
      break;
    }
    case Packing::xz: {
#if TAVELO_TEST_XZ
      out.resize(lzma_stream_buffer_bound(text.size()));
      std::size_t size = 0;
      // `size` is the position in the output: it starts at 0 and ends as the number of bytes
      // written.
      if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(text.data()),
                                  text.size(), reinterpret_cast<uint8_t*>(out.data()), &size, out.size()) != LZMA_OK) {
        size = 0;
      }
      out.resize(size);
#endif
      break;
    }
    case Packing::zstd: {
#if TAVELO_TEST_ZSTD
      ZSTD_CCtx* context = ZSTD_createCCtx();
      ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
      out.resize(ZSTD_compressBound(text.size()));
      const std::size_t size = ZSTD_compress2(context, out.data(), out.size(), text.data(), text.size());
      ZSTD_freeCCtx(context);
      // The returned number is either a length or an error code, so it must be tested before it is
      // used as a size.
      out.resize(ZSTD_isError(size) ? 0 : size);
#endif
      break;
    }
  }
  EXPECT_FALSE(out.empty()) << "the test could not compress its text";
  return out;
}

}  // namespace tavelo::test
