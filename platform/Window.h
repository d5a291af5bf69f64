// The few window operations that the engine and the host resolution use: the
// transcript control's text and message boxes. The window behind an HWND is
// whatever front end runs the Ping: the terminal in the console, a real
// dialog in the desktop program, a recording fake in the tests.
#pragma once

#include <string>

#include "res/WinRes.h"

namespace plat {

constexpr unsigned MB_OK = 0x00000000;
constexpr unsigned MB_ICONEXCLAMATION = 0x00000030;
using ::IDCANCEL;
using ::IDOK;

class IWindow {
 public:
  virtual ~IWindow() = default;

  // The whole text of dialog item nID.
  virtual std::string GetItemText(int nID) = 0;
  virtual void SetItemText(int nID, const std::string& text) = 0;
  // Adds text at the end of item nID, leaving what stands before untouched.
  // Its cost must not grow with the text already there.
  virtual void AppendItemText(int nID, const std::string& text) = 0;
  // A message box owned by this window.
  virtual int MessageBox(const std::string& text, const char* pszCaption,
                         unsigned nType) = 0;
};

using HWND = IWindow*;

// Shows message boxes that have no owner window, and is told when the
// program is about to block.
class IDesktop {
 public:
  virtual ~IDesktop() = default;
  // pszCaption null means the system's default caption (Windows' own, in
  // its language; "Error" on the Linux desktop).
  virtual int MessageBox(const std::string& text, const char* pszCaption,
                         unsigned nType) = 0;
  // The platform is about to wait for the network: whatever the windows
  // were given so far should be on the screen during the wait, not after.
  virtual void BeforeWait() {}
};

// The desktop in force; by default one that writes to standard error.
IDesktop& CurrentDesktop();
// Installs d (not owned); nullptr goes back to the standard-error desktop.
void InstallDesktop(IDesktop* d);

// Copies at most nMaxCount - 1 bytes of item nID's text into buf, NUL-ended,
// never cutting a UTF-8 sequence; gives the number of bytes copied.
int GetDlgItemTextA(HWND hDlg, int nID, char* buf, int nMaxCount);
bool SetDlgItemTextA(HWND hDlg, int nID, const char* text);
bool AppendDlgItemTextA(HWND hDlg, int nID, const char* text);
// The same for text the caller holds as a string: no copy is made of it.
bool AppendDlgItemTextA(HWND hDlg, int nID, const std::string& text);
// With hWnd null the box has no owner and goes to the desktop.
int MessageBoxA(HWND hWnd, const char* text, const char* caption, unsigned type);

}  // namespace plat
