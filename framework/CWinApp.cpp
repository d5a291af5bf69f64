#include <QApplication>
#include <QFont>
#include <QImage>

#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "AfxQt.h"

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

// Ownerless alerts: real boxes without an owner, "Error" unless captioned.
class AfxDesktop final : public plat::IDesktop {
 public:
  int MessageBox(const std::string& text, const char* pszCaption, unsigned nType) override {
    return AfxShowMessageBox(nullptr, AfxQ(text), AfxQ(pszCaption != nullptr ? pszCaption : "Error"), nType);
  }
};
AfxDesktop g_desktop;

QImage IconImageOf(const IconResource& res, const IconImage& img) {
  QImage out(img.nSize, img.nSize, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  const std::string keys = res.pszPaletteKeys;
  for (int y = 0; y < img.nSize; ++y) {
    const char* row = img.ppRows[y];
    for (int x = 0; x < img.nSize && row[x] != '\0'; ++x) {
      const std::size_t k = keys.find(row[x]);
      if (k == std::string::npos) continue;
      out.setPixel(x, y, 0xFF000000u | res.pPalette[k]);
    }
  }
  return out;
}

}  // namespace

AfxIcon* AfxIconFromHandle(HICON h) { return reinterpret_cast<AfxIcon*>(h); }

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_strAppName(lpszAppName) { g_pApp = this; }

CWinApp::~CWinApp() {
  if (g_pApp == this) g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  // Loaded once, kept for the life of the program, as icon resources are.
  static std::map<UINT, std::unique_ptr<AfxIcon>> s_icons;
  if (auto it = s_icons.find(nIDResource); it != s_icons.end()) return reinterpret_cast<HICON>(it->second.get());
  const IconResource* res = FindIconResource(static_cast<int>(nIDResource));
  if (res == nullptr || qApp == nullptr) return nullptr;
  auto icon = std::make_unique<AfxIcon>();
  for (int i = 0; i < res->nImages; ++i) {
    const QPixmap pm = QPixmap::fromImage(IconImageOf(*res, res->pImages[i]));
    icon->icon.addPixmap(pm);
    if (res->pImages[i].nSize == 32) icon->big = pm;
    if (res->pImages[i].nSize == 16) icon->small = pm;
  }
  if (icon->big.isNull()) icon->big = icon->icon.pixmap(32, 32);
  if (icon->small.isNull()) icon->small = icon->icon.pixmap(16, 16);
  HICON h = reinterpret_cast<HICON>(icon.get());
  s_icons.emplace(nIDResource, std::move(icon));
  return h;
}

BOOL CWinApp::Enable3dControlsStatic() { return TRUE; }

void CWinApp::OnHelp() {}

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
  plat::InstallDesktop(&g_desktop);
  return TRUE;
}

void AfxWinTerm() {
  plat::InstallDesktop(nullptr);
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
