// The control classes: thin views of one control of a dialog, attached by
// DDX_Control or handed out by GetDlgItem.
#pragma once

#include "framework/CWnd.h"

class CButton : public CWnd {
 public:
  int GetCheck() const;
  void SetCheck(int nCheck);
};

class CStatic : public CWnd {
 public:
  HICON SetIcon(HICON hIcon);
};

class CEdit : public CWnd {
 public:
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
};

class CComboBox : public CWnd {
 public:
  int GetCount() const;
  int GetCurSel() const;
  int AddString(LPCTSTR lpszString);
  int GetLBText(int nIndex, CString& rString) const;
};

class CRichEditCtrl : public CWnd {
 public:
  // Character positions; (-1, -1) puts the caret at the end, (0, -1)
  // selects everything.
  void SetSel(long nStartChar, long nEndChar);
  void GetSel(long& nStartChar, long& nEndChar) const;
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
  BOOL SetWordCharFormat(CHARFORMAT& cf);
  DWORD GetSelectionCharFormat(CHARFORMAT& cf) const;
  long GetTextLength() const;
  // Lines as the control breaks the text; GetLine copies at most nMaxLength
  // bytes of line nIndex, without its break and without a terminating
  // zero, and gives how many it copied (0 for a line that is not there).
  int GetLineCount() const;
  int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
  // Adds text at the end and shows it, leaving the selection where it is.
  // Lines that come faster than a frame go in together, so the cost of an
  // append does not grow with the text before it; empty text only shows the
  // end.
  void AppendText(LPCTSTR lpszText);
};
