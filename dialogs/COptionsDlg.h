// The options dialog: the four output options, the receive time-out and the
// request count, edited on a copy that the main window takes back on OK.
#pragma once

#include "framework/Afx.h"

class COptionsDlg : public CDialog {
 public:
  explicit COptionsDlg(CWnd* pParent = nullptr);

  int m_bShowDateTime;
  int m_bShowTTL;
  int m_bShowStats;
  int m_bShowBytes;
  int m_bAllowLoop;
  UINT m_nTimeout;
  UINT m_nCount;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  afx_msg void OnAllowLoop();

  DECLARE_MESSAGE_MAP()
};
