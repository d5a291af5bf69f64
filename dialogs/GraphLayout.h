// Where the reply-time graph draws and in which colours, free of any
// toolkit's or framework's types, so that the tests of both systems can
// tell its colours in a grab.
#pragma once

#include <cstdint>

namespace graph {

inline constexpr char kCaption[] = "响应时间图 - Tessaly";
// The picture's size when the window opens, and the least the user may
// size it to.
inline constexpr int kWidth = 640;
inline constexpr int kHeight = 320;
inline constexpr int kMinWidth = 360;
inline constexpr int kMinHeight = 200;
// The plot inside a picture of any size: these margins hold the scales,
// their labels and the legend.
inline constexpr int kMarginLeft = 60;
inline constexpr int kMarginTop = 36;
inline constexpr int kMarginRight = 20;
inline constexpr int kMarginBottom = 40;

struct Plot {
  int left, top;
  int right;   // exclusive
  int bottom;  // the time axis: 0 ms
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};
constexpr Plot PlotFor(int cx, int cy) { return {kMarginLeft, kMarginTop, cx - kMarginRight, cy - kMarginBottom}; }

// Colours as 0x00BBGGRR.
inline constexpr std::uint32_t kReplyColour = 0xC04000;   // RGB(0, 64, 192): a reply, a column's median
inline constexpr std::uint32_t kSpreadColour = 0xF5D7B9;  // RGB(185, 215, 245): a column's least to greatest
inline constexpr std::uint32_t kLostColour = 0x0000E0;    // RGB(224, 0, 0)
inline constexpr std::uint32_t kMinColour = 0x009600;     // RGB(0, 150, 0)
inline constexpr std::uint32_t kAvgColour = 0x0096E6;     // RGB(230, 150, 0)
inline constexpr std::uint32_t kMaxColour = 0x960096;     // RGB(150, 0, 150)
inline constexpr std::uint32_t kGridColour = 0xE1E1E1;    // RGB(225, 225, 225)
inline constexpr std::uint32_t kCursorColour = 0x505050;  // RGB(80, 80, 80): the request the keys are at
inline constexpr std::uint32_t kBackground = 0xFFFFFF;
// The colours of a picture on the theme's ground (paper) with its text
// (ink): the plain ones above on a light ground; on a dark one, lighter
// ones that stand out from it as much. The grid, the muted text and the
// keys' line lie between ground and text.
struct Colours {
  std::uint32_t background, ink, muted, grid, cursor;
  std::uint32_t reply, spread, lost, min, avg, max;
};
constexpr std::uint32_t Blend(std::uint32_t from, std::uint32_t to, int nOf255) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((from >> shift) & 0xFF);
    const int b = static_cast<int>((to >> shift) & 0xFF);
    out |= static_cast<std::uint32_t>(a + ((b - a) * nOf255 + (b >= a ? 127 : -127)) / 255) << shift;
  }
  return out;
}
// Brightness out of 255 x 1000, as the eye weighs red, green and blue.
constexpr int Brightness(std::uint32_t c) {
  return 299 * static_cast<int>(c & 0xFF) + 587 * static_cast<int>((c >> 8) & 0xFF) +
         114 * static_cast<int>((c >> 16) & 0xFF);
}
constexpr Colours ColoursOn(std::uint32_t paper, std::uint32_t ink) {
  Colours c{paper, ink, Blend(paper, ink, 159), Blend(paper, ink, 30), Blend(paper, ink, 175),
            kReplyColour, kSpreadColour, kLostColour, kMinColour, kAvgColour, kMaxColour};
  if (Brightness(paper) < Brightness(ink)) {
    c.reply = 0xFFA064;                   // RGB(100, 160, 255)
    c.spread = Blend(paper, c.reply, 70);  // faint over the ground, as on a light one
    c.lost = 0x5A5AFF;                    // RGB(255, 90, 90)
    c.min = 0x5AC85A;                     // RGB(90, 200, 90)
    c.avg = 0x28AAF0;                     // RGB(240, 170, 40)
    c.max = 0xDC78DC;                     // RGB(220, 120, 220)
  }
  return c;
}

// A lost request's mark spans this many rows from the top edge down; in a
// column of several requests, its share of them that were lost.
inline constexpr int kLostMarkRows = 10;

}  // namespace graph
