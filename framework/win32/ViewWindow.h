// The system's side of a view window and of a dialog's key commands, behind
// plain declarations as Win32Api.h keeps the rest (<windows.h> and the
// framework's types cannot meet in one file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/win32/Win32Api.h"

namespace afxw {

// Pixels from (left, top) up to, not including, (right, bottom).
struct PaintRect {
  int left, top, right, bottom;
};

struct ViewEvents {
  void* ctx;
  // Paints the picture of cx x cy pixels on dc, in the view's font. Only
  // what the rectangles of covered cover reaches the screen (null: all of
  // it); the rest may be left undrawn.
  void (*paint)(void* ctx, Hdc dc, int cx, int cy, const std::vector<PaintRect>* covered);
  // The user asked the view to close (Esc, the close box, Alt+F4).
  void (*close)(void* ctx);
  // The pointer over (x, y) of the picture; x < 0 once it has left.
  void (*pointer)(void* ctx, int x, int y);
  // A key on the picture (a virtual key), with Ctrl; true when taken.
  bool (*key)(void* ctx, unsigned vk, bool bCtrl);
  // The context menu's items, and the one chosen; whether a menu may open
  // now (a menu has a loop of its own, which would hold up a run).
  struct MenuItem {
    unsigned nFlags;
    unsigned nID;
    std::string text;
  };
  std::vector<MenuItem> (*menu)(void* ctx);
  void (*command)(void* ctx, unsigned nID);
  bool (*menuAllowed)(void* ctx);
};

// A top-level window owned by owner that the user may size: the picture,
// cx x cy pixels at first, over a line for the point in view and two lines
// of summary, in the dialogs' font. Hidden until ShowView.
Hwnd CreateView(Hwnd owner, std::string_view caption, int cx, int cy, const ViewEvents* events);
void DestroyView(Hwnd view);
// Whether the view still exists: the system destroys it with its owner.
bool ViewAlive(Hwnd view);
// Shows and activates the view; the first time, beside its owner, keeping
// off the owner's control keepClear (or null) where it cannot.
void ShowView(Hwnd view, bool bPlaceBesideOwner, Hwnd keepClear = nullptr);
// Hides the view and gives its owner the keyboard back.
void HideView(Hwnd view, Hwnd owner);
void SetViewCaption(Hwnd view, std::string_view caption);
void SetViewSummary(Hwnd view, std::string_view text);
// The line between the picture and the summary.
void SetViewPoint(Hwnd view, std::string_view text);
// The picture's name as a screen reader hears it (the picture window's text).
void SetPictureName(Hwnd view, std::string_view name);
void SetViewMinimum(Hwnd view, int cx, int cy);
// The picture's own window, which has the keyboard.
Hwnd ViewPicture(Hwnd view);
// Paints the picture again, at most once a frame.
void InvalidateView(Hwnd view);
// Paints only that part of it again, as InvalidateView does.
void InvalidateViewPart(Hwnd view, const PaintRect& part);
// Whether a paint of the picture is still to come: asked for, maybe put
// off to the next frame.
bool ViewPaintDue(Hwnd view);
// Above the owner, without taking the keyboard.
void RaiseView(Hwnd view);
// The picture as it shows now: cy rows of cx pixels, 0x00RRGGBB.
bool RenderView(Hwnd view, std::vector<std::uint32_t>& pixels, int& cx, int& cy);

// Asks where to save, in the system's dialog owned by owner.
bool PromptSave(Hwnd owner, std::string_view proposed, std::string_view filter, std::string_view ext, std::string& path);
// Writes bytes to a file (UTF-8 path); false with the system's reason.
bool WriteWholeFile(std::string_view path, const std::string& data, std::string& error);
bool CopyToClipboard(Hwnd owner, std::string_view text);

// Where a view's frame of cx x cy goes (the framework's rule, given in
// plain numbers: left, top, right, bottom): defined on the framework's side.
void PlaceBeside(const long owner[4], long cx, long cy, const long area[4], const long keep[4], long& x, long& y);

// Drawing on the picture's device context.
void GdiFill(Hdc dc, int l, int t, int r, int b, std::uint32_t colour);
void GdiLine(Hdc dc, int x0, int y0, int x1, int y1, std::uint32_t colour);
// align: 0 left, 1 centre, 2 right of x; y is the text's top.
void GdiText(Hdc dc, int x, int y, std::string_view text, std::uint32_t colour, int align);
int GdiTextWidth(Hdc dc, std::string_view text);
int GdiTextHeight(Hdc dc);
// The system's colour of a window's ground, or of its text.
std::uint32_t ThemeColour(bool bText);

// A key of dialog hDlg that posts it WM_SYSCOMMAND nSysCommand: vk a
// virtual key, with Ctrl when bCtrl; only while accepts(ctx, nSysCommand)
// says so.
void AddKeyCommand(Hwnd hDlg, unsigned vk, bool bCtrl, unsigned nSysCommand, bool (*accepts)(void* ctx, unsigned),
                   void* ctx);
void RemoveKeyCommands(Hwnd hDlg);

}  // namespace afxw
