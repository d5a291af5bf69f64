/*
 * Packs 32-bit pixels into a complete PNG held in one string. AfxEncodePng gathers all rows in one
 * buffer, wraps that in a zlib stream, and passes header, data and end to Chunk in the order the
 * format demands. Chunk frames each part with its length and a checksum drawn from CrcTable, and
 * Put32 writes the numbers.
 */
#include "framework/PngFile.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // The polynomial is in its bit-reversed form, so bits leave at the low end; entry 1 comes
      // out as 0x77073096.
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// High byte first, as both PNG and the Adler-32 trailer need it.
void Put32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so these two are joined first.
  const std::string body = std::string(type, 4) + data;
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : body) crc = CrcTable()[(crc ^ b) & 0xFF] ^ (crc >> 8);
  out += body;
  Put32(out, crc ^ 0xFFFFFFFFu);
}

}  // namespace

std::string AfxEncodePng(int cx, int cy, const std::uint32_t* pixels) {
  if (cx <= 0 || cy <= 0 || pixels == nullptr) return std::string();
  // The rows as PNG has them: a filter byte (none), then R, G, B.
  std::string raw;
  raw.reserve(static_cast<std::size_t>(cy) * (1 + 3 * static_cast<std::size_t>(cx)));
  for (int y = 0; y < cy; ++y) {
    raw += '\0';
    for (int x = 0; x < cx; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(cx) + static_cast<std::size_t>(x)];
      raw += static_cast<char>((p >> 16) & 0xFF);
      raw += static_cast<char>((p >> 8) & 0xFF);
      raw += static_cast<char>(p & 0xFF);
    }
  }
  // A zlib stream of stored blocks, closed by the Adler-32 of the rows.
  std::string z = "\x78\x01";
  std::size_t at = 0;
  do {
    // A stored block's length has 16 bits. A 200 x 200 picture has 120200 raw bytes, giving blocks
    // of 65535 and 54665, the second marked last.
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    // The length again with its bits inverted, which a reader checks against the first.
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    // Reducing at each byte keeps both sums below 65536, so they fit the two halves of one 32-bit
    // number.
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  Put32(ihdr, static_cast<std::uint32_t>(cx));
  Put32(ihdr, static_cast<std::uint32_t>(cy));
  // The explicit 5 keeps the zero bytes, at which a plain literal would end.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, no interlace
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", std::string());
  return png;
}
