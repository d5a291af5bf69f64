/*
 * Hosts the dialog program inside the benchmark: RunBenchProgram enters AfxWinMain, InitInstance
 * shows the dialog until it closes, and SetBenchRun writes options straight into that dialog
 * through a shared pointer.
 */
#include "bench/win32/BenchProgram.h"

#include "dialogs/CEchoDlg.h"
#include "dialogs/EngineWindow.h"
#include "framework/Afx.h"
#include "platform/Window.h"

namespace {

CEchoDlg* g_pDlg = nullptr;

// As the program's own start-up (app/CEchoApp.cpp), with the dialog kept
// where the driver can set its options.
class CBenchApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    AfxInitRichEdit();
    CEngineDesktop desktop;
    plat::InstallDesktop(&desktop);
    CEchoDlg dlg;
    g_pDlg = &dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    g_pDlg = nullptr;
    plat::InstallDesktop(nullptr);
    // The modal dialog was the whole program, so no main message loop is to follow.
    return FALSE;
  }
};

CBenchApp theBenchApp;

}  // namespace

int RunBenchProgram() {
  char name[] = "tessaly";
  char* argv[] = {name, nullptr};
  return AfxWinMain(1, argv);
}

void SetBenchRun(const char* pszHost, unsigned nCount, unsigned nTimeoutMs) {
  // Before the dialog exists the options are dropped.
  if (g_pDlg == nullptr) return;
  g_pDlg->m_strHost = pszHost;
  g_pDlg->m_nCount = nCount;
  g_pDlg->m_nTimeout = nTimeoutMs;
}
