// The framework's insides over Win32: what a window object knows of its
// system window. Only the framework's Win32 sources include this.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "framework/Afx.h"
#include "framework/AfxShared.h"
#include "res/DialogTemplate.h"
#include "framework/win32/Win32Api.h"

// One control of a dialog, in template order.
struct AfxControl {
  const DialogItemTemplate* pTemplate = nullptr;
  afxw::Hwnd hWnd = nullptr;
  CWnd* pBound = nullptr;            // the object DDX_Control attached
  std::unique_ptr<CWnd> pTemporary;  // what GetDlgItem hands out otherwise
};

class CWndPrivate {
 public:
  afxw::Hwnd hWnd = nullptr;
  CWnd* pParent = nullptr;  // for a control: its dialog
  int nID = 0;
  DWORD_STYLE dwStyle = 0;
  const char* pszClass = "";

  // Dialogs.
  const DialogTemplate* pTemplate = nullptr;
  std::vector<AfxControl> controls;
  CMenu sysMenu;
  HICON hIconBig = nullptr;
  HICON hIconSmall = nullptr;
  int nInputHold = 0;
  // The system commands that work while the window holds its input.
  std::vector<UINT> allowedWhileHeld;
  AfxEscapeState esc;
  // A control disabled while it had the keyboard: the window holds the
  // focus itself meanwhile and gives it back when the control is enabled.
  afxw::Hwnd hFocusWhileDisabled = nullptr;
  bool bEnded = false;
  int nResult = -1;
  // Set while the window handles WM_PAINT, for CPaintDC.
  bool bInPaint = false;
};

inline afxw::Hwnd AfxHwnd(const CWnd* pWnd) { return pWnd != nullptr ? pWnd->Impl().hWnd : nullptr; }
// The control of a dialog with id nID (the first in template order).
AfxControl* AfxFindControl(const CWnd* pDlg, int nID);
void AfxAttach(CWnd& wnd, afxw::Hwnd hWnd, CWnd* pParent, const DialogItemTemplate* pItem);
void AfxDetach(CWnd& wnd);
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
