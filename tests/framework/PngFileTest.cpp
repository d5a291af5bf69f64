// The PNG bytes the framework writes where its toolkit has no writer (the
// Windows build), read back by another reader (Qt's, over libpng): every
// pixel as it was, for sizes whose rows fill several stored blocks.
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/PngFile.h"

namespace {

struct Size {
  int cx, cy;
};

class PngFile : public ::testing::TestWithParam<Size> {};

TEST_P(PngFile, ReadsBackPixelForPixel) {
  const auto [cx, cy] = GetParam();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy));
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x)
      pixels[static_cast<std::size_t>(y * cx + x)] =
          (static_cast<std::uint32_t>(x * 7 + y) & 0xFF) << 16 | (static_cast<std::uint32_t>(y * 3) & 0xFF) << 8 |
          (static_cast<std::uint32_t>(x ^ y) & 0xFF);
  const std::string png = AfxEncodePng(cx, cy, pixels.data());
  QImage image;
  ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
  ASSERT_EQ(image.width(), cx);
  ASSERT_EQ(image.height(), cy);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x)
      ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, pixels[static_cast<std::size_t>(y * cx + x)]) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngFile,
                         ::testing::Values(Size{1, 1}, Size{3, 2}, Size{640, 320}, Size{1300, 700}, Size{21845, 1}));

TEST(PngFileEmpty, NoPictureNoBytes) { EXPECT_TRUE(AfxEncodePng(0, 5, nullptr).empty()); }

}  // namespace
