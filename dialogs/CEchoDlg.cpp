#include "dialogs/CEchoDlg.h"

#include <cstring>

#include "dialogs/CAboutDlg.h"
#include "dialogs/COptionsDlg.h"
#include "dialogs/SpokenStatistics.h"
#include "engine/EchoEngine.h"
#include "engine/HostResolution.h"
#include "res/Credit.h"
#include "res/resource.h"

namespace {

const std::string kStartBanner = std::string(6, '\t') + "☆" TESSALY_CREDIT_TEXT "☆\n" +
                                 std::string(2, '\t') + std::string(22, ' ') + std::string(3, '\t') +
                                 std::string(40, '-') + "\n";
const std::string kClearBanner = std::string(6, '\t') + "☆" TESSALY_CREDIT_TEXT "☆\n" +
                                 std::string(4, '\t') + std::string(26, '-') + "\n";

}  // namespace

CEchoDlg::CEchoDlg(CWnd* pParent)
    : CDialog(IDD_MAIN, pParent),
      // The date stamp and the statistics come on as the window opens.
      PingOptions{.m_bShowDateTime = 0, .m_bShowStats = 0},
      m_cfLog(),
      m_bRunning(FALSE),
      m_bCloseAfterRun(FALSE) {
  m_hIcon = AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr;
}

CEchoDlg::~CEchoDlg() = default;

BEGIN_MESSAGE_MAP(CEchoDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(IDC_SETTINGS, OnSettings)
  ON_BN_CLICKED(IDC_PING, OnPing)
  ON_CBN_EDITCHANGE(IDC_HOST, OnEditChangeHost)
  ON_CBN_SELCHANGE(IDC_HOST, OnSelChangeHost)
  ON_BN_CLICKED(IDC_CLEAR, OnClear)
END_MESSAGE_MAP()

void CEchoDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LOG, m_richLog);
}

BOOL CEchoDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  // The graph's entry after the window's own items, each behind a separator,
  // then the About entry, so that the menu still ends with a separator and
  // About.
  if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
    CString strGraphMenu;
    strGraphMenu.LoadString(IDS_GRAPH);
    if (!strGraphMenu.IsEmpty()) {
      pSysMenu->AppendMenu(MF_SEPARATOR);
      pSysMenu->AppendMenu(MF_STRING, IDM_GRAPH, strGraphMenu.GetString());
    }
    CString strAboutMenu;
    strAboutMenu.LoadString(IDS_ABOUTBOX);
    if (!strAboutMenu.IsEmpty()) {
      pSysMenu->AppendMenu(MF_SEPARATOR);
      pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu.GetString());
    }
  }
  AfxAddKeyCommand(this, 'G', TRUE, IDM_GRAPH);
  // The graph is wanted most while a run goes.
  AfxAllowWhileHeld(this, IDM_GRAPH);

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  std::memset(&m_cfLog, 0, sizeof m_cfLog);
  m_cfLog.cbSize = sizeof m_cfLog;
  m_cfLog.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE;
  m_cfLog.yHeight = 190;
  m_cfLog.crTextColor = RGB(0, 0, 0);
  std::strcpy(m_cfLog.szFaceName, "微软雅黑");
  m_richLog.SetWordCharFormat(m_cfLog);

  const PingOptions defaults;
  m_bShowDateTime = defaults.m_bShowDateTime;
  m_bShowStats = defaults.m_bShowStats;

  m_richLog.SetWindowText(kStartBanner.c_str());
  return TRUE;
}

void CEchoDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
  } else if ((nID & 0xFFF0) == IDM_GRAPH) {
    m_graphDlg.Show(this, &m_richLog);
  } else {
    CDialog::OnSysCommand(nID, lParam);
  }
}

void CEchoDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
  } else {
    CDialog::OnPaint();
  }
}

HCURSOR CEchoDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CEchoDlg::OnSettings() {
  COptionsDlg dlg;
  dlg.Options() = Options();
  // The dialog works on a copy; only OK hands it back.
  if (dlg.DoModal() == IDOK) Options() = dlg.Options();
}

