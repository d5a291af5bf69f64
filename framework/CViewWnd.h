// A window that shows a picture and lines of text under it: modeless, owned
// by another window, which it never holds up; the user may size it, and the
// picture is painted again at its new size. Its picture is painted by OnDraw
// on a CDrawContext; the lines are real text that a screen reader reads
// after the window's name. The picture takes the keyboard and the pointer,
// and has a context menu. Esc and the close box close the window, and the
// owner gets back the keyboard focus it had.
#pragma once

#include <string>

#include "framework/AfxTypes.h"
#include "framework/CMenu.h"
#include "framework/CString.h"
#include "framework/DrawContext.h"

class CWnd;
class CViewWndPrivate;

class CViewWnd {
 public:
  CViewWnd();
  virtual ~CViewWnd();
  CViewWnd(const CViewWnd&) = delete;
  CViewWnd& operator=(const CViewWnd&) = delete;

  // Opens the window with a picture of cx x cy pixels and the text lines
  // under it, and gives it the keyboard; an open one only comes to the
  // front. The first time it stands beside pOwner where the screen has room
  // (right, else left, else below), else over the part of the owner that
  // covers least of pKeepClear (one of the owner's controls, or null),
  // never partly off the screen. FALSE when it could not be made.
  BOOL Open(CWnd* pOwner, LPCTSTR lpszCaption, int cx, int cy, const CWnd* pKeepClear = nullptr);
  void Close();
  BOOL IsOpen() const;
  // The least size of the picture the user may size the window to.
  void SetMinimumSize(int cx, int cy);
  // An open window goes above its owner, without taking the keyboard.
  void BringToTop();
  // The picture is painted again with the screen's next frame; any number
  // of calls before it cost one painting.
  void Invalidate();
  // Only the pixels from (left, top) up to, not including, (right, bottom)
  // are painted again, with the next frame, as Invalidate does; OnDraw is
  // told by its context's Covers what the painting covers.
  void InvalidateRect(int left, int top, int right, int bottom);
  void SetSummary(LPCTSTR lpszText);
  // The line between the picture and the summary, telling of the point the
  // user is at; what a screen reader hears of the picture, after its name.
  void SetPointText(LPCTSTR lpszText);
  // The picture's name for a screen reader.
  void SetPictureName(LPCTSTR lpszName);
  // The picture's context menu (a right click, Shift+F10, the Menu key);
  // a chosen item comes to OnViewCommand with its id.
  CMenu& ContextMenu() { return m_menu; }

  // Asks the user where to save, in a dialog owned by this window; the
  // proposed name in the user's documents folder (or home) at first.
  // lpszFilter names the kind ("PNG 图片"), lpszExt its extension ("png"),
  // added when the name has none. The path the user accepts comes to
  // OnSavePath with nID, maybe after this returns; nothing comes when the
  // user gives up. While one is open, asking again brings it to the front.
  void PromptSaveFile(LPCTSTR lpszProposed, LPCTSTR lpszFilter, LPCTSTR lpszExt, UINT nID);
  // TRUE where the dialog above leaves the thread's work going on while it
  // is open, so that a run under way is not held up by it; FALSE where it
  // holds the thread until the user answers.
  static BOOL PromptKeepsRunning();
  // The picture as it shows now, as a PNG file; FALSE with the system's
  // reason in strError.
  BOOL SavePicture(LPCTSTR lpszPath, CString& strError);
  // A message box owned by this window, captioned with the program's name.
  // Where the prompt keeps running, so does the box: it returns at once,
  // and boxes asked for while one shows come after it, one at a time.
  int MessageBox(LPCTSTR lpszText, UINT nType = MB_OK);

  CViewWndPrivate& Impl() const { return *m_pImpl; }

 protected:
  // Paints the picture, cx x cy pixels.
  virtual void OnDraw(CDrawContext& dc, int cx, int cy) = 0;
  // The pointer is over (x, y) of the picture; x < 0 once it has left.
  virtual void OnPointer(int /*x*/, int /*y*/) {}
  // A key pressed on the picture: a VK_ code or an upper-case letter, with
  // Ctrl or not. TRUE when the view took it.
  virtual BOOL OnViewKey(UINT /*nKey*/, BOOL /*bCtrl*/) { return FALSE; }
  virtual void OnViewCommand(UINT /*nID*/) {}
  // The path the user accepted in the save dialog asked for with nID.
  virtual void OnSavePath(UINT /*nID*/, LPCTSTR /*lpszPath*/) {}
  friend class CViewWndPrivate;

 private:
  CViewWndPrivate* m_pImpl;
  CMenu m_menu;
};

// A key of a dialog that stands for one of its system menu's items: pressed
// while the dialog has the keyboard and takes input, the dialog gets
// WM_SYSCOMMAND with nSysCommand, as when the item is chosen. nKey is an
// upper-case letter; with bCtrl, with the Ctrl key.
void AfxAddKeyCommand(CWnd* pWnd, UINT nKey, BOOL bCtrl, UINT nSysCommand);
// A system command of the dialog that works while it holds its input (a
// run): its key command, and its entry of the system menu where the
// framework shows that menu itself. The other entries are greyed then.
void AfxAllowWhileHeld(CWnd* pWnd, UINT nSysCommand);

// Writes data to the file at lpszPath (UTF-8), replacing it; FALSE with
// the system's reason in strError.
BOOL AfxWriteFile(LPCTSTR lpszPath, const std::string& data, CString& strError);
// Puts UTF-8 text on the clipboard.
BOOL AfxCopyText(LPCTSTR lpszText);
