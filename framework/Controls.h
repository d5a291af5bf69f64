// The control classes: thin views of one control of a dialog, attached by
// DDX_Control or handed out by GetDlgItem.
#pragma once

#include "CWnd.h"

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
  void GetSel(int& nStartChar, int& nEndChar) const;
};

class CComboBox : public CWnd {
 public:
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int AddString(LPCTSTR lpszString);
  int GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const;
  void SetEditSel(int nStartChar, int nEndChar);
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
};
