// The control classes (CButton, CStatic, CEdit, CComboBox, CRichEditCtrl).
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstring>

#include "framework/qt/AfxQt.h"

// Carries the control classes' calls out on the Qt widgets behind them. Each call casts the widget
// to the kind it needs, and with no widget or one of another kind it does nothing or returns a
// neutral or error value. Rich edit calls go through Rich, which first brings in text still
// waiting, so that positions and counts refer to the whole text; AppendText alone goes round it.
int CButton::GetCheck() const {
  auto* box = qobject_cast<QAbstractButton*>(AfxGetWidget(this));
  return box != nullptr && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int nCheck) {
  if (auto* box = qobject_cast<QAbstractButton*>(AfxGetWidget(this))) box->setChecked(nCheck == BST_CHECKED);
}

HICON CStatic::SetIcon(HICON hIcon) {
  auto* label = dynamic_cast<AfxLabel*>(AfxGetWidget(this));
  // Null stands both for a label that had no icon and for no label at all.
  HICON previous = label != nullptr ? label->m_hIcon : nullptr;
  if (label != nullptr) {
    label->m_hIcon = hIcon;
    AfxIcon* icon = AfxIconFromHandle(hIcon);
    // A handle that yields no icon clears the picture.
    label->setPixmap(icon != nullptr ? icon->big : QPixmap());
  }
  return previous;
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
  auto* edit = qobject_cast<QLineEdit*>(AfxGetWidget(this));
  if (edit == nullptr) return;
  const int len = static_cast<int>(edit->text().size());
  if (nStartChar < 0) {
    edit->deselect();
    return;
  }
  // A negative or too large end means the end of the text. With "abc", (1, 9) selects two
  // characters from 1, and (0, -1) selects all three.
  const int end = nEndChar < 0 || nEndChar > len ? len : nEndChar;
  const int start = nStartChar > len ? len : nStartChar;
  edit->setSelection(start, end - start);
}

namespace {

AfxComboBox* Combo(const CWnd* p) { return dynamic_cast<AfxComboBox*>(AfxGetWidget(p)); }

// Every operation sees, and places the selection in, the whole text.
AfxRichEdit* Rich(const CWnd* p) {
  auto* r = dynamic_cast<AfxRichEdit*>(AfxGetWidget(p));
  // Without this a length, line or selection would be worked out on text that lacks the latest
  // appends.
  if (r != nullptr) r->Flush();
  return r;
}

}  // namespace

int CComboBox::GetCount() const {
  AfxComboBox* c = Combo(this);
  return c != nullptr ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
  AfxComboBox* c = Combo(this);
  return c != nullptr && c->currentIndex() >= 0 ? c->currentIndex() : CB_ERR;
}

int CComboBox::AddString(LPCTSTR lpszString) {
  AfxComboBox* c = Combo(this);
  // The index is where the item landed. In a sorted list of "a" and "c", adding "b" returns 1 and
  // moves "c" to 2, so indices kept from before may no longer fit.
  return c != nullptr ? c->AddString(AfxQ(lpszString)) : CB_ERR;
}

int CComboBox::GetLBText(int nIndex, CString& rString) const {
  AfxComboBox* c = Combo(this);
  // itemText gives an empty string for a bad index, which would pass for an item of length 0;
  // hence the range check first.
  if (c == nullptr || nIndex < 0 || nIndex >= c->count()) return CB_ERR;
  rString = AfxS(c->itemText(nIndex));
  return rString.GetLength();
}

void CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
  AfxRichEdit* r = Rich(this);
  if (r == nullptr) return;
  const qsizetype last = r->Text().size();
  if (nStartChar == -1) {
    // No selection: the caret goes to the end.
    r->SetSelection(last, last);
    return;
  }
  // With 10 characters, (0, -1) selects 0 to 10, and (20, 30) ends as an empty selection at 10.
  const qsizetype to = nEndChar < 0 || nEndChar > last ? last : nEndChar;
  r->SetSelection(std::min<qsizetype>(nStartChar, last), to);
}

void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
  // Set first, so that the caller gets 0, 0 when there is no widget.
  nStartChar = nEndChar = 0;
  if (AfxRichEdit* r = Rich(this)) {
    nStartChar = static_cast<long>(r->SelectionStart());
    nEndChar = static_cast<long>(r->SelectionEnd());
  }
}

void CRichEditCtrl::ReplaceSel(LPCTSTR lpszNewText, BOOL) {
  if (AfxRichEdit* r = Rich(this)) r->InsertAtSelection(AfxQ(lpszNewText));
}

BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT& cf) {
  AfxRichEdit* r = Rich(this);
  // A structure of another size is refused before its other fields are read.
  if (r == nullptr || cf.cbSize != sizeof(CHARFORMAT)) return FALSE;
  // Starts from the present format, so whatever dwMask leaves out stays as it is.
  QTextCharFormat f = r->m_format;
  QFont font = r->TextFont();
  if ((cf.dwMask & CFM_FACE) != 0) {
    // The face name may fill its array with no terminator, so the search stops at the array's end.
    const std::size_t n = strnlen(cf.szFaceName, sizeof cf.szFaceName);
    font.setFamily(QString::fromUtf8(cf.szFaceName, static_cast<qsizetype>(n)));
  }
  // yHeight is in twentieths of a point: 240 gives 12 points. Zero and negative heights leave the
  // size alone.
  if ((cf.dwMask & CFM_SIZE) != 0 && cf.yHeight > 0) font.setPointSizeF(cf.yHeight / 20.0);
  if ((cf.dwMask & CFM_BOLD) != 0) font.setBold((cf.dwEffects & CFE_BOLD) != 0);
  if ((cf.dwMask & CFM_ITALIC) != 0) font.setItalic((cf.dwEffects & CFE_ITALIC) != 0);
  f.setFont(font);
  if ((cf.dwMask & CFM_COLOR) != 0) {
    // CFE_AUTOCOLOR counts only with CFM_COLOR in the mask, and takes the palette's text colour as
    // it is now.
    if ((cf.dwEffects & CFE_AUTOCOLOR) != 0)
      f.setForeground(r->palette().text());
    else
      f.setForeground(QColor(cf.crTextColor & 0xFF, (cf.crTextColor >> 8) & 0xFF, (cf.crTextColor >> 16) & 0xFF));
  }
  // The transcript is written in one format throughout.
  r->SetFormat(f);
  return TRUE;
}

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& cf) const {
  AfxRichEdit* r = Rich(this);
  // cf is left untouched here; a caller must look at the returned mask before reading it.
  if (r == nullptr) return 0;
  QTextCharFormat f = r->m_format;
  f.setFont(r->TextFont());
  cf = CHARFORMAT{};
  cf.cbSize = sizeof(CHARFORMAT);
  // Bold and italic are not reported: their mask bits are missing and dwEffects stays zero.
  cf.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR;
  const QFont font = f.font();
  // Adding 0.5 rounds to the nearest twentieth: 8.33 points is 166.6 and gives 167, not 166.
  cf.yHeight = static_cast<LONG>(font.pointSizeF() * 20.0 + 0.5);
  const QColor colour = f.foreground().color();
  cf.crTextColor = RGB(static_cast<BYTE>(colour.red()), static_cast<BYTE>(colour.green()),
                       static_cast<BYTE>(colour.blue()));
  const QByteArray face = font.family().toUtf8();
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(face.size()), sizeof cf.szFaceName - 1);
  // A name cut short must not end inside a UTF-8 character, so the cut moves back while the first
  // byte left out is a continuation byte. With room for 31 bytes, eleven three-byte characters (33
  // bytes) are first cut at 31, then at 30, leaving ten whole ones. A name that fits is not
  // touched.
  while (n > 0 && n < static_cast<std::size_t>(face.size()) &&
         (static_cast<unsigned char>(face[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
    --n;
  std::memcpy(cf.szFaceName, face.constData(), n);
  cf.szFaceName[n] = '\0';
  return cf.dwMask;
}

long CRichEditCtrl::GetTextLength() const {
  AfxRichEdit* r = Rich(this);
  return r != nullptr ? static_cast<long>(r->Text().size()) : 0;
}

int CRichEditCtrl::GetLineCount() const {
  AfxRichEdit* r = Rich(this);
  return r != nullptr ? r->LineCount() : 0;
}

int CRichEditCtrl::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const {
  AfxRichEdit* r = Rich(this);
  if (r == nullptr || lpszBuffer == nullptr || nMaxLength <= 0 || nIndex < 0 || nIndex >= r->LineCount()) return 0;
  const QByteArray line = r->Line(nIndex).toUtf8();
  // Counted in UTF-8 bytes, so "é" takes two. No terminator is written; the caller must go by the
  // returned count.
  const qsizetype n = std::min<qsizetype>(line.size(), nMaxLength);
  std::memcpy(lpszBuffer, line.constData(), static_cast<std::size_t>(n));
  return static_cast<int>(n);
}

void CRichEditCtrl::AppendText(LPCTSTR lpszText) {
  // No flush first: the append waits with what is already waiting.
  if (auto* r = dynamic_cast<AfxRichEdit*>(AfxGetWidget(this))) r->AppendAtEnd(lpszText != nullptr ? lpszText : "");
}
