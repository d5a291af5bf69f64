// A small drawing surface that a window's picture is written against once:
// filled rectangles, lines, text and colours, in pixels of the window's
// client area, never smoothed, so that a picture is the same on every
// toolkit to the pixel. Free of the toolkits and of the framework's types.
#pragma once

#include <cstdint>

// A colour as the desktop writes one: 0x00BBGGRR (RGB() gives it).
using DrawColour = std::uint32_t;

class CDrawContext {
 public:
  enum Align { Left, Centre, Right };

  virtual ~CDrawContext() = default;

  // Fills the pixels from (left, top) up to, not including, (right, bottom).
  virtual void FillRect(int left, int top, int right, int bottom, DrawColour colour) = 0;
  // A line one pixel wide, both ends included.
  virtual void Line(int x0, int y0, int x1, int y1, DrawColour colour) = 0;
  // UTF-8 text whose top edge is at y, placed at x as align says; in the
  // window's own font.
  virtual void Text(int x, int y, const char* pszText, DrawColour colour, Align align = Left) = 0;
  virtual int TextWidth(const char* pszText) = 0;
  virtual int TextHeight() = 0;
  // The ground and the text of a window's content in the desktop's
  // colours, as the user's theme gives them (white and black by default),
  // for a picture that is to sit in the theme as the window's own text does.
  virtual DrawColour Paper() { return 0xFFFFFF; }
  virtual DrawColour Ink() { return 0x000000; }
  // Whether any of the rectangle is painted now. A painting may cover only
  // the parts of the picture that changed, the rest staying as it was
  // painted: what falls outside may be left undrawn.
  virtual bool Covers(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) { return true; }
};
