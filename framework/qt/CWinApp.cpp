// CWinApp: the application object, its name, and the program's start.
#include <QApplication>
#include <QFont>

#include <filesystem>
#include <memory>
#include <system_error>

#include "framework/qt/AfxQt.h"

namespace {

CWinApp* g_pApp = nullptr;
std::unique_ptr<QApplication> g_pQtApp;
CString g_strProgramName;

// The program file's name without its folder or extension.
CString ProgramName(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) exe = argv0 != nullptr ? argv0 : "";
  return CString(exe.stem().string());
}

}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_strAppName(lpszAppName) { g_pApp = this; }

CWinApp::~CWinApp() {
  if (g_pApp == this) g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

BOOL CWinApp::Enable3dControlsStatic() { return TRUE; }

CWinApp* AfxGetApp() { return g_pApp; }

CWnd* AfxGetMainWnd() { return g_pApp != nullptr ? g_pApp->m_pMainWnd : nullptr; }

LPCTSTR AfxGetAppName() {
  if (g_pApp != nullptr && !g_pApp->m_strAppName.empty()) return g_pApp->m_strAppName.c_str();
  if (g_strProgramName.empty()) g_strProgramName = ProgramName(nullptr);
  return g_strProgramName.c_str();
}

BOOL AfxInitRichEdit() { return TRUE; }

void AfxEnableControlContainer() {}

BOOL AfxWinInit(int argc, char** argv) {
  g_strProgramName = ProgramName(argc > 0 ? argv[0] : nullptr);
  if (g_pApp != nullptr && g_pApp->m_strAppName.empty()) g_pApp->m_strAppName = g_strProgramName;
  if (QCoreApplication::instance() == nullptr) {
    static int s_argc = argc;
    g_pQtApp = std::make_unique<QApplication>(s_argc, argv);
  }
  // The program asks for the fonts it was drawn with; these stand in.
  QFont::insertSubstitution(QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei"));
  QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
  return TRUE;
}

void AfxWinTerm() {
  g_pQtApp.reset();
}

int AfxWinMain(int argc, char** argv) {
  int result = 0;
  if (AfxWinInit(argc, argv) && g_pApp != nullptr) {
    if (g_pApp->InitInstance() != FALSE)
      result = QApplication::exec();
    if (const int exitCode = g_pApp->ExitInstance(); exitCode != 0) result = exitCode;
  }
  AfxWinTerm();
  return result;
}

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}
