// Dialog data exchange (DDX_, DDV_) through the controls' messages; no toolkit.
#include "framework/CDataExchange.h"

#include <string>

#include "framework/NumberText.h"

namespace {

// The messages of a refused number field, as the class library words them.
constexpr const char* kNotANumber = "“请填入一个正整数。”";
constexpr const char* kOutOfRange = "“请填入一个在%1和%2之间的整数。”";

// The message box comes before Fail, so that the focus moves to the bad field once the box has
// closed.
void ReportBadField(CDataExchange* pDX, const CString& text) {
  CWnd* pDlg = pDX->m_pDlgWnd;
  pDlg->MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
  pDX->Fail();
}

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

CWnd* CDataExchange::PrepareCtrl(int nIDC) {
  m_idLastControl = nIDC;
  m_bEditLastControl = FALSE;
  return m_pDlgWnd->GetDlgItem(nIDC);
}

CWnd* CDataExchange::PrepareEditCtrl(int nIDC) {
  CWnd* p = PrepareCtrl(nIDC);
  // Set after PrepareCtrl, which clears it; in the other order Fail would not select the field's
  // text.
  m_bEditLastControl = TRUE;
  return p;
}

void CDataExchange::Fail() {
  m_bFailed = TRUE;
  if (!m_bSaveAndValidate) return;
  CWnd* p = m_pDlgWnd->GetDlgItem(m_idLastControl);
  if (p == nullptr) return;
  p->SetFocus();
  if (m_bEditLastControl) p->SendMessage(EM_SETSEL, 0, -1);
}

// One pass over every field in either direction. The first failure makes the later steps return at
// once, but members stored before it keep their new values.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return dx.m_bFailed ? FALSE : TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // DoDataExchange runs on each UpdateData, so a control object that already has its window is
  // left alone.
  if (pDX->m_bFailed || rControl.IsWindowCreated()) return;
  rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->m_bFailed) return;
  CWnd* p = pDX->PrepareCtrl(nIDC);
  if (p == nullptr) return;
  if (pDX->m_bSaveAndValidate)
    value = p->SendMessage(BM_GETCHECK) == BST_CHECKED ? 1 : 0;
  else
    p->SendMessage(BM_SETCHECK, value == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  if (pDX->m_bFailed) return;
  CWnd* p = pDX->PrepareEditCtrl(nIDC);
  if (p == nullptr) return;
  if (!pDX->m_bSaveAndValidate) {
    p->SetWindowText(std::to_string(value).c_str());
    return;
  }
  CString text;
  p->GetWindowText(text);
  unsigned read = 0;
  // The member is written only after the text has parsed; a refused entry leaves its old value.
  if (!ReadUnsignedText(text, read)) {
    ReportBadField(pDX, kNotANumber);
    return;
  }
  value = read;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  if (pDX->m_bFailed) return;
  CWnd* p = pDX->PrepareEditCtrl(nIDC);
  if (p == nullptr) return;
  if (pDX->m_bSaveAndValidate)
    p->GetWindowText(value);
  else
    p->SetWindowText(value.c_str());
}

// Call it right after the DDX_Text of the same field: Fail points at the control prepared last. By
// then the member already holds the value, even one refused here.
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  if (pDX->m_bFailed || !pDX->m_bSaveAndValidate) return;
  if (value >= minVal && value <= maxVal) return;
  // The bounds go into the text as numbers; nothing the user typed does.
  std::string message = kOutOfRange;
  // Replaces the two characters of a mark with the number. With bounds 1 and 5000, an entry of
  // 6000 is refused with a message naming 1 and 5000.
  const auto put = [&message](const char* mark, UINT n) {
    const std::size_t at = message.find(mark);
    if (at != std::string::npos) message.replace(at, 2, std::to_string(n));
  };
  put("%1", minVal);
  put("%2", maxVal);
  ReportBadField(pDX, message);
}
