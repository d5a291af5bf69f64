// CWinApp: the one application object and the program's name.
#include "framework/AfxShared.h"

namespace {

CWinApp* g_pApp = nullptr;
CString g_strProgramName;

}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_strAppName(lpszAppName) { g_pApp = this; }

CWinApp::~CWinApp() {
  if (g_pApp == this) g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

// Both toolkits draw their controls in their own look; nothing to switch on.
BOOL CWinApp::Enable3dControlsStatic() { return TRUE; }

CWinApp* AfxGetApp() { return g_pApp; }

CWnd* AfxGetMainWnd() { return g_pApp != nullptr ? g_pApp->m_pMainWnd : nullptr; }

LPCTSTR AfxGetAppName() {
  if (g_pApp != nullptr && !g_pApp->m_strAppName.empty()) return g_pApp->m_strAppName.c_str();
  if (g_strProgramName.empty()) g_strProgramName = AfxProgramFileName(nullptr);
  return g_strProgramName.c_str();
}

void AfxNameProgram(const char* argv0) {
  g_strProgramName = AfxProgramFileName(argv0);
  if (g_pApp != nullptr && g_pApp->m_strAppName.empty()) g_pApp->m_strAppName = g_strProgramName;
}
