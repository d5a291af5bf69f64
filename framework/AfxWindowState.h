// What a window object keeps of its window whichever toolkit shows it: its
// dialog, its number, its controls and the objects that stand for them. Each
// half gives AfxWindowPart, the part that holds the toolkit's own window
// (a widget, a system window) and says with HasWindow() whether there is
// one, and defines AfxControl and CWndPrivate over the templates below
// (AfxQt.h, AfxWin32.h). The neutral code only carries that part from a
// control to its object, never looks into it.
#pragma once

#include <memory>
#include <vector>

#include "framework/AfxShared.h"

struct AfxControl;

// One control of a dialog, in template order.
template <class Part>
struct AfxControlOf : Part {
  const DialogItemTemplate* pTemplate = nullptr;
  CWnd* pBound = nullptr;            // the object DDX_Control attached
  std::unique_ptr<CWnd> pTemporary;  // what GetDlgItem hands out otherwise
};

template <class Part>
class AfxWindowState : public Part {
 public:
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
  bool bEnded = false;
  int nResult = -1;
  // Set while the window handles WM_PAINT, for CPaintDC.
  bool bInPaint = false;

  // The object stands for the window of w from now on (none: Part{}).
  void TakeWindow(const Part& w) { static_cast<Part&>(*this) = w; }
};

// The control of a dialog with id nID (the first in template order) that
// has its window.
AfxControl* AfxFindControl(const CWnd* pDlg, int nID);
// The object stands for control c of pParent from now on; with Detach, for
// no window.
void AfxAttach(CWnd& wnd, const AfxControl& c, CWnd* pParent);
void AfxDetach(CWnd& wnd);
