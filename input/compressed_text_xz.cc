// The xz decompressor, through liblzma.
#include <lzma.h>

#include <new>

#include "input/compressed_text.h"

namespace tavelo {

namespace {

// Decompresses xz data chunk by chunk through one liblzma stream kept for the object's life. The
// factory runs init before handing the object out, so step finds a ready decoder. Each step sets
// the buffers afresh, so input left unconsumed must be passed in again.
class XzDecompressor final : public Decompressor {
 public:
  // UINT64_MAX sets no practical memory limit. With LZMA_CONCATENATED, LZMA_STREAM_END comes only
  // once LZMA_FINISH is given, since another stream may follow.
  bool init() { return lzma_stream_decoder(&s_, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK; }
  ~XzDecompressor() override { lzma_end(&s_); }

  DecompressStep step(std::string_view input, bool inputEnds, char* out, std::size_t room) override {
    DecompressStep result;
    s_.next_in = reinterpret_cast<const uint8_t*>(input.data());
    s_.avail_in = input.size();
    s_.next_out = reinterpret_cast<uint8_t*>(out);
    s_.avail_out = room;
    // Once the input ends, the decoder is told so, to tell its end from a cut.
    const lzma_ret code = lzma_code(&s_, inputEnds ? LZMA_FINISH : LZMA_RUN);
    result.consumed = input.size() - s_.avail_in;
    result.produced = room - s_.avail_out;
    switch (code) {
      case LZMA_STREAM_END: result.status = DecompressStatus::ended; break;
      case LZMA_OK: break;
      // No progress was possible; before the input ends, more input or room may still help.
      case LZMA_BUF_ERROR:
        if (inputEnds) result.status = DecompressStatus::cutShort;
        break;
      case LZMA_MEM_ERROR:
      case LZMA_MEMLIMIT_ERROR: result.status = DecompressStatus::noMemory; break;
      default: result.status = DecompressStatus::corrupt; break;
    }
    return result;
  }

 private:
  // This initializer lets lzma_end run even when init failed.
  lzma_stream s_ = LZMA_STREAM_INIT;
};

}  // namespace

std::unique_ptr<Decompressor> makeXzDecompressor() {
  auto decompressor = std::unique_ptr<XzDecompressor>(new (std::nothrow) XzDecompressor);
  if (!decompressor || !decompressor->init()) return nullptr;
  return decompressor;
}

bool xzBuiltIn() { return true; }

}  // namespace tavelo
