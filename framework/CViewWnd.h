// A window that shows a picture and a line of text under it: modeless, owned
// by another window, which it never holds up. Its picture is painted by
// OnDraw on a CDrawContext; the line is real text that a screen reader reads
// after the window's name. Esc and the close box close it, and the owner
// gets back the keyboard focus it had.
#pragma once

#include "framework/AfxTypes.h"
#include "framework/DrawContext.h"

class CWnd;
class CViewWndPrivate;

class CViewWnd {
 public:
  CViewWnd();
  virtual ~CViewWnd();
  CViewWnd(const CViewWnd&) = delete;
  CViewWnd& operator=(const CViewWnd&) = delete;

  // Opens the window over pOwner with a picture of cx x cy pixels and the
  // text line under it, and gives it the keyboard; an open one only comes
  // to the front. FALSE when it could not be made.
  BOOL Open(CWnd* pOwner, LPCTSTR lpszCaption, int cx, int cy);
  void Close();
  BOOL IsOpen() const;
  // The picture is painted again with the screen's next frame; any number
  // of calls before it cost one painting.
  void Invalidate();
  void SetSummary(LPCTSTR lpszText);

  CViewWndPrivate& Impl() const { return *m_pImpl; }

 protected:
  // Paints the picture, cx x cy pixels.
  virtual void OnDraw(CDrawContext& dc, int cx, int cy) = 0;
  friend class CViewWndPrivate;

 private:
  CViewWndPrivate* m_pImpl;
};

// A key of a dialog that stands for one of its system menu's items: pressed
// while the dialog has the keyboard and takes input, the dialog gets
// WM_SYSCOMMAND with nSysCommand, as when the item is chosen. nKey is an
// upper-case letter; with bCtrl, with the Ctrl key.
void AfxAddKeyCommand(CWnd* pWnd, UINT nKey, BOOL bCtrl, UINT nSysCommand);
