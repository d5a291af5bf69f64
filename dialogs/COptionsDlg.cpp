#include "dialogs/COptionsDlg.h"

#include "res/resource.h"

COptionsDlg::COptionsDlg(CWnd* pParent)
    : CDialog(IDD_OPTIONS, pParent),
      // Nothing of its own until the main window hands its values in.
      PingOptions{0, 0, 0, 0, 0, 0, 0} {}

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
  ON_BN_CLICKED(IDC_ALLOW_LOOP, OnAllowLoop)
END_MESSAGE_MAP()

void COptionsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_SHOW_DATETIME, m_bShowDateTime);
  DDX_Check(pDX, IDC_SHOW_TTL, m_bShowTTL);
  DDX_Check(pDX, IDC_SHOW_STATS, m_bShowStats);
  DDX_Check(pDX, IDC_SHOW_BYTES, m_bShowBytes);
  DDX_Check(pDX, IDC_ALLOW_LOOP, m_bAllowLoop);
  DDX_Text(pDX, IDC_TIMEOUT, m_nTimeout);
  DDV_MinMaxUInt(pDX, m_nTimeout, PingOptions::kTimeoutMin, PingOptions::kTimeoutMax);
  DDX_Text(pDX, IDC_COUNT, m_nCount);
  DDV_MinMaxUInt(pDX, m_nCount, PingOptions::kCountMin, PingOptions::kCountMax);
}

BOOL COptionsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The count stays locked at every opening, whatever was handed in.
  m_bAllowLoop = 0;
  GetDlgItem(IDC_COUNT)->EnableWindow(FALSE);
  UpdateData(FALSE);
  return TRUE;
}

void COptionsDlg::OnAllowLoop() {
  // The allow-loop value is exchanged before the numbers are judged, so the
  // count field follows the box even when a number is refused.
  UpdateData(TRUE);
  GetDlgItem(IDC_COUNT)->EnableWindow(m_bAllowLoop != 0);
}

void COptionsDlg::OnOK() {
  // A refused value has been reported and has the focus; the dialog stays.
  if (UpdateData(TRUE)) EndDialog(IDOK);
}
