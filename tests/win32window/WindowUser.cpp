/*
 * Drives a windowed program from inside its own process: a session runs it on a second thread,
 * while the calling thread finds its windows by caption, injects input and reads their contents
 * back through window messages. Progress is seen by polling, since the threads share little beyond
 * the windows themselves and the flag set when the program returns. Injected keys go to the window
 * that has the focus and clicks to the one under the cursor, so activating a window and clicking a
 * field must come before typing. The dialog helpers at the end chain these steps.
 */
#include "tests/win32window/WindowUser.h"

#include <richedit.h>

#include <chrono>
#include <cstdio>

#include "res/resource.h"
#include "tests/win32window/WindowProgram.h"

namespace user {

// Measures with a null buffer first, then converts into a string of that size. Passing the byte
// count keeps a terminator out of the result, so the six bytes of "对话" give n = 2. Empty input
// returns early because the API rejects a length of zero.
std::wstring W(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string U(const std::wstring& utf16) {
  if (utf16.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout. The
// wait can overrun by one sleep plus the time the condition itself takes.
bool WaitUntil(const std::function<bool()>& cond, int nMilliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMilliseconds);
  for (;;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    Sleep(20);
  }
}

// --- The program's session ---------------------------------------------------

Session::Session(int nSlowReceiveMs, int nSocketError) {
  // The program's thread and this one would otherwise both be the first to
  // reach the display driver and Rich Edit, which Wine loads under its
  // loader lock: now and then the two deadlock there. The program itself has
  // one thread and never meets this.
  static const bool s_ready = [] {
    // This sits in a static's initializer, so it runs once per process, and it must finish before
    // the thread below starts.
    LoadLibraryW(L"RICHED32.DLL");
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(probe);
    POINT p{};
    GetCursorPos(&p);
    return true;
  }();
  (void)s_ready;
  // Started in the body, not the initializer list: m_thread is declared first, and the lambda
  // writes members whose default values would otherwise still be waiting to be set.
  m_thread = std::thread([this, nSlowReceiveMs, nSocketError] {
    m_exitCode = RunProgram(nSlowReceiveMs, nSocketError);
    // Set after the exit code is stored, so a reader that sees the flag also sees the final code;
    // until then the code stays -1.
    InterlockedExchange(&m_ended, 1);
  });
  // The caption is compared whole, so the trailing space counts.
  m_hMain = WaitForWindow("Tessaly ");
  if (m_hMain != nullptr) {
    m_uiThread = GetWindowThreadProcessId(m_hMain, nullptr);
    // The window is ready for the user once its dialog manager has given the
    // first control the keyboard.
    WaitUntil([this] { return FocusOf(m_uiThread) != nullptr; }, 5000);
    Activate(m_hMain);
  }
}

bool Session::Ended() const { return m_ended != 0; }

bool Session::WaitEnded(int nMilliseconds) const {
  return WaitUntil([this] { return Ended(); }, nMilliseconds);
}

namespace {

// #32770 is the system class of dialogs, message boxes included. The close is posted, not sent, so
// this thread never blocks inside a handler of the program.
BOOL CALLBACK CloseOne(HWND h, LPARAM) {
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (IsWindowVisible(h) && lstrcmpW(cls, L"#32770") == 0) PostMessageW(h, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

// Up to 20 rounds of 500 ms, about ten seconds. Closing is repeated because one window may have to
// go before another accepts it, or a new box may appear. With no UI thread known, the rounds just
// wait.
Session::~Session() {
  // Whatever a test left open closes the way the user would close it, boxes
  // first, until the main window has gone and the program has ended.
  for (int round = 0; round < 20 && !Ended(); ++round) {
    if (m_uiThread != 0) EnumThreadWindows(m_uiThread, CloseOne, 0);
    if (WaitEnded(500)) break;
  }
  if (!Ended()) {
    // A program that cannot be closed would hang the test run.
    std::fputs("the program did not end; giving up\n", stderr);
    std::fflush(stderr);
    // Joining would block forever here, and destroying a thread that is still joinable would call
    // std::terminate.
    ExitProcess(3);
  }
  m_thread.join();
}

// --- Windows -------------------------------------------------------------------

namespace {

struct Search {
  std::wstring caption;
  HWND found = nullptr;
};

// Returning FALSE stops the enumeration at the first match. Windows of other processes are dropped
// before their text is read; a caption over 255 characters is cut and so cannot match.
BOOL CALLBACK FindOne(HWND h, LPARAM l) {
  auto* s = reinterpret_cast<Search*>(l);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid != GetCurrentProcessId() || !IsWindowVisible(h)) return TRUE;
  wchar_t text[256] = {};
  GetWindowTextW(h, text, 256);
  if (s->caption == text) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND FindWindowOf(const std::string& caption) {
  Search s{W(caption)};
  // The return value is no use here, as EnumWindows also returns FALSE when the callback stops it
  // on a match.
  EnumWindows(FindOne, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitForWindow(const std::string& caption, int nMilliseconds) {
  HWND h = nullptr;
  WaitUntil([&] { return (h = FindWindowOf(caption)) != nullptr; }, nMilliseconds);
  return h;
}

namespace {

// #32768 is the system class of popup menus, which show up as top-level windows of their own.
BOOL CALLBACK FindMenu(HWND h, LPARAM l) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid == GetCurrentProcessId() && IsWindowVisible(h) && lstrcmpW(cls, L"#32768") == 0) {
    *reinterpret_cast<HWND*>(l) = h;
    return FALSE;
  }
  return TRUE;
}

// The popup menu that shows; null when none does.
HWND OpenMenu() {
  HWND found = nullptr;
  EnumWindows(FindMenu, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

bool WaitForMenu(int nMilliseconds) {
  return WaitUntil([] { return OpenMenu() != nullptr; }, nMilliseconds);
}

std::vector<std::string> OpenMenuItems() {
  HWND popup = OpenMenu();
  std::vector<std::string> items;
  HMENU menu = popup != nullptr ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) : nullptr;
  for (int i = 0; menu != nullptr && i < GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    // Separators are tested first, since they have no text to report. A grayed "Move" comes out as
    // "Move (grayed)".
    if ((state & MF_SEPARATOR) != 0)
      items.emplace_back();
    else
      items.push_back(U(text) + ((state & MF_GRAYED) != 0 ? " (grayed)" : ""));
  }
  return items;
}

bool WaitGone(const std::string& caption, int nMilliseconds) {
  return WaitUntil([&] { return FindWindowOf(caption) == nullptr; }, nMilliseconds);
}

// The control is asked for its length, then for its text, and the buffer is trimmed to the count
// really copied, which also drops the terminator.
std::string Text(HWND h) {
  std::wstring buf;
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (lstrcmpiW(cls, L"RICHEDIT") == 0) {
    // The transcript in UTF-16 as it holds it, whatever the ANSI code page.
    GETTEXTLENGTHEX gl{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const LRESULT n = SendMessageW(h, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0);
    buf.assign(static_cast<std::size_t>(n) + 1, L'\0');
    GETTEXTEX gt{};
    // The size is in bytes and includes the terminator: five characters make a buffer of six, so
    // 12 bytes.
    gt.cb = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    gt.flags = GT_DEFAULT;
    gt.codepage = 1200;
    buf.resize(static_cast<std::size_t>(
        SendMessageW(h, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(buf.data()))));
  } else {
    buf.assign(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    buf.resize(static_cast<std::size_t>(GetWindowTextW(h, buf.data(), static_cast<int>(buf.size()))));
  }
  std::wstring out;
  for (std::size_t i = 0; i < buf.size(); ++i) {
    // Both "\r\n" and a lone "\r" become one "\n": "a\r\r\nb" turns into "a\n\nb".
    if (buf[i] == L'\r') {
      out += L'\n';
      if (i + 1 < buf.size() && buf[i + 1] == L'\n') ++i;
    } else {
      out += buf[i];
    }
  }
  return U(out);
}

std::string ItemText(HWND dlg, int nID) { return Text(GetDlgItem(dlg, nID)); }

namespace {

// EnumChildWindows also descends into children of children, and hidden ones are not filtered out.
BOOL CALLBACK CollectText(HWND h, LPARAM l) {
  reinterpret_cast<std::vector<std::string>*>(l)->push_back(Text(h));
  return TRUE;
}

BOOL CALLBACK FindIcon(HWND h, LPARAM l) {
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  // The static's type is a number in the low style bits, not a flag, hence the mask and the
  // equality test. The message then confirms that an icon is really set.
  if (lstrcmpiW(cls, L"Static") == 0 && (GetWindowLongW(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
      SendMessageW(h, STM_GETICON, 0, 0) != 0) {
    *reinterpret_cast<bool*>(l) = true;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::vector<std::string> ChildTexts(HWND h) {
  std::vector<std::string> texts;
  EnumChildWindows(h, CollectText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

bool HasIconChild(HWND h) {
  bool found = false;
  EnumChildWindows(h, FindIcon, reinterpret_cast<LPARAM>(&found));
  return found;
}

// GetFocus would see just the calling thread's own input state, so the other thread is asked by
// id. An id of 0 means the foreground thread.
HWND FocusOf(DWORD uiThread) {
  GUITHREADINFO gti{};
  gti.cbSize = sizeof gti;
  if (!GetGUIThreadInfo(uiThread, &gti)) return nullptr;
  return gti.hwndFocus;
}

int Check(HWND dlg, int nID) { return static_cast<int>(SendDlgItemMessageW(dlg, nID, BM_GETCHECK, 0, 0)); }

std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::wstring buf(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
    buf.resize(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf.data()))));
    items.push_back(U(buf));
  }
  return items;
}

void EditSelection(HWND edit, DWORD& start, DWORD& end) {
  // The positions come back through the pointers because the packed return value has just 16 bits
  // for each. Equal values mean a caret with nothing selected.
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
}

// --- Input ---------------------------------------------------------------------

namespace {

void Send(std::vector<INPUT> inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  // The program takes each event in turn; a user is not faster than this.
  Sleep(60);
}

INPUT KeyInput(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

}  // namespace

void Activate(HWND h) {
  SetForegroundWindow(h);
  WaitUntil([h] { return GetForegroundWindow() == h; }, 3000);
}

void Key(WORD vk) { Send({KeyInput(vk, false), KeyInput(vk, true)}); }

void KeyWith(WORD modifier, WORD vk) {
  // The modifier goes down first and up last; left down, it would alter whatever is typed next.
  Send({KeyInput(modifier, false), KeyInput(vk, false), KeyInput(vk, true), KeyInput(modifier, true)});
}

// Each UTF-16 unit travels in the scan field with no virtual key, so the keyboard layout does not
// matter. A character outside the basic plane goes as two units. Each unit costs the 60 ms pause
// in Send.
void Type(const std::string& utf8) {
  for (wchar_t c : W(utf8)) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wScan = static_cast<WORD>(c);
    down.ki.dwFlags = KEYEVENTF_UNICODE;
    INPUT up = down;
    up.ki.dwFlags |= KEYEVENTF_KEYUP;
    Send({down, up});
  }
}

void Click(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  // The button events carry no position and land wherever the cursor is, so it is moved first.
  // Edges at 100 and 180 give x = 140.
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Sleep(30);
  INPUT down{};
  down.type = INPUT_MOUSE;
  down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  INPUT up = down;
  up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  Send({down, up});
}

void ReplaceFieldText(HWND edit, const std::string& utf8) {
  Click(edit);
  Key(VK_END);
  // Shift+Home from the end of the line selects back to its start, and the first character typed
  // replaces the selection. Empty text types nothing, which is why Delete is pressed instead.
  Send({KeyInput(VK_SHIFT, false), KeyInput(VK_HOME, false), KeyInput(VK_HOME, true), KeyInput(VK_SHIFT, true)});
  if (utf8.empty())
    Key(VK_DELETE);
  else
    Type(utf8);
}

HWND OpenOptions(const Session& program) {
  // Wine without a window manager now and then loses a click that comes
  // while the window is still taking the focus; a click that did arrive
  // opens a modal dialog, and the one sent again then reaches a disabled
  // window and does nothing.
  HWND dlg = nullptr;
  for (int attempt = 0; attempt < 3 && dlg == nullptr; ++attempt) {
    Activate(program.Main());
    Click(GetDlgItem(program.Main(), IDC_SETTINGS));
    dlg = WaitForWindow("对话", 7000);
  }
  // Waiting for OK to get the focus keeps the dialog's own initial focus change from arriving
  // after the caller has clicked a field.
  if (dlg != nullptr) WaitUntil([&] { return FocusOf(program.UiThread()) == GetDlgItem(dlg, IDOK); }, 5000);
  return dlg;
}

// The click on the check box is expected to enable the count field, and typing waits for that
// because a disabled field takes no input. A false return after the dialog has opened can leave it
// open; the session's destructor closes remaining dialogs.
bool SetRequestCount(const Session& program, int n) {
  HWND dlg = OpenOptions(program);
  if (dlg == nullptr) return false;
  Click(GetDlgItem(dlg, IDC_ALLOW_LOOP));
  if (!WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dlg, IDC_COUNT)) != FALSE; })) return false;
  ReplaceFieldText(GetDlgItem(dlg, IDC_COUNT), std::to_string(n));
  Click(GetDlgItem(dlg, IDOK));
  if (!WaitGone("对话")) return false;
  Activate(program.Main());
  return true;
}

}  // namespace user
