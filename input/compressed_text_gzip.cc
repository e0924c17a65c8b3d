// The gzip decompressor, through zlib.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "input/compressed_text.h"

namespace tavelo {

namespace {

// zlib counts in uInt, so larger buffers are offered only in part; consumed and produced tell how
// far the step got.
constexpr std::size_t kMaxStep = UINT_MAX;

class GzipDecompressor final : public Decompressor {
 public:
  // ready_ is set only on success, because the destructor may end only a stream that was
  // initialised.
  bool init() {
    // 16 + the largest window: gzip members only, with their header and check.
    return inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK && (ready_ = true);
  }
  ~GzipDecompressor() override {
    if (ready_) inflateEnd(&z_);
  }

  DecompressStep step(std::string_view input, bool inputEnds, char* out, std::size_t room) override {
    DecompressStep result;
    if (memberEnded_) {
      if (input.empty()) {
        // After a finished member, empty input is the end only if nothing more can come; otherwise
        // another member may still arrive.
        result.status = inputEnds ? DecompressStatus::ended : DecompressStatus::going;
        return result;
      }
      // Another member follows.
      if (inflateReset(&z_) != Z_OK) return {DecompressStatus::corrupt, 0, 0};
      memberEnded_ = false;
    }
    const std::size_t in = std::min(input.size(), kMaxStep);
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z_.avail_in = static_cast<uInt>(in);
    z_.next_out = reinterpret_cast<Bytef*>(out);
    z_.avail_out = static_cast<uInt>(std::min(room, kMaxStep));
    const uInt outBefore = z_.avail_out;
    const int code = inflate(&z_, Z_NO_FLUSH);
    result.consumed = in - z_.avail_in;
    result.produced = outBefore - z_.avail_out;
    switch (code) {
      case Z_STREAM_END:
        memberEnded_ = true;
        // Input left over keeps the status going: if a member takes 60 of 100 bytes, the next step
        // gets the other 40 and starts a new member.
        if (inputEnds && result.consumed == input.size()) result.status = DecompressStatus::ended;
        break;
      case Z_OK: break;
      case Z_BUF_ERROR:  // no progress possible: more input is needed
        // Data cut short may show only one step late: the step that uses the last bytes gets Z_OK,
        // and the next, with empty input, makes no progress and lands here.
        if (inputEnds && result.consumed == input.size()) result.status = DecompressStatus::cutShort;
        break;
      case Z_MEM_ERROR: result.status = DecompressStatus::noMemory; break;
      default: result.status = DecompressStatus::corrupt; break;
    }
    return result;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
  bool memberEnded_ = false;
};

}  // namespace

std::unique_ptr<Decompressor> makeGzipDecompressor() {
  auto decompressor = std::unique_ptr<GzipDecompressor>(new (std::nothrow) GzipDecompressor);
  if (!decompressor || !decompressor->init()) return nullptr;
  return decompressor;
}

bool gzipBuiltIn() { return true; }

}  // namespace tavelo
