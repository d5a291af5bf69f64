// CDialog apart from its window: its template, the initial strings, OK and Cancel.
#include "framework/AfxShared.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

BOOL CDialog::InitModalIndirect(const DialogTemplate* pTemplate, CWnd* pParentWnd) {
  m_pIndirect = pTemplate;
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  return pTemplate != nullptr ? TRUE : FALSE;
}

BOOL CDialog::OnInitDialog() {
  // The template's initial strings go into their combo boxes, in order.
  const DialogTemplate* t = AfxDialogTemplate(*this);
  for (int i = 0; t != nullptr && i < t->nInit; ++i) {
    if (CWnd* p = GetDlgItem(t->pInit[i].nControlID))
      p->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t->pInit[i].pszText));
  }
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (UpdateData(TRUE) == FALSE) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
