// The zstd decompressor, through libzstd.
#include <zstd.h>
#include <zstd_errors.h>

#include <new>

#include "input/compressed_text.h"

namespace tavelo {

namespace {

// Decompresses zstd data chunk by chunk, frame after frame, through one library stream that the
// object owns. The factory runs init first and drops the object if that fails. Between steps,
// frameEnded_ remembers whether the data stands at a frame's end, which decides if the end of the
// input is a proper end or a cut.
class ZstdDecompressor final : public Decompressor {
 public:
  bool init() { return (stream_ = ZSTD_createDStream()) != nullptr && !ZSTD_isError(ZSTD_initDStream(stream_)); }
  ~ZstdDecompressor() override { ZSTD_freeDStream(stream_); }

  DecompressStep step(std::string_view input, bool inputEnds, char* out, std::size_t room) override {
    DecompressStep result;
    // Calling the library here would start on a next frame and return nonzero, so a proper end
    // would be reported as cutShort. Wholly empty input doesn't come this way, as frameEnded_
    // starts false.
    if (input.empty() && frameEnded_) {  // between frames: the data may end here
      result.status = inputEnds ? DecompressStatus::ended : DecompressStatus::going;
      return result;
    }
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    ZSTD_outBuffer outBuffer{out, room, 0};
    const std::size_t code = ZSTD_decompressStream(stream_, &outBuffer, &in);
    result.consumed = in.pos;
    result.produced = outBuffer.pos;
    if (ZSTD_isError(code)) {
      result.status = ZSTD_getErrorCode(code) == ZSTD_error_memory_allocation ? DecompressStatus::noMemory
                                                                              : DecompressStatus::corrupt;
      return result;
    }
    // 0: a frame is complete and all of it given out.
    frameEnded_ = code == 0;
    const bool allUsed = in.pos == input.size();
    if (inputEnds && allUsed) {
      if (frameEnded_) {
        result.status = DecompressStatus::ended;
      } else if (outBuffer.pos < room) {  // nothing is held back for want of room
        result.status = DecompressStatus::cutShort;
      }
    }
    return result;
  }

 private:
  ZSTD_DStream* stream_ = nullptr;
  bool frameEnded_ = false;
};

}  // namespace

std::unique_ptr<Decompressor> makeZstdDecompressor() {
  auto decompressor = std::unique_ptr<ZstdDecompressor>(new (std::nothrow) ZstdDecompressor);
  if (!decompressor || !decompressor->init()) return nullptr;
  return decompressor;
}

bool zstdBuiltIn() { return true; }

}  // namespace tavelo
