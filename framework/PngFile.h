// A picture as PNG bytes, for the toolkit that has no writer of its own:
// 8-bit RGB, its rows stored as they are (no compression). A graph of a few
// hundred pixels gives a file of a few hundred kilobytes, which any viewer
// reads.
#pragma once

#include <cstdint>
#include <string>

// pixels: cy rows of cx pixels, top row first, each 0x00RRGGBB.
std::string AfxEncodePng(int cx, int cy, const std::uint32_t* pixels);
