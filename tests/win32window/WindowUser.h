// The user's side of the window tests: the program runs on a thread of its
// own, and the test acts on its real windows as a user does, with keys and
// mouse clicks sent through the system's input (SendInput), and reads back
// what the windows show. Every wait gives up after a generous time, so that a
// test fails instead of hanging.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace user {

// UTF-8 <-> UTF-16, for messages and comparisons.
std::wstring W(const std::string& utf8);
std::string U(const std::wstring& utf16);

// Waits until cond holds; false when it did not within the time allowed.
bool WaitUntil(const std::function<bool()>& cond, int nMilliseconds = 20000);

// The program, started on a thread of its own.
class Session {
 public:
  explicit Session(int nSlowReceiveMs = 0, int nSocketError = 0);
  ~Session();  // closes what is still open and waits for the program to end
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The main window, once it shows; null when it did not.
  HWND Main() const { return m_hMain; }
  DWORD UiThread() const { return m_uiThread; }
  // Whether the program has ended, and its exit code.
  bool Ended() const;
  int ExitCode() const { return m_exitCode; }
  bool WaitEnded(int nMilliseconds = 20000) const;

 private:
  std::thread m_thread;
  HWND m_hMain = nullptr;
  DWORD m_uiThread = 0;
  volatile LONG m_ended = 0;
  int m_exitCode = -1;
};

// A visible top-level window of this process with this caption, waited for;
// null when none came.
HWND WaitForWindow(const std::string& caption, int nMilliseconds = 20000);
// The same, with no wait.
HWND FindWindowOf(const std::string& caption);
// Waits for a popup menu (the system menu) to show; false when none did.
bool WaitForMenu(int nMilliseconds = 20000);
// The items of the popup menu that shows, in order: each one's text as the
// menu holds it (keys after a tab), "" for a separator, and "(grayed)" after
// an item that cannot be chosen. Empty when no menu shows.
std::vector<std::string> OpenMenuItems();
// Waits until no visible window of this process has this caption.
bool WaitGone(const std::string& caption, int nMilliseconds = 20000);

std::string Text(HWND h);          // the whole text; "\n" ends a line
std::string ItemText(HWND dlg, int nID);
// The texts of every child window (a message box's text and button, ...).
std::vector<std::string> ChildTexts(HWND h);
bool HasIconChild(HWND h);         // a static that shows an icon
HWND FocusOf(DWORD uiThread);      // the window that has the keyboard
int Check(HWND dlg, int nID);      // BM_GETCHECK
std::vector<std::string> ComboItems(HWND combo);
void EditSelection(HWND edit, DWORD& start, DWORD& end);

// --- Input, as the user gives it -------------------------------------------

// Brings the window to the front with the keyboard, as a click on its
// caption would.
void Activate(HWND h);
void Key(WORD vk);                        // press and release
void KeyWith(WORD modifier, WORD vk);     // e.g. VK_MENU + VK_SPACE
void Type(const std::string& utf8);       // characters, one by one
void Click(HWND h);                       // the left button, in the middle
// Selects everything in an edit field by keyboard, then types text over it.
void ReplaceFieldText(HWND edit, const std::string& utf8);

// Opens the options dialog with "设置" and waits until its OK button has the
// keyboard; null when it did not open.
HWND OpenOptions(const Session& program);
// The request count of the main window's next Pings, set in the options
// dialog as the user sets it; false when the dialog did not do it.
bool SetRequestCount(const Session& program, int n);

}  // namespace user
