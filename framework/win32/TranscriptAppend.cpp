// Text put at the end of a transcript that is on the screen, drawn as a
// frame of its own: what was drawn moves up by what the control scrolled,
// and only the lines from the inserted text down and the vertical scroll
// bar are drawn again. Left to itself, the control draws its scroll bar at
// each of its steps (its range, then its position: 7-10 ms each under Wine
// on a busy machine), twice for every insertion.
#include "framework/win32/Win32Api.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <cstdlib>

namespace afxw {

namespace {

POINT ScrollPos(HWND h) {
  POINT p{0, 0};
  SendMessageW(h, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&p));
  return p;
}

// The vertical scroll bar drawn again, and nothing else of the frame: the
// system draws a bar when its position changes, so it goes one step aside
// unseen and comes back. Drawing the frame would draw the horizontal bar
// too, which lines added at the end leave as it was.
void DrawVerticalBar(HWND h) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_POS | SIF_RANGE | SIF_PAGE;
  if (GetScrollInfo(h, SB_VERT, &si) == FALSE) return;
  const int last = si.nMax - std::max<int>(static_cast<int>(si.nPage), 1) + 1;
  const int aside = si.nPos > si.nMin ? si.nPos - 1 : si.nPos + 1;
  if (aside > last) return;  // a bar with nowhere to move shows no thumb to bring up to date
  SetScrollPos(h, SB_VERT, aside, FALSE);
  SetScrollPos(h, SB_VERT, si.nPos, TRUE);
}

}  // namespace

void RichAppend(Hwnd hh, std::string_view text) {
  HWND h = static_cast<HWND>(hh);
  RichSetSel(hh, -1, -1);
  if (text.empty() || IsWindowVisible(h) == FALSE) {
    RichReplaceSel(hh, text, false);
    return;
  }
  // Holding the drawing off drops what is out of date: it is drawn first.
  UpdateWindow(h);
  long start = 0, end = 0;
  RichGetSel(hh, start, end);
  RECT clientBefore{};
  GetClientRect(h, &clientBefore);
  const POINT before = ScrollPos(h);
  SendMessageW(h, WM_SETREDRAW, FALSE, 0);
  RichReplaceSel(hh, text, false);
  SendMessageW(h, WM_SETREDRAW, TRUE, 0);
  // Turning the drawing on again leaves the whole frame to be drawn; only
  // its vertical bar has changed, and it is drawn below.
  RedrawWindow(h, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME | RDW_NOCHILDREN);
  const POINT after = ScrollPos(h);
  RECT client{};
  GetClientRect(h, &client);
  const int dy = static_cast<int>(before.y - after.y);
  // A scroll bar that came or went changed the frame and the width the
  // lines wrap in: all of it is drawn again.
  if (EqualRect(&client, &clientBefore) == FALSE || after.x != before.x) {
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    return;
  }
  if (std::abs(dy) >= client.bottom) {
    // Nothing that was in view stays in it.
    InvalidateRect(h, nullptr, TRUE);
  } else {
    if (dy != 0) ScrollWindowEx(h, 0, dy, &client, &client, nullptr, nullptr, SW_INVALIDATE);
    // The inserted text's first line, where it joined what stood before
    // it, and everything below it.
    POINTL at{0, 0};
    SendMessageW(h, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), start);
    RECT fresh{client.left, std::max<LONG>(client.top, at.y), client.right, client.bottom};
    if (fresh.top < fresh.bottom) InvalidateRect(h, &fresh, TRUE);
  }
  DrawVerticalBar(h);
}

}  // namespace afxw
