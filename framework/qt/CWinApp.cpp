#include <cstdio>
// The program's start and end over Qt: the application and its fonts.
#include <QApplication>
#include <QFont>

#include <filesystem>
#include <system_error>

#include "framework/qt/AfxQt.h"

namespace {

// Not an object of static storage: the toolkit ends the process with exit()
// from inside its event loop when the display goes away, and the exit
// handlers must not destroy the application under a modal loop that is
// still running. AfxWinTerm deletes it on the way out of AfxWinMain.
QApplication* g_pQtApp = nullptr;

}  // namespace

CString AfxProgramFileName(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) exe = argv0 != nullptr ? argv0 : "";
  return CString(exe.stem().string());
}

BOOL AfxInitRichEdit() { return TRUE; }

void AfxEnableControlContainer() {}

BOOL AfxWinInit(int argc, char** argv) {
  AfxNameProgram(argc > 0 ? argv[0] : nullptr);
  AfxFilterToolkitMessages();
  if (QCoreApplication::instance() == nullptr) {
    static int s_argc = argc;
    g_pQtApp = new QApplication(s_argc, argv);
  }
  AfxOneLineOnDisplayLoss();
  // The language of messages, as the system's own programs take it.
  const QStringList languages = QLocale::system().uiLanguages();
  AfxUseLanguage(languages.isEmpty() ? QLocale::system() : QLocale(languages.first()));
  // The program asks for the fonts it was drawn with; these stand in.
  QFont::insertSubstitution(QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei"));
  QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
  return TRUE;
}

void AfxWinTerm() {
  delete g_pQtApp;
  g_pQtApp = nullptr;
}

int AfxWinMain(int argc, char** argv) {
  int result = 0;
  CWinApp* app = nullptr;
  if (AfxWinInit(argc, argv) && (app = AfxGetApp()) != nullptr) {
    if (app->InitInstance() != FALSE)
      result = QApplication::exec();
    if (const int exitCode = app->ExitInstance(); exitCode != 0) result = exitCode;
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

int AfxCommandLineText(LPCTSTR lpszText, BOOL bError) {
  std::FILE* out = bError != FALSE ? stderr : stdout;
  std::fputs(lpszText != nullptr ? lpszText : "", out);
  return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 2;
}
