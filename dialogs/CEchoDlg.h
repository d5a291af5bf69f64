// The main window: the host box, Ping, Settings, Clear and the transcript.
#pragma once

#include <string>

#include "dialogs/CGraphDlg.h"
#include "dialogs/EngineWindow.h"
#include "engine/PingCommand.h"
#include "engine/PingOptions.h"
#include "framework/Afx.h"

// The options of every run are this window's members m_bShowDateTime to
// m_nCount, held as the one PingOptions that the options dialog edits a copy
// of and that each Ping reads.
class CEchoDlg : public CDialog, public IPingSite, public PingOptions {
 public:
  explicit CEchoDlg(CWnd* pParent = nullptr);
  ~CEchoDlg() override;

  CString m_strAddress;
  CString m_strHost;
  CHARFORMAT m_cfLog;
  CRichEditCtrl m_richLog;
  HICON m_hIcon;

  PingOptions& Options() { return *this; }

  std::string ResolveHost(std::string strHost) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancelWhileHeld(BOOL bClose) override;

  // IPingSite
  plat::HWND PingWindow() override;
  void EndInsert(const std::string& text) override;
  std::string DateStamp() override;

  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnSettings();
  afx_msg void OnPing();
  afx_msg void OnEditChangeHost();
  afx_msg void OnSelChangeHost();
  afx_msg void OnClear();

  static void WhileRunWaits(void* pDlg);

  // A run is under way; a close request came during it.
  BOOL m_bRunning;
  BOOL m_bCloseAfterRun;

  // What the engine writes into and owns its alerts through.
  CEngineWindow m_engineWindow{*this};

  // The reply-time graph, open or not; it watches every run of this window.
  CGraphDlg m_graphDlg;

 public:
  CGraphDlg& GraphDlg() { return m_graphDlg; }

 protected:

  DECLARE_MESSAGE_MAP()
};
