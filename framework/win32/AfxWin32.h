// The framework's insides over Win32: what a window object knows of its
// system window. Only the framework's Win32 sources include this.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "framework/Afx.h"
#include "framework/AfxWindowState.h"
#include "framework/MenuItems.h"
#include "res/DialogTemplate.h"
#include "framework/win32/Win32Api.h"

// The toolkit's part of a window object or control: its system window.
struct AfxWindowPart {
  afxw::Hwnd hWnd = nullptr;
  bool HasWindow() const { return hWnd != nullptr; }
};

struct AfxControl : AfxControlOf<AfxWindowPart> {};

class CWndPrivate : public AfxWindowState<AfxWindowPart> {
 public:
  // A control disabled while it had the keyboard: the window holds the
  // focus itself meanwhile and gives it back when the control is enabled.
  afxw::Hwnd hFocusWhileDisabled = nullptr;
};

// A menu: one of the system's (a window's system menu), or else a list the
// framework keeps and shows itself (a view's context menu).
class CMenuPrivate {
 public:
  afxw::Hmenu hMenu = nullptr;
  AfxMenuItems items;
};

inline afxw::Hwnd AfxHwnd(const CWnd* pWnd) { return pWnd != nullptr ? pWnd->Impl().hWnd : nullptr; }
// Text appended to a transcript while its window holds off input (a run)
// waits, and goes into the control in one insertion (PendingText.cpp).
void AfxQueueText(afxw::Hwnd h, std::string_view text);
bool AfxHasQueuedText(afxw::Hwnd h);
// Puts h's waiting text in now: before anything reads or changes it.
void AfxFlushText(afxw::Hwnd h);
// Whether it is time for the waiting text to go in: a frame since the last
// time, and nine times as long as that took.
bool AfxTextDue();
// The next insertion of waiting text waits a while longer (a run about to
// end: its last lines go in with what waits).
void AfxDeferText();
// Puts every control's waiting text in, then paints hTop (null: no paint).
void AfxFlushAllText(afxw::Hwnd hTop);
// A control that is gone.
void AfxForgetText(afxw::Hwnd h);
// Icon nID at the system's icon size: the program file's, or else drawn from
// res's picture of it; kept for the life of the program. Null when neither.
HICON AfxLoadIcon(int nID);