void CEchoDlg::OnPing() {
  // One run at a time, by the Ping command's own guard: a Ping that comes
  // while one is under way leaves the window as that run has it. The button
  // stays off from the start of a run to its separator, and the window takes
  // no input meanwhile.
  if (PingUnderWay()) return;
  CWnd* pPing = GetDlgItem(IDC_PING);
  // An empty host is refused with an alert and starts no run: nothing greys.
  if (m_strHost.empty()) {
    RunPing(*this, m_strHost, m_strAddress, Options());
    return;
  }
  if (pPing != nullptr) pPing->EnableWindow(FALSE);
  BeginModalState();
  m_bRunning = TRUE;
  m_bCloseAfterRun = FALSE;
  // The run's waits keep the window's events flowing, so that Esc and a
  // close request are seen at once; all other input is dropped.
  SetPingWaitHook(&CEchoDlg::WhileRunWaits, this);
  // The graph watches this window's runs, and only these, open or not: opened
  // later, it shows the run from its first request. Open, it stays in view.
  m_graphDlg.SetHost(m_strHost);
  m_graphDlg.BringToTop();
  theEngine.SetObserver(&m_graphDlg.Picture());
  const PingOutcome outcome = RunPing(*this, m_strHost, m_strAddress, Options());
  theEngine.SetObserver(nullptr);
  SetPingWaitHook(nullptr, nullptr);
  m_bRunning = FALSE;
  EndModalState();
  if (pPing != nullptr) pPing->EnableWindow(TRUE);
  if (m_bCloseAfterRun) {
    OnCancel();
    return;
  }
  // The run's figures are said where the user is, as the transcript shows
  // them, without taking the keyboard from where it is.
  if (outcome == PingOutcome::Replied || outcome == PingOutcome::NoReply) {
    // A run's statistics and separator are its last eight lines at most.
    const std::string strSpoken = SpokenStatistics(TranscriptEnd(m_richLog, 16));
    if (!strSpoken.empty()) AfxAnnounce(this, strSpoken.c_str());
  }
  // The engine's alerts name the calls that failed; where the system refused
  // this user every kind of socket, the window names the remedy too, as the
  // console does, in a box of its own: the transcript stays what the run wrote.
  if (const char* pszRemedy = NoSocketRemedy()) MessageBox(pszRemedy);
}

void CEchoDlg::WhileRunWaits(void* pDlg) { static_cast<CEchoDlg*>(pDlg)->UpdateWindow(); }

void CEchoDlg::OnCancelWhileHeld(BOOL bClose) {
  if (m_bRunning == FALSE) return;
  // Esc stops the run and keeps the window; a close request closes it once
  // the run has written its statistics and separator.
  StopPing();
  if (bClose) m_bCloseAfterRun = TRUE;
}

void CEchoDlg::OnOK() { OnPing(); }

void CEchoDlg::OnEditChangeHost() { GetDlgItem(IDC_HOST)->GetWindowText(m_strHost); }

void CEchoDlg::OnSelChangeHost() {
  auto* pHost = static_cast<CComboBox*>(GetDlgItem(IDC_HOST));
  const int nSel = pHost->GetCurSel();
  if (nSel == CB_ERR) {
    MessageBox("please enter correct websit/ip!");
    return;
  }
  pHost->GetLBText(nSel, m_strHost);
}

void CEchoDlg::OnClear() { m_richLog.SetWindowText(kClearBanner.c_str()); }

std::string CEchoDlg::ResolveHost(std::string strHost) {
  return ResolveHostText(std::move(strHost), PingWindow());
}

plat::HWND CEchoDlg::PingWindow() { return m_engineWindow.Handle(); }

void CEchoDlg::EndInsert(const std::string& text) {
  m_richLog.SetSel(-1, -1);
  m_richLog.ReplaceSel(text.c_str(), FALSE);
}

std::string CEchoDlg::DateStamp() { return COleDateTime::GetCurrentTime().Format(kDateFormat); }
