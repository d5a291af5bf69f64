// The control classes over the system's own controls.
#include <algorithm>
#include <cstring>

#include "framework/win32/AfxWin32.h"

namespace {

constexpr UINT kBmSetCheck = 0x00F1;
constexpr UINT kStmSetIcon = 0x0170;
constexpr UINT kEmSetSel = 0x00B1;
constexpr UINT kCbGetCount = 0x0146;
constexpr UINT kScfSelection = 0x0001;
constexpr UINT kScfWord = 0x0002;

afxw::Hwnd H(const CWnd* p) { return p->Impl().hWnd; }

}  // namespace

int CButton::GetCheck() const {
  return H(this) != nullptr ? static_cast<int>(afxw::Send(H(this), BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

void CButton::SetCheck(int nCheck) {
  if (H(this) != nullptr) afxw::Send(H(this), kBmSetCheck, static_cast<WPARAM>(nCheck), 0);
}

HICON CStatic::SetIcon(HICON hIcon) {
  if (H(this) == nullptr) return nullptr;
  return reinterpret_cast<HICON>(afxw::Send(H(this), kStmSetIcon, reinterpret_cast<WPARAM>(hIcon), 0));
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  if (H(this) == nullptr) return;
  afxw::Send(H(this), kEmSetSel, static_cast<WPARAM>(nStartChar), static_cast<LPARAM>(nEndChar));
  (void)bNoScroll;  // EM_SETSEL scrolls the caret into view; the fields are one line long
}

int CComboBox::GetCount() const {
  return H(this) != nullptr ? static_cast<int>(afxw::Send(H(this), kCbGetCount, 0, 0)) : CB_ERR;
}

int CComboBox::GetCurSel() const {
  return H(this) != nullptr ? static_cast<int>(afxw::Send(H(this), CB_GETCURSEL, 0, 0)) : CB_ERR;
}

int CComboBox::AddString(LPCTSTR lpszString) {
  if (H(this) == nullptr) return CB_ERR;
  return static_cast<int>(afxw::SendText(H(this), CB_ADDSTRING, 0, lpszString != nullptr ? lpszString : ""));
}

int CComboBox::GetLBText(int nIndex, CString& rString) const {
  std::string text;
  if (H(this) == nullptr || !afxw::ComboItemText(H(this), nIndex, text)) {
    rString.Empty();
    return CB_ERR;
  }
  rString = text;
  return rString.GetLength();
}

// While lines wait (a run), the selection is the end, where they go: a
// selection of the end and a replacement there join them, so that the run's
// last lines go in with one insertion rather than one each.
void CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
  if (nStartChar == -1 && nEndChar == -1 && AfxHasQueuedText(H(this))) return;
  AfxFlushText(H(this));
  if (H(this) != nullptr) afxw::RichSetSel(H(this), nStartChar, nEndChar);
}

void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
  nStartChar = nEndChar = 0;
  AfxFlushText(H(this));
  if (H(this) != nullptr) afxw::RichGetSel(H(this), nStartChar, nEndChar);
}

void CRichEditCtrl::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
  if (bCanUndo == FALSE && AfxHasQueuedText(H(this))) {
    AfxQueueText(H(this), lpszNewText != nullptr ? lpszNewText : "");
    return;
  }
  AfxFlushText(H(this));
  if (H(this) != nullptr) afxw::RichReplaceSel(H(this), lpszNewText != nullptr ? lpszNewText : "", bCanUndo != FALSE);
}

BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT& cf) {
  if (H(this) == nullptr) return FALSE;
  AfxFlushText(H(this));
  afxw::CharFormat f{cf.dwMask, cf.dwEffects, cf.yHeight, cf.yOffset, cf.crTextColor,
                     cf.bCharSet, cf.bPitchAndFamily,
                     std::string(cf.szFaceName, strnlen(cf.szFaceName, sizeof cf.szFaceName))};
  return afxw::RichSetCharFormat(H(this), f, kScfSelection | kScfWord) ? TRUE : FALSE;
}

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& cf) const {
  afxw::CharFormat f{};
  if (H(this) == nullptr) return 0;
  AfxFlushText(H(this));
  const DWORD mask = afxw::RichGetCharFormat(H(this), f);
  cf.cbSize = sizeof cf;
  cf.dwMask = f.dwMask;
  cf.dwEffects = f.dwEffects;
  cf.yHeight = static_cast<LONG>(f.yHeight);
  cf.yOffset = static_cast<LONG>(f.yOffset);
  cf.crTextColor = f.crTextColor;
  cf.bCharSet = f.bCharSet;
  cf.bPitchAndFamily = f.bPitchAndFamily;
  // The face name as it fits, never cut inside a character.
  std::size_t n = std::min(f.face.size(), sizeof cf.szFaceName - 1);
  while (n > 0 && n < f.face.size() && (static_cast<unsigned char>(f.face[n]) & 0xC0) == 0x80) --n;
  std::memset(cf.szFaceName, 0, sizeof cf.szFaceName);
  std::memcpy(cf.szFaceName, f.face.data(), n);
  return mask;
}

long CRichEditCtrl::GetTextLength() const {
  if (H(this) == nullptr) return 0;
  AfxFlushText(H(this));
  return afxw::RichTextLength(H(this));
}

int CRichEditCtrl::GetLineCount() const {
  if (H(this) == nullptr) return 0;
  AfxFlushText(H(this));
  return afxw::RichLineCount(H(this));
}

int CRichEditCtrl::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const {
  if (H(this) == nullptr || lpszBuffer == nullptr || nMaxLength <= 0) return 0;
  AfxFlushText(H(this));
  const std::string line = afxw::RichLine(H(this), nIndex);
  const std::size_t n = std::min(line.size(), static_cast<std::size_t>(nMaxLength));
  std::memcpy(lpszBuffer, line.data(), n);
  return static_cast<int>(n);
}

void CRichEditCtrl::AppendText(LPCTSTR lpszText) {
  if (H(this) == nullptr) return;
  const char* text = lpszText != nullptr ? lpszText : "";
  // During a run the lines wait and go in together (PendingText.cpp); what
  // is waiting already goes to the end anyway.
  const CWnd* dlg = GetParent();
  if (dlg != nullptr && dlg->Impl().nInputHold > 0) {
    if (*text != '\0' || AfxHasQueuedText(H(this))) {
      AfxQueueText(H(this), text);
      return;
    }
  }
  AfxFlushText(H(this));
  // At the end, and the end in view; the system's control lays out only what
  // is new, so the cost of an append does not grow with the text before it.
  afxw::RichAppend(H(this), text);
}
