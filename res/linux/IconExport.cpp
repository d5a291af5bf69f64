// Writes the application icon's images as PNG files for the desktop's icon
// theme, from the same data that the window shows:
//   tessaly-icon-export SIZE OUT.png
// A size that the icon has no image of is drawn from the largest image whose
// size divides it, each of its pixels a square of SIZE / its size pixels, so
// that launchers and software centres get the same picture, sharp, at 48, 64,
// 128 and 256 pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "res/DialogTemplate.h"
#include "res/resource.h"

namespace {

std::uint32_t Crc32(const unsigned char* p, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBe32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Chunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data) {
  PutBe32(png, static_cast<std::uint32_t>(data.size()));
  std::vector<unsigned char> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  PutBe32(png, Crc32(body.data(), body.size()));
}

// A zlib stream of stored (uncompressed) blocks: the images are tiny, and
// this keeps the tool free of any library.
std::vector<unsigned char> ZlibStored(const std::vector<unsigned char>& raw) {
  std::vector<unsigned char> z = {0x78, 0x01};
  std::size_t pos = 0;
  do {
    const std::size_t len = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + len == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<unsigned char>(len & 0xFF));
    z.push_back(static_cast<unsigned char>(len >> 8));
    z.push_back(static_cast<unsigned char>(~len & 0xFF));
    z.push_back(static_cast<unsigned char>((~len >> 8) & 0xFF));
    z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + len));
    pos += len;
  } while (pos < raw.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(z, (b << 16) | a);
  return z;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SIZE OUT.png\n", argv[0]);
    return 2;
  }
  const int size = std::atoi(argv[1]);
  const IconResource* icon = FindIconResource(IDR_MAINFRAME);
  const IconImage* image = nullptr;
  for (int i = 0; size > 0 && size <= 1024 && icon != nullptr && i < icon->nImages; ++i) {
    const IconImage& candidate = icon->pImages[i];
    if (size % candidate.nSize == 0 && (image == nullptr || candidate.nSize > image->nSize))
      image = &candidate;
  }
  if (image == nullptr) {
    std::fprintf(stderr, "%s: the icon has no image to draw %s x %s from\n", argv[0], argv[1], argv[1]);
    return 1;
  }
  const int scale = size / image->nSize;

  // An indexed image: the icon's palette and, after it, one transparent
  // entry; a byte per pixel keeps the large sizes small without a deflater.
  const std::size_t colours = std::strlen(icon->pszPaletteKeys);
  if (colours > 255) {
    std::fprintf(stderr, "%s: the icon has more than 255 colours\n", argv[0]);
    return 1;
  }
  const auto transparent = static_cast<unsigned char>(colours);
  std::vector<unsigned char> palette, alpha;
  for (std::size_t i = 0; i < colours; ++i) {
    palette.push_back(static_cast<unsigned char>(icon->pPalette[i] >> 16));
    palette.push_back(static_cast<unsigned char>(icon->pPalette[i] >> 8));
    palette.push_back(static_cast<unsigned char>(icon->pPalette[i]));
    alpha.push_back(0xFF);
  }
  palette.insert(palette.end(), {0, 0, 0});
  alpha.push_back(0x00);

  std::vector<unsigned char> raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < size; ++x) {
      const char key = image->ppRows[y / scale][x / scale];
      const char* found = key == '.' ? nullptr : std::strchr(icon->pszPaletteKeys, key);
      raw.push_back(found != nullptr ? static_cast<unsigned char>(found - icon->pszPaletteKeys) : transparent);
    }
  }

  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutBe32(header, static_cast<std::uint32_t>(size));
  PutBe32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit palette indices
  Chunk(png, "IHDR", header);
  Chunk(png, "PLTE", palette);
  Chunk(png, "tRNS", alpha);
  Chunk(png, "IDAT", ZlibStored(raw));
  Chunk(png, "IEND", {});

  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(png.data(), 1, png.size(), out) != png.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
