// The system's side of a view window and of a dialog's key commands, behind
// plain declarations as Win32Api.h keeps the rest (<windows.h> and the
// framework's types cannot meet in one file).
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/win32/Win32Api.h"

namespace afxw {

struct ViewEvents {
  void* ctx;
  // Paints the picture of cx x cy pixels on dc, in the view's font.
  void (*paint)(void* ctx, Hdc dc, int cx, int cy);
  // The user asked the view to close (Esc, the close box, Alt+F4).
  void (*close)(void* ctx);
};

// A top-level window owned by owner: the picture of cx x cy pixels, and a
// static text line under it in the dialogs' font. Hidden until ShowView.
Hwnd CreateView(Hwnd owner, std::string_view caption, int cx, int cy, const ViewEvents* events);
void DestroyView(Hwnd view);
// Whether the view still exists: the system destroys it with its owner.
bool ViewAlive(Hwnd view);
// Shows and activates the view; the first time, beside its owner.
void ShowView(Hwnd view, bool bPlaceBesideOwner);
// Hides the view and gives its owner the keyboard back.
void HideView(Hwnd view, Hwnd owner);
void SetViewCaption(Hwnd view, std::string_view caption);
void SetViewSummary(Hwnd view, std::string_view text);
// Paints the picture again, at most once a frame.
void InvalidateView(Hwnd view);

// Drawing on the picture's device context.
void GdiFill(Hdc dc, int l, int t, int r, int b, std::uint32_t colour);
void GdiLine(Hdc dc, int x0, int y0, int x1, int y1, std::uint32_t colour);
// align: 0 left, 1 centre, 2 right of x; y is the text's top.
void GdiText(Hdc dc, int x, int y, std::string_view text, std::uint32_t colour, int align);
int GdiTextWidth(Hdc dc, std::string_view text);
int GdiTextHeight(Hdc dc);

// A key of dialog hDlg that posts it WM_SYSCOMMAND nSysCommand: vk a
// virtual key, with Ctrl when bCtrl; only while accepts(ctx) says so.
void AddKeyCommand(Hwnd hDlg, unsigned vk, bool bCtrl, unsigned nSysCommand, bool (*accepts)(void* ctx), void* ctx);
void RemoveKeyCommands(Hwnd hDlg);

}  // namespace afxw
