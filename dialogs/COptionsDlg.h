// The options dialog: the four output options, the receive time-out and the
// request count, edited on a copy that the main window takes back on OK.
#pragma once

#include "engine/PingOptions.h"
#include "framework/Afx.h"

// Its seven members m_bShowDateTime to m_nCount are those of PingOptions.
class COptionsDlg : public CDialog, public PingOptions {
 public:
  explicit COptionsDlg(CWnd* pParent = nullptr);

  PingOptions& Options() { return *this; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  afx_msg void OnAllowLoop();

  DECLARE_MESSAGE_MAP()
};
