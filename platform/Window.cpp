/*
 * Passes dialog text calls to the window behind the handle, and message boxes to that window or,
 * without one, to the desktop in force. InstallDesktop sets that desktop as a bare pointer and
 * CurrentDesktop reads it at each call, so an installed desktop must live until it is replaced.
 */
#include "platform/Window.h"

#include <cstdio>
#include <cstring>

namespace plat {

namespace {

IDesktop* g_pDesktop = nullptr;

class StderrDesktop final : public IDesktop {
 public:
  int MessageBox(const std::string& text, const char*, unsigned) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return IDOK;
  }
};

// A UTF-8 text cut at n bytes must not end inside a sequence.
std::size_t Utf8Boundary(const std::string& s, std::size_t n) {
  // Past this line s[n] is the first byte left out. For "aé" (61 C3 A9) cut at 2 it is A9, a
  // continuation byte, so n steps back to 1 and only "a" stays.
  if (n >= s.size()) return s.size();
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

IDesktop& CurrentDesktop() {
  static StderrDesktop fallback;
  return g_pDesktop != nullptr ? *g_pDesktop : fallback;
}

void InstallDesktop(IDesktop* d) { g_pDesktop = d; }

int GetDlgItemTextA(HWND hDlg, int nID, char* buf, int nMaxCount) {
  if (buf == nullptr || nMaxCount <= 0) return 0;
  // Ended before hDlg is looked at, so a null window leaves an empty string.
  buf[0] = '\0';
  if (hDlg == nullptr) return 0;
  const std::string text = hDlg->GetItemText(nID);
  // One byte is kept for the NUL: nMaxCount 1 gives n = 0.
  const std::size_t n = Utf8Boundary(text, static_cast<std::size_t>(nMaxCount - 1));
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

bool SetDlgItemTextA(HWND hDlg, int nID, const char* text) {
  if (hDlg == nullptr) return false;
  hDlg->SetItemText(nID, text != nullptr ? text : "");
  return true;
}

bool AppendDlgItemTextA(HWND hDlg, int nID, const char* text) {
  if (hDlg == nullptr) return false;
  hDlg->AppendItemText(nID, text != nullptr ? text : "");
  return true;
}

bool AppendDlgItemTextA(HWND hDlg, int nID, const std::string& text) {
  if (hDlg == nullptr) return false;
  hDlg->AppendItemText(nID, text);
  return true;
}

int MessageBoxA(HWND hWnd, const char* text, const char* caption, unsigned type) {
  const std::string body = text != nullptr ? text : "";
  if (hWnd != nullptr) return hWnd->MessageBox(body, caption, type);
  return CurrentDesktop().MessageBox(body, caption, type);
}

}  // namespace plat
