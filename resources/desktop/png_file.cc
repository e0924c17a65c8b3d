/*
 * Builds a PNG in memory as a signature followed by three chunks. The pixels are first expanded
 * into raw rows, each led by a filter byte, then wrapped as a zlib stream, and that stream becomes
 * the data of the IDAT chunk. Two checksums are involved: CRC-32 closes each chunk, while Adler-32
 * covers the raw rows inside the zlib stream.
 */
#include "resources/desktop/png_file.h"

#include <algorithm>
#include <array>

namespace tavelo::resources {
namespace {

// Largest length of a stored deflate block.
constexpr std::size_t kStoredBlock = 65535;

// Most significant byte first, the order of PNG integers and of the Adler-32 that ends a zlib
// stream.
void put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFFu);
}

// Length, type, data and the CRC of type and data.
void putChunk(std::string& out, std::string_view type, std::string_view data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers type and data but not the length, so the two are joined before it is taken.
  const std::string typed = std::string(type) + std::string(data);
  out += typed;
  put32(out, crc32(typed));
}

// A zlib stream (RFC 1950) of stored deflate blocks (RFC 1951, BTYPE 00).
std::string zlibStored(std::string_view data) {
  std::string out;
  out += static_cast<char>(0x78);  // deflate, 32 KiB window
  out += static_cast<char>(0x01);  // no preset dictionary; 0x7801 is a multiple of 31
  std::size_t at = 0;
  // The body runs at least once, so empty data still yields the final block a deflate stream must
  // have.
  do {
    const std::size_t length = std::min(kStoredBlock, data.size() - at);
    // 70000 bytes become a block of 65535 and a last one of 4465; only the last carries the final
    // bit.
    const bool last = at + length == data.size();
    out += static_cast<char>(last ? 1 : 0);
    const auto len = static_cast<std::uint16_t>(length);
    const auto nlen = static_cast<std::uint16_t>(~len);
    // Block lengths go low byte first, unlike put32: 4465 is 0x1171, written 71 11, and its
    // complement 0xEE8E is written 8E EE.
    out += static_cast<char>(len & 0xFFu);
    out += static_cast<char>(len >> 8);
    out += static_cast<char>(nlen & 0xFFu);
    out += static_cast<char>(nlen >> 8);
    out.append(data.substr(at, length));
    at += length;
  } while (at < data.size());
  put32(out, adler32(data));
  return out;
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
  // Built on the first call and shared by later ones; entry n is the CRC step for one byte, with
  // bits taken lowest first.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = table[(c ^ static_cast<unsigned char>(b)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(std::string_view bytes) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = 1, b = 0;
  for (const char byte : bytes) {
    // Reducing after each byte keeps both sums below 65521, so neither overflows and each fits its
    // 16-bit half of the result.
    a = (a + static_cast<unsigned char>(byte)) % kModulus;
    b = (b + a) % kModulus;
  }
  return (b << 16) | a;
}

std::string pngFile(const IconImage& image, int scale) {
  const auto width = static_cast<std::uint32_t>(image.width * scale);
  const auto height = static_cast<std::uint32_t>(image.height * scale);

  // Every row starts with filter type 0 (none).
  std::string raw;
  raw.reserve(height * (1 + 4 * width));
  for (std::uint32_t y = 0; y < height; ++y) {
    raw += '\0';
    for (std::uint32_t x = 0; x < width; ++x) {
      // Integer division repeats pixels in both directions: at scale 4, output columns 0 to 3 read
      // image column 0.
      const std::uint32_t rgba = image.at(static_cast<int>(x) / scale, static_cast<int>(y) / scale);
      // Big-endian output of 0xRRGGBBAA gives the bytes in the order R, G, B, A that colour type 6
      // expects.
      put32(raw, rgba);
    }
  }

  std::string header;
  put32(header, width);
  put32(header, height);
  header += static_cast<char>(8);  // bits per channel
  header += static_cast<char>(6);  // colour type: RGBA
  header += std::string(3, '\0');  // deflate, adaptive filters, no interlace

  std::string out = "\x89PNG\r\n\x1a\n";
  putChunk(out, "IHDR", header);
  putChunk(out, "IDAT", zlibStored(raw));
  putChunk(out, "IEND", {});
  return out;
}

}  // namespace tavelo::resources
