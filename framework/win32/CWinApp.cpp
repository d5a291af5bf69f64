// The program's start over Win32, and the icons it loads.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "framework/win32/AfxWin32.h"

namespace {

// res's picture as pixels: the image nearest nSize, its colours opaque,
// '.' and any unknown key transparent.
std::vector<std::uint32_t> PixelsOf(const IconResource& res, int nSize, int& nGot) {
  const IconImage* best = nullptr;
  // Only a strictly nearer image replaces best, so a tie keeps the earlier one: for 40, with 32
  // listed before 48, both are 8 off and 32 stays.
  for (int i = 0; i < res.nImages; ++i)
    if (best == nullptr || std::abs(res.pImages[i].nSize - nSize) < std::abs(best->nSize - nSize))
      best = &res.pImages[i];
  // With no images nGot is 0, px stays empty and best is not read below.
  nGot = best != nullptr ? best->nSize : 0;
  std::vector<std::uint32_t> px(static_cast<std::size_t>(nGot) * static_cast<std::size_t>(nGot), 0);
  const std::string keys = res.pszPaletteKeys;
  for (int y = 0; y < nGot; ++y) {
    const char* row = best->ppRows[y];
    // A row shorter than nGot stops at its terminator; its remaining pixels keep their initial 0,
    // transparent.
    for (int x = 0; x < nGot && row[x] != '\0'; ++x) {
      const std::size_t k = keys.find(row[x]);
      // Pixels run row by row: in a 32-wide image, x 5 and y 2 land at index 69.
      if (k != std::string::npos) px[static_cast<std::size_t>(y * nGot + x)] = 0xFF000000u | res.pPalette[k];
    }
  }
  return px;
}

}  // namespace

HICON AfxLoadIcon(int nID) {
  // Keyed by nID alone, so an icon keeps the size it was first loaded at. Callers share the handle
  // and must not destroy it.
  static std::map<int, HICON> s_icons;
  if (auto it = s_icons.find(nID); it != s_icons.end()) return it->second;
  const int size = afxw::SystemMetric(SM_CXICON);
  auto icon = static_cast<HICON>(afxw::LoadProgramIcon(nID, size));
  if (icon == nullptr) {
    if (const IconResource* res = FindIconResource(nID)) {
      int n = 0;
      const std::vector<std::uint32_t> px = PixelsOf(*res, size, n);
      if (n > 0) icon = static_cast<HICON>(afxw::IconFromPixels(px.data(), n));
    }
  }
  // A failure is not kept, so the next call tries both sources again.
  if (icon != nullptr) s_icons.emplace(nID, icon);
  return icon;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const { return AfxLoadIcon(static_cast<int>(nIDResource)); }

// The system knows the program's file; the command line's name is not needed.
CString AfxProgramFileName(const char*) { return CString(afxw::ProgramName()); }

BOOL AfxInitRichEdit() { return afxw::LoadRichEdit() ? TRUE : FALSE; }

void AfxEnableControlContainer() {}

BOOL AfxWinInit(int, char**) {
  AfxNameProgram(nullptr);
  return TRUE;
}

void AfxWinTerm() {}

int AfxWinMain(int argc, char** argv) {
  int result = 0;
  CWinApp* app = nullptr;
  if (AfxWinInit(argc, argv) && (app = AfxGetApp()) != nullptr) {
    // When InitInstance returns FALSE the loop is skipped, but ExitInstance still runs. Its
    // nonzero code wins: loop 3 and exit 5 give 5, loop 3 and exit 0 give 3.
    if (app->InitInstance() != FALSE) result = afxw::RunMessageLoop();
    if (const int exitCode = app->ExitInstance(); exitCode != 0) result = exitCode;
  }
  AfxWinTerm();
  return result;
}

int GetSystemMetrics(int nIndex) { return afxw::SystemMetric(nIndex); }

// Gives 0 once the text is written, 2 when writing fails.
int AfxCommandLineText(LPCTSTR lpszText, BOOL bError) {
  return afxw::WriteForCommandLine(lpszText != nullptr ? lpszText : "", bError != FALSE, AfxGetAppName()) ? 0 : 2;
}
