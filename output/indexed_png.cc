/*
 * Builds a complete PNG in memory from palette indices, and turns bytes into base64 text.
 * indexedPng lays the rows out in one buffer, compresses it with deflate and wraps header, palette
 * and stream in chunks. The Adler-32 covers the uncompressed buffer, the CRC-32 a chunk's type and
 * data as stored. The buffer's row length, columns + 1, is also the match distance given to
 * deflate, so the two must change together.
 */
#include "output/indexed_png.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace tavelo {
namespace {

// Step 1: the checksums. CRC-32 (of each chunk) with the reflected polynomial 0xEDB88320,
// and Adler-32 (of the zlib stream's data).
const std::array<std::uint32_t, 256>& crcTable() {
  // Built at the first call; the language lets one thread initialise it while others wait.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // One bit is divided out per step, and the polynomial enters when the bit shifted out is 1.
      // Entry 128 shifts seven times to 1, and the eighth step leaves 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

std::uint32_t crc32(std::string_view bytes) {
  // Starting from all ones makes leading zero bytes change the checksum.
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = crcTable()[(c ^ static_cast<unsigned char>(b)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Both sums are reduced at every byte, so each fits its 16 bits. The bytes 1, 2 give a = 4 and b =
// 6, hence 0x00060004; no bytes give 1.
std::uint32_t adler32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const std::uint8_t byte : bytes) {
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

void bigEndian(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFFu);
}

// The length counts the data alone, but the checksum also covers the type, hence the joined body.
// An empty chunk therefore still takes 12 bytes.
void chunk(std::string& out, std::string_view type, std::string_view data) {
  bigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  out += body;
  bigEndian(out, crc32(body));
}

// Step 2: deflate with the fixed Huffman codes, its matches only repeats at distance 1
// (a run of one index) and at the length of a row (a row like the one above): what a
// heat map of stretched cells repeats.
class BitWriter {
 public:
  // Extra bits and headers go least significant bit first.
  void bits(std::uint32_t value, int count) {
    for (int k = 0; k < count; ++k) push((value >> k) & 1u);
  }
  // Huffman codes go most significant bit first.
  void code(std::uint32_t value, int count) {
    // The order differs from bits(): code(1, 2) pushes 0 then 1, bits(1, 2) pushes 1 then 0.
    for (int k = count - 1; k >= 0; --k) push((value >> k) & 1u);
  }
  std::string finish() {
    // The unused high bits of the last byte are zero. Call this once, after everything is written,
    // since it moves the text out.
    if (used_ > 0) out_ += static_cast<char>(current_);
    return std::move(out_);
  }

 private:
  void push(std::uint32_t bit) {
    // Bits fill a byte from its lowest position up; used_ is 0 to 7 here.
    current_ |= static_cast<std::uint8_t>(bit << used_);
    if (++used_ == 8) {
      out_ += static_cast<char>(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  std::string out_;
  std::uint8_t current_ = 0;
  int used_ = 0;
};

// Symbol 257 + k stands for the lengths from kLengthBase[k] on, told apart by kLengthExtra[k]
// further bits. Length 258 has a symbol of its own, without extra bits.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kMaxDistance = 32768;

// The fixed code has four ranges: 65 becomes 0x71 in 8 bits, 200 becomes 0x1C8 in 9, 256 becomes
// seven zero bits and 285 becomes 0xC5 in 8.
void literalOrLength(BitWriter& out, int symbol) {
  if (symbol < 144)
    out.code(0x30u + static_cast<std::uint32_t>(symbol), 8);
  else if (symbol < 256)
    out.code(0x190u + static_cast<std::uint32_t>(symbol - 144), 9);
  else if (symbol < 280)
    out.code(static_cast<std::uint32_t>(symbol - 256), 7);
  else
    out.code(0xC0u + static_cast<std::uint32_t>(symbol - 280), 8);
}

// Searches each table from the top for the largest base that fits. Length 20 gives symbol 269 and
// 1 in two extra bits; distance 1201 gives code 20 and 176 in nine. The length must be at least 3
// and the distance at least 1, or the search runs off the table.
void match(BitWriter& out, std::size_t length, std::size_t distance) {
  std::size_t l = kLengthBase.size() - 1;
  while (static_cast<std::size_t>(kLengthBase[l]) > length) --l;
  literalOrLength(out, 257 + static_cast<int>(l));
  out.bits(static_cast<std::uint32_t>(length - static_cast<std::size_t>(kLengthBase[l])), kLengthExtra[l]);
  std::size_t d = kDistanceBase.size() - 1;
  while (static_cast<std::size_t>(kDistanceBase[d]) > distance) --d;
  out.code(static_cast<std::uint32_t>(d), 5);
  out.bits(static_cast<std::uint32_t>(distance - static_cast<std::size_t>(kDistanceBase[d])), kDistanceExtra[d]);
}

std::size_t matchLength(const std::vector<std::uint8_t>& data, std::size_t at, std::size_t distance) {
  // No match may reach back before the data or beyond the window. The first row thus has no row
  // above, and rows longer than the window use runs only.
  if (distance == 0 || distance > at || distance > kMaxDistance) return 0;
  // A match may overlap the bytes it produces: in 7 7 7 7, position 1 matches three bytes at
  // distance 1.
  const std::size_t limit = std::min(kMaxMatch, data.size() - at);
  std::size_t n = 0;
  while (n < limit && data[at + n] == data[at + n - distance]) ++n;
  return n;
}

std::string deflate(const std::vector<std::uint8_t>& data, std::size_t stride) {
  BitWriter out;
  out.bits(1, 1);  // the last block
  out.bits(1, 2);  // fixed Huffman codes
  std::size_t at = 0;
  while (at < data.size()) {
    const std::size_t run = matchLength(data, at, 1);
    // The stride includes the filter byte, so with 4 columns a repeated row is one match of 5
    // bytes.
    const std::size_t row = matchLength(data, at, stride);
    const std::size_t length = std::max(run, row);
    if (length >= kMinMatch) {
      // The distance must belong to the longer match, or a decoder would copy other bytes.
      match(out, length, row >= run ? stride : 1);
      at += length;
    } else {
      literalOrLength(out, data[at]);
      ++at;
    }
  }
  literalOrLength(out, 256);  // end of block
  return out.finish();
}

}  // namespace

std::string indexedPng(const PlotImage& image) {
  if (image.columns <= 0 || image.rows <= 0) return "";
  const std::size_t columns = static_cast<std::size_t>(image.columns);
  const std::size_t rows = static_cast<std::size_t>(image.rows);
  // At least one colour, so that colours - 1 cannot wrap below zero; an empty palette becomes one
  // default colour.
  const std::size_t colours = std::clamp<std::size_t>(image.palette.size(), 1, 256);

  // Step 3: the rows, each after its filter byte (0, none); an index beyond the palette
  // is its last colour.
  std::vector<std::uint8_t> raw;
  raw.reserve(rows * (columns + 1));
  for (std::size_t r = 0; r < rows; ++r) {
    raw.push_back(0);
    for (std::size_t c = 0; c < columns; ++c) {
      const std::size_t k = r * columns + c;
      // Indices missing at the end count as 0.
      const std::uint8_t index = k < image.indices.size() ? image.indices[k] : 0;
      raw.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(index, colours - 1)));
    }
  }

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  bigEndian(header, static_cast<std::uint32_t>(columns));
  bigEndian(header, static_cast<std::uint32_t>(rows));
  header += '\x08';                // 8 bits per index
  header += '\x03';                // indexed colour
  // A literal of zero bytes would append nothing, since it ends at its first zero; the count keeps
  // all three.
  header += std::string(3, '\0');  // deflate, adaptive filters, no interlace
  // The format fixes the order: IHDR first, PLTE before IDAT, IEND last.
  chunk(out, "IHDR", header);
  std::string palette;
  for (std::size_t k = 0; k < colours; ++k) {
    const PlotColour c = k < image.palette.size() ? image.palette[k] : PlotColour{};
    palette += static_cast<char>(c.red);
    palette += static_cast<char>(c.green);
    palette += static_cast<char>(c.blue);
  }
  chunk(out, "PLTE", palette);
  // Read as one big-endian number, the two bytes must be a multiple of 31: 0x7801 is 31 * 991.
  std::string stream = "\x78\x01";  // deflate, a 32 KiB window, no preset dictionary
  stream += deflate(raw, columns + 1);
  // The checksum ends the zlib stream, so it goes in before chunk() takes the length and CRC.
  bigEndian(stream, adler32(raw));
  chunk(out, "IDAT", stream);
  chunk(out, "IEND", "");
  return out;
}

std::string base64(std::string_view bytes) {
  static constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t k = 0; k < bytes.size(); k += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - k);
    std::uint32_t v = 0;
    for (std::size_t j = 0; j < 3; ++j) v = (v << 8) | (j < n ? static_cast<unsigned char>(bytes[k + j]) : 0u);
    // A group of n bytes gives n + 1 digits, then padding: "M" alone becomes "TQ==".
    for (std::size_t j = 0; j < 4; ++j) out += j <= n ? kDigits[(v >> (18 - 6 * j)) & 0x3Fu] : '=';
  }
  return out;
}

}  // namespace tavelo
