// Where the reply-time graph draws and in which colours, free of any
// toolkit's or framework's types, so that the tests of both systems can
// read a grab against it.
#pragma once

#include <cstdint>

namespace graph {

inline constexpr char kCaption[] = "响应时间图 - Tessaly";
inline constexpr int kWidth = 640;
inline constexpr int kHeight = 320;
inline constexpr int kPlotLeft = 60;
inline constexpr int kPlotTop = 36;
inline constexpr int kPlotRight = 620;   // exclusive
inline constexpr int kPlotBottom = 280;  // the time axis: 0 ms
// Colours as 0x00BBGGRR.
inline constexpr std::uint32_t kReplyColour = 0xC04000;  // RGB(0, 64, 192)
inline constexpr std::uint32_t kLostColour = 0x0000E0;   // RGB(224, 0, 0)
inline constexpr std::uint32_t kMinColour = 0x009600;    // RGB(0, 150, 0)
inline constexpr std::uint32_t kAvgColour = 0x0096E6;    // RGB(230, 150, 0)
inline constexpr std::uint32_t kMaxColour = 0x960096;    // RGB(150, 0, 150)
inline constexpr std::uint32_t kGridColour = 0xE1E1E1;   // RGB(225, 225, 225)
// A lost request's mark spans this many rows from the top edge down.
inline constexpr int kLostMarkRows = 5;

}  // namespace graph
