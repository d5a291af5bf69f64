// The framework's calls into the Windows API; see Win32Api.h.
#include "framework/win32/Win32Api.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <richedit.h>
#include <oleauto.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace afxw {

namespace {

HWND W(Hwnd h) { return static_cast<HWND>(h); }

}  // namespace

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr,
                        nullptr);
  return out;
}

// --- Windows and their text ------------------------------------------------

std::intptr_t Send(Hwnd h, unsigned msg, std::uintptr_t w, std::intptr_t l) {
  return SendMessageW(W(h), msg, w, l);
}

std::intptr_t SendText(Hwnd h, unsigned msg, std::uintptr_t w, std::string_view text) {
  const std::wstring t = Wide(text);
  return SendMessageW(W(h), msg, w, reinterpret_cast<LPARAM>(t.c_str()));
}

namespace {

// The control keeps a paragraph's end as "\r"; the framework's text, as on
// every other system it runs on, ends a line with "\n".
std::string LineFeeds(std::wstring text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r') {
      out += L'\n';
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else {
      out += text[i];
    }
  }
  return Narrow(out);
}

// Rich Edit 1.0 is an ANSI control: text sent to it with the W calls goes
// through the ANSI code page, and what that page lacks ("☆" in 1252) turns
// into '?'. Its text messages with code page 1200 take UTF-16 as it is.
constexpr UINT kUtf16 = 1200;
constexpr long kRemovePiece = 8192;

// The format that a transcript's window set for what is typed or inserted.
// The control itself forgets it as soon as the caret moves, and gives text
// inserted at the end the format of the paragraph mark there, which is its
// default one; the framework puts the window's format on every insertion.
std::map<HWND, CHARFORMATW>& TypingFormats() {
  static std::map<HWND, CHARFORMATW> s_formats;
  return s_formats;
}

CHARRANGE Selection(HWND h) {
  CHARRANGE cr{0, 0};
  SendMessageW(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
  return cr;
}

// Replaces the selection with t, in the window's format when it set one.
// Each change of a long text costs the control a layout (some 25 ms with
// thousands of lines under Wine): where nothing is selected, as for the
// run's lines at the end, the format goes to the insertion point first, so
// that the text goes in formatted with one change instead of two.
LRESULT ReplaceInFormat(HWND h, const std::wstring& t, bool bCanUndo) {
  const CHARRANGE sel = Selection(h);
  const LONG start = sel.cpMin;
  const auto it = TypingFormats().find(h);
  const bool formatFirst = it != TypingFormats().end() && sel.cpMin == sel.cpMax;
  if (formatFirst) {
    CHARFORMATW f = it->second;
    SendMessageW(h, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
  }
  SETTEXTEX st{static_cast<DWORD>(ST_SELECTION | (bCanUndo ? ST_KEEPUNDO : 0)), kUtf16};
  LRESULT done = SendMessageW(h, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(t.c_str()));
  if (done == 0) done = SendMessageW(h, EM_REPLACESEL, bCanUndo ? TRUE : FALSE, reinterpret_cast<LPARAM>(t.c_str()));
  if (it != TypingFormats().end() && !formatFirst) {
    const LONG end = Selection(h).cpMax;
    CHARRANGE inserted{start, end};
    SendMessageW(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&inserted));
    CHARFORMATW f = it->second;
    SendMessageW(h, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    CHARRANGE caret{end, end};
    SendMessageW(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
  }
  return done;
}

// Wine's Rich Edit 1.0 lays its text out in a rectangle as large as the
// whole window less its border, scroll bars included: the last line of a
// scrolled transcript then stands under the horizontal scroll bar, and no
// scrolling brings it up. The rectangle is kept within the client area,
// one pixel in, as the control has it where it measures right; set when the
// whole text is (the banner, a Clear) and when the control is made anew,
// never looked at on an insertion: asking the control for its rectangle at
// every insertion made Esc to the statistics take over a second with 5000
// lines under Wine.
void FitFormatRect(HWND h) {
  RECT client{};
  RECT fmt{};
  if (GetClientRect(h, &client) == FALSE) return;
  SendMessageW(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fmt));
  const LONG right = client.right - 1;
  const LONG bottom = client.bottom - 1;
  if (fmt.right <= right && fmt.bottom <= bottom) return;
  RECT fitted{fmt.left, fmt.top, std::min(fmt.right, right), std::min(fmt.bottom, bottom)};
  if (fitted.right <= fitted.left || fitted.bottom <= fitted.top) return;
  SendMessageW(h, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&fitted));
}

}  // namespace

std::string GetText(Hwnd h) {
  if (IsRichEdit(h)) {
    GETTEXTLENGTHEX gl{GTL_NUMCHARS | GTL_PRECISE, kUtf16};
    const LRESULT n = SendMessageW(W(h), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0);
    if (n >= 0) {
      std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
      GETTEXTEX gt{};
      gt.cb = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
      gt.flags = GT_DEFAULT;
      gt.codepage = kUtf16;
      const LRESULT got = SendMessageW(W(h), EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt),
                                       reinterpret_cast<LPARAM>(buf.data()));
      if (got > 0 || n == 0) {
        buf.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
        return LineFeeds(std::move(buf));
      }
    }
  }
  const int n = GetWindowTextLengthW(W(h));
  std::wstring buf(static_cast<std::size_t>(std::max(n, 0)) + 1, L'\0');
  const int got = GetWindowTextW(W(h), buf.data(), static_cast<int>(buf.size()));
  buf.resize(static_cast<std::size_t>(std::max(got, 0)));
  return LineFeeds(std::move(buf));
}

void SetText(Hwnd h, std::string_view text) {
  const std::wstring t = Wide(text);
  if (IsRichEdit(h)) {
    FitFormatRect(W(h));
    // The whole text goes in over a selection of all of it: a plain
    // WM_SETTEXT gives the new text the control's default format, and the
    // transcript keeps the one character format its window gave it.
    // An empty control keeps the format set at its insertion point only as
    // long as the selection stays where it is.
    // A long text goes from its end, a piece at a time: Wine's control
    // takes time for each paragraph it removes that grows with the text
    // before it, and the whole of 5000 lines at once costs seconds.
    long n = RichTextLength(h);
    if (n > kRemovePiece) {
      SendMessageW(W(h), WM_SETREDRAW, FALSE, 0);
      for (; n > 0; n -= std::min(n, kRemovePiece)) {
        CHARRANGE piece{std::max(0L, n - kRemovePiece), n};
        SendMessageW(W(h), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&piece));
        SendMessageW(W(h), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
      }
      SendMessageW(W(h), WM_SETREDRAW, TRUE, 0);
      InvalidateRect(W(h), nullptr, TRUE);
    }
    if (n > 0) {
      CHARRANGE all{0, -1};
      SendMessageW(W(h), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
    }
    const LRESULT done = t.empty() ? SendMessageW(W(h), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""))
                                   : ReplaceInFormat(W(h), t, false);
    if (done != 0 || t.empty()) {
      // As after WM_SETTEXT: the caret at the start, the start in view.
      CHARRANGE start{0, 0};
      SendMessageW(W(h), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
      SendMessageW(W(h), EM_SCROLLCARET, 0, 0);
      return;
    }
  }
  SetWindowTextW(W(h), t.c_str());
}

bool ComboItemText(Hwnd h, int nIndex, std::string& text) {
  text.clear();
  const LRESULT n = SendMessageW(W(h), CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex), 0);
  if (n == CB_ERR) return false;
  std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
  const LRESULT got = SendMessageW(W(h), CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buf.data()));
  if (got == CB_ERR) return false;
  buf.resize(static_cast<std::size_t>(got));
  text = Narrow(buf);
  return true;
}

Hwnd GetDlgItem(Hwnd h, int nID) { return ::GetDlgItem(W(h), nID); }

Hwnd FirstChild(Hwnd h) { return ::GetWindow(W(h), GW_CHILD); }

Hwnd NextSibling(Hwnd h) { return ::GetWindow(W(h), GW_HWNDNEXT); }

bool Enable(Hwnd h, bool bEnable) { return ::EnableWindow(W(h), bEnable ? TRUE : FALSE) != FALSE; }

bool IsEnabled(Hwnd h) { return ::IsWindowEnabled(W(h)) != FALSE; }

bool IsVisible(Hwnd h) { return ::IsWindowVisible(W(h)) != FALSE; }

bool IsIconic(Hwnd h) { return ::IsIconic(W(h)) != FALSE; }

bool IsZoomed(Hwnd h) { return ::IsZoomed(W(h)) != FALSE; }

void SetFocus(Hwnd h) { ::SetFocus(W(h)); }

void FocusDialogControl(Hwnd hDlg, Hwnd hCtrl) {
  SendMessageW(W(hDlg), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hCtrl), TRUE);
}

Hwnd GetFocus() { return ::GetFocus(); }

bool IsSelfOrChild(Hwnd parent, Hwnd h) {
  return h != nullptr && (h == parent || ::IsChild(W(parent), W(h)) != FALSE);
}

void GetClientSize(Hwnd h, long& cx, long& cy) {
  RECT r{0, 0, 0, 0};
  ::GetClientRect(W(h), &r);
  cx = r.right - r.left;
  cy = r.bottom - r.top;
}

void UpdateNow(Hwnd h) { RedrawWindow(W(h), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

namespace {

BOOL CALLBACK UpdateOne(HWND h, LPARAM) {
  RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return TRUE;
}

}  // namespace

void UpdateThreadWindows() { EnumThreadWindows(GetCurrentThreadId(), UpdateOne, 0); }

void DropPendingInput() {
  MSG m;
  while (PeekMessageW(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) != FALSE) {
  }
  while (PeekMessageW(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) != FALSE) {
  }
}

namespace {

bool IsUserInput(UINT msg) {
  return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) ||
         (msg >= WM_NCMOUSEMOVE && msg <= WM_NCXBUTTONDBLCLK);
}

}  // namespace

void PumpHeld(Hwnd hTop, CancelHandler onCancel, void* ctx) {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    const bool ours = m.hwnd != nullptr && (m.hwnd == W(hTop) || ::IsChild(W(hTop), m.hwnd) != FALSE);
    if (ours && IsUserInput(m.message)) {
      if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE)
        onCancel(ctx, false);
      else if (m.message == WM_SYSKEYDOWN && m.wParam == VK_F4)
        onCancel(ctx, true);
      else if (m.message == WM_NCLBUTTONDOWN && m.wParam == HTCLOSE)
        onCancel(ctx, true);
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

std::intptr_t DefaultProc(Hwnd h, unsigned msg, std::uintptr_t w, std::intptr_t l) {
  return DefWindowProcW(W(h), msg, w, l);
}

void ChildRect(Hwnd h, long& x, long& y, long& cx, long& cy) {
  RECT r{};
  GetWindowRect(W(h), &r);
  MapWindowPoints(nullptr, ::GetParent(W(h)), reinterpret_cast<POINT*>(&r), 2);
  x = r.left;
  y = r.top;
  cx = r.right - r.left;
  cy = r.bottom - r.top;
}

int DialogLineHeight(Hwnd hDlg) {
  RECT r{0, 0, 4, 8};
  MapDialogRect(W(hDlg), &r);
  return r.bottom;
}

void PlaceBefore(Hwnd h, Hwnd hNext) {
  HWND prev = ::GetWindow(W(hNext), GW_HWNDPREV);
  if (prev == W(h)) return;
  SetWindowPos(W(h), prev != nullptr ? prev : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// --- The transcript ------------------------------------------------------------

bool LoadRichEdit() {
  // Loaded once and kept: the class lives as long as the library.
  static const HMODULE s_lib = LoadLibraryW(L"RICHED32.DLL");
  return s_lib != nullptr;
}

bool IsRichEdit(Hwnd h) {
  wchar_t name[32] = {};
  if (h == nullptr || GetClassNameW(W(h), name, 32) == 0) return false;
  return _wcsicmp(name, L"RICHEDIT") == 0;
}

void RichSetSel(Hwnd h, long nStart, long nEnd) {
  CHARRANGE cr{nStart, nEnd};
  SendMessageW(W(h), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
}

void RichGetSel(Hwnd h, long& nStart, long& nEnd) {
  CHARRANGE cr{0, 0};
  SendMessageW(W(h), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
  nStart = cr.cpMin;
  nEnd = cr.cpMax;
}

void RichReplaceSel(Hwnd h, std::string_view text, bool bCanUndo) {
  if (text.empty()) {
    SendMessageW(W(h), EM_SCROLLCARET, 0, 0);
    return;
  }
  ReplaceInFormat(W(h), Wide(text), bCanUndo);
  SendMessageW(W(h), EM_SCROLLCARET, 0, 0);
}

long RichTextLength(Hwnd h) {
  GETTEXTLENGTHEX gl{GTL_NUMCHARS | GTL_PRECISE, kUtf16};
  const LRESULT n = SendMessageW(W(h), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0);
  return n >= 0 ? static_cast<long>(n) : static_cast<long>(GetWindowTextLengthW(W(h)));
}

int RichLineCount(Hwnd h) { return static_cast<int>(SendMessageW(W(h), EM_GETLINECOUNT, 0, 0)); }

std::string RichLine(Hwnd h, int nLine) {
  if (nLine < 0 || nLine >= RichLineCount(h)) return std::string();
  const LRESULT start = SendMessageW(W(h), EM_LINEINDEX, static_cast<WPARAM>(nLine), 0);
  if (start < 0) return std::string();
  const LRESULT n = SendMessageW(W(h), EM_LINELENGTH, static_cast<WPARAM>(start), 0);
  // EM_GETLINE reads the room it has from the buffer's first character.
  std::wstring buf(static_cast<std::size_t>(std::clamp<LRESULT>(n, 1, 0xFFFF)), L'\0');
  buf[0] = static_cast<wchar_t>(buf.size());
  const LRESULT got = SendMessageW(W(h), EM_GETLINE, static_cast<WPARAM>(nLine), reinterpret_cast<LPARAM>(buf.data()));
  buf.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, static_cast<LRESULT>(buf.size()))));
  while (!buf.empty() && (buf.back() == L'\r' || buf.back() == L'\n')) buf.pop_back();
  return Narrow(buf);
}

bool RichSetCharFormat(Hwnd h, const CharFormat& cf, unsigned scf) {
  // The wide form, told apart by its size: the narrow one would read the
  // face name in the ANSI code page.
  CHARFORMATW w{};
  w.cbSize = sizeof w;
  w.dwMask = cf.dwMask;
  w.dwEffects = cf.dwEffects;
  w.yHeight = cf.yHeight;
  w.yOffset = cf.yOffset;
  w.crTextColor = cf.crTextColor;
  w.bCharSet = cf.bCharSet;
  w.bPitchAndFamily = cf.bPitchAndFamily;
  const std::wstring face = Wide(cf.face);
  face.copy(w.szFaceName, LF_FACESIZE - 1);
  if ((scf & SCF_SELECTION) != 0) TypingFormats()[W(h)] = w;
  return SendMessageW(W(h), EM_SETCHARFORMAT, scf, reinterpret_cast<LPARAM>(&w)) != 0;
}

unsigned RichGetCharFormat(Hwnd h, CharFormat& cf) {
  CHARFORMATW w{};
  w.cbSize = sizeof w;
  SendMessageW(W(h), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&w));
  cf.dwMask = w.dwMask;
  cf.dwEffects = w.dwEffects;
  cf.yHeight = w.yHeight;
  cf.yOffset = w.yOffset;
  cf.crTextColor = w.crTextColor;
  cf.bCharSet = w.bCharSet;
  cf.bPitchAndFamily = w.bPitchAndFamily;
  cf.face = Narrow(std::wstring_view(w.szFaceName));
  return w.dwMask;
}

bool RichTextIsLong(Hwnd h) { return IsRichEdit(h) && RichTextLength(h) > kRemovePiece; }

Hwnd RenewRichEdit(Hwnd h) {
  HWND old = W(h);
  HWND parent = ::GetParent(old);
  if (parent == nullptr) return nullptr;
  const auto style = static_cast<DWORD>(GetWindowLongW(old, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongW(old, GWL_EXSTYLE));
  const int id = GetDlgCtrlID(old);
  long x = 0, y = 0, cx = 0, cy = 0;
  ChildRect(h, x, y, cx, cy);
  const auto font = reinterpret_cast<WPARAM>(reinterpret_cast<HFONT>(SendMessageW(old, WM_GETFONT, 0, 0)));
  const LRESULT limit = SendMessageW(old, EM_GETLIMITTEXT, 0, 0);
  const LRESULT mask = SendMessageW(old, EM_GETEVENTMASK, 0, 0);
  const LRESULT options = SendMessageW(old, EM_GETOPTIONS, 0, 0);
  const bool hadFocus = ::GetFocus() == old;
  HWND before = ::GetWindow(old, GW_HWNDPREV);

  HWND fresh = CreateWindowExW(exStyle, L"RICHEDIT", L"", style & ~static_cast<DWORD>(WS_VISIBLE), x, y, cx, cy,
                               parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(old, GWLP_HINSTANCE)), nullptr);
  if (fresh == nullptr) return nullptr;
  SetWindowPos(fresh, before != nullptr ? before : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  SendMessageW(fresh, WM_SETFONT, font, FALSE);
  if (limit > 0) SendMessageW(fresh, EM_EXLIMITTEXT, 0, limit);
  SendMessageW(fresh, EM_SETEVENTMASK, 0, mask);
  SendMessageW(fresh, EM_SETOPTIONS, ECOOP_SET, options);
  const auto it = TypingFormats().find(old);
  if (it != TypingFormats().end()) {
    CHARFORMATW f = it->second;
    TypingFormats()[fresh] = f;
    SendMessageW(fresh, EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, reinterpret_cast<LPARAM>(&f));
    TypingFormats().erase(old);
  }
  // The old control goes without painting itself once more.
  SendMessageW(old, WM_SETREDRAW, FALSE, 0);
  ShowWindow(old, SW_HIDE);
  if ((style & WS_VISIBLE) != 0) ShowWindow(fresh, SW_SHOWNA);
  if (hadFocus) ::SetFocus(fresh);
  FitFormatRect(fresh);
  DestroyWindow(old);
  return fresh;
}

// --- Message boxes, menus, icons, painting ----------------------------------

int ShowMessageBox(Hwnd owner, std::string_view text, std::string_view caption, unsigned type) {
  return MessageBoxW(W(owner), Wide(text).c_str(), Wide(caption).c_str(), type);
}

int ShowMessageBox(Hwnd owner, std::string_view text, const char* pszCaption, unsigned type) {
  if (pszCaption != nullptr) return ShowMessageBox(owner, text, std::string_view(pszCaption), type);
  return MessageBoxW(W(owner), Wide(text).c_str(), nullptr, type);
}

Hmenu GetSystemMenu(Hwnd h, bool bRevert) { return ::GetSystemMenu(W(h), bRevert ? TRUE : FALSE); }

bool AppendMenuItem(Hmenu m, unsigned flags, std::uintptr_t id, const char* text) {
  if ((flags & MF_SEPARATOR) != 0) return AppendMenuW(static_cast<HMENU>(m), flags, id, nullptr) != FALSE;
  const std::wstring t = Wide(text != nullptr ? text : "");
  return AppendMenuW(static_cast<HMENU>(m), flags, id, t.c_str()) != FALSE;
}

unsigned EnableMenuItem(Hmenu m, unsigned id, unsigned flags) {
  return static_cast<unsigned>(::EnableMenuItem(static_cast<HMENU>(m), id, flags));
}

int MenuItemCount(Hmenu m) { return GetMenuItemCount(static_cast<HMENU>(m)); }

unsigned MenuItemID(Hmenu m, int pos) { return GetMenuItemID(static_cast<HMENU>(m), pos); }

std::string MenuString(Hmenu m, unsigned item, unsigned flags) {
  wchar_t buf[256] = {};
  const int n = GetMenuStringW(static_cast<HMENU>(m), item, buf, 256, flags);
  return Narrow(std::wstring_view(buf, static_cast<std::size_t>(std::max(n, 0))));
}

Hicon IconFromPixels(const std::uint32_t* pPixels, int nSize) {
  const int n = nSize;
  BITMAPV5HEADER bi{};
  bi.bV5Size = sizeof bi;
  bi.bV5Width = n;
  bi.bV5Height = -n;  // top row first
  bi.bV5Planes = 1;
  bi.bV5BitCount = 32;
  bi.bV5Compression = BI_BITFIELDS;
  bi.bV5RedMask = 0x00FF0000;
  bi.bV5GreenMask = 0x0000FF00;
  bi.bV5BlueMask = 0x000000FF;
  bi.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (colour == nullptr) return nullptr;
  std::copy(pPixels, pPixels + static_cast<std::size_t>(n) * static_cast<std::size_t>(n),
            static_cast<std::uint32_t*>(bits));
  HBITMAP mask = CreateBitmap(n, n, 1, 1, nullptr);
  ICONINFO ii{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}

Hicon LoadProgramIcon(int nID, int nSize) {
  return LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nID), IMAGE_ICON, nSize, nSize, LR_DEFAULTCOLOR);
}

std::intptr_t SetWindowIcon(Hwnd h, bool bBig, Hicon icon) {
  return SendMessageW(W(h), WM_SETICON, bBig ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

int SystemMetric(int n) { return GetSystemMetrics(n); }

static_assert(sizeof(PAINTSTRUCT) <= sizeof(PaintState::opaque), "room for the paint state");

Hdc BeginPaint(Hwnd h, PaintState& ps) { return ::BeginPaint(W(h), reinterpret_cast<PAINTSTRUCT*>(ps.opaque)); }

void EndPaint(Hwnd h, PaintState& ps) { ::EndPaint(W(h), reinterpret_cast<PAINTSTRUCT*>(ps.opaque)); }

bool DrawIcon(Hdc dc, int x, int y, Hicon icon) {
  return ::DrawIcon(static_cast<HDC>(dc), x, y, static_cast<HICON>(icon)) != FALSE;
}

void FillRect(Hdc dc, long l, long t, long r, long b, std::uint32_t colour) {
  const RECT rect{l, t, r, b};
  HBRUSH brush = CreateSolidBrush(colour);
  ::FillRect(static_cast<HDC>(dc), &rect, brush);
  DeleteObject(brush);
}

// --- Dialogs -----------------------------------------------------------------

namespace {

// An extended dialog template, built a WORD at a time; DWORD fields go in
// low word first, and every item starts on a DWORD boundary.
class TemplateWriter {
 public:
  void Word(WORD w) { m_words.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(const char* utf8) {
    for (wchar_t c : Wide(utf8 != nullptr ? utf8 : "")) Word(static_cast<WORD>(c));
    Word(0);
  }
  void Ordinal(WORD id) {
    Word(0xFFFF);
    Word(id);
  }
  void AlignDword() {
    if (m_words.size() % 2 != 0) Word(0);
  }
  const WORD* Data() const { return m_words.data(); }

 private:
  std::vector<WORD> m_words;
};

struct DialogRun {
  DialogHandler handler;
  void* ctx;
  EscapeHandler escape;
  HWND hDlg;
};

// The dialogs that run now, innermost last, for the message filter.
std::vector<DialogRun*>& RunningDialogs() {
  static std::vector<DialogRun*> s_runs;
  return s_runs;
}

// The dialog manager's loop shows each message here before IsDialogMessage
// turns Esc into IDCANCEL.
LRESULT CALLBACK DialogMessageFilter(int code, WPARAM w, LPARAM l) {
  if (code == MSGF_DIALOGBOX) {
    const MSG* m = reinterpret_cast<const MSG*>(l);
    if (m != nullptr && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE && m->hwnd != nullptr) {
      const HWND root = GetAncestor(m->hwnd, GA_ROOT);
      for (DialogRun* run : RunningDialogs()) {
        if (run->hDlg == root && run->escape != nullptr) {
          if (run->escape(run->ctx, (m->lParam & (1L << 30)) != 0)) return 1;
          break;
        }
      }
    }
  }
  return CallNextHookEx(nullptr, code, w, l);
}

bool ReturnsDirectly(UINT msg) {
  switch (msg) {
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return true;
    default:
      return false;
  }
}

INT_PTR CALLBACK DialogProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(h, DWLP_USER, l);
    reinterpret_cast<DialogRun*>(l)->hDlg = h;
  }
  auto* run = reinterpret_cast<DialogRun*>(GetWindowLongPtrW(h, DWLP_USER));
  if (run == nullptr) return FALSE;
  std::intptr_t result = 0;
  const bool handled = run->handler(run->ctx, h, msg, w, l, result);
  if (msg == WM_NCDESTROY) SetWindowLongPtrW(h, DWLP_USER, 0);
  if (!handled) return FALSE;
  if (ReturnsDirectly(msg)) return static_cast<INT_PTR>(result);
  SetWindowLongPtrW(h, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace

std::intptr_t RunDialog(const DialogForm& t, Hwnd owner, DialogHandler handler, void* ctx, EscapeHandler escape) {
  TemplateWriter out;
  out.Word(1);       // dlgVer
  out.Word(0xFFFF);  // signature: the extended form
  out.Dword(0);      // helpID
  out.Dword(t.dwExStyle);
  out.Dword(t.dwStyle);
  out.Word(static_cast<WORD>(t.nItems));
  out.Word(static_cast<WORD>(t.x));
  out.Word(static_cast<WORD>(t.y));
  out.Word(static_cast<WORD>(t.cx));
  out.Word(static_cast<WORD>(t.cy));
  out.Word(0);  // no menu
  out.Word(0);  // the standard dialog class
  out.Text(t.pszCaption);
  if ((t.dwStyle & DS_SETFONT) != 0) {
    out.Word(static_cast<WORD>(t.nPointSize));
    out.Word(static_cast<WORD>(t.nWeight));
    out.Word(static_cast<WORD>((t.bItalic ? 1 : 0) | (t.nCharSet << 8)));  // italic, then charset
    out.Text(t.pszFontFace);
  }
  for (int i = 0; i < t.nItems; ++i) {
    const DialogItemForm& item = t.pItems[i];
    out.AlignDword();
    out.Dword(0);  // helpID
    out.Dword(item.dwExStyle);
    out.Dword(item.dwStyle);
    out.Word(static_cast<WORD>(item.x));
    out.Word(static_cast<WORD>(item.y));
    out.Word(static_cast<WORD>(item.cx));
    out.Word(static_cast<WORD>(item.cy));
    out.Dword(static_cast<DWORD>(item.nID));
    out.Text(item.pszClass);
    if (item.nIcon != 0)
      out.Ordinal(static_cast<WORD>(item.nIcon));  // the icon resource, by number
    else
      out.Text(item.pszText);
    out.Word(0);  // no creation data
  }
  DialogRun run{handler, ctx, escape, nullptr};
  // One filter for the thread while any dialog runs, nested ones too.
  static HHOOK s_filter = nullptr;
  if (RunningDialogs().empty())
    s_filter = SetWindowsHookExW(WH_MSGFILTER, DialogMessageFilter, nullptr, GetCurrentThreadId());
  RunningDialogs().push_back(&run);
  const INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(out.Data()),
                                            W(owner), DialogProc, reinterpret_cast<LPARAM>(&run));
  std::erase(RunningDialogs(), &run);
  if (RunningDialogs().empty() && s_filter != nullptr) {
    UnhookWindowsHookEx(s_filter);
    s_filter = nullptr;
  }
  return r;
}

void EndDialog(Hwnd h, int nResult) { ::EndDialog(W(h), nResult); }

void CentreDialog(Hwnd h, Hwnd owner) {
  RECT r{};
  GetWindowRect(W(h), &r);
  const HMONITOR mon = MonitorFromWindow(W(owner != nullptr ? owner : h), MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(mon, &mi);
  const RECT area = mi.rcWork;
  POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  if (owner != nullptr && ::IsWindowVisible(W(owner)) && !::IsIconic(W(owner))) {
    RECT o{};
    GetWindowRect(W(owner), &o);
    centre = POINT{(o.left + o.right) / 2, (o.top + o.bottom) / 2};
  }
  const LONG cx = r.right - r.left;
  const LONG cy = r.bottom - r.top;
  LONG x = centre.x - cx / 2;
  LONG y = centre.y - cy / 2;
  // Kept inside the work area.
  x = std::max(area.left, std::min(x, area.right - cx));
  y = std::max(area.top, std::min(y, area.bottom - cy));
  SetWindowPos(W(h), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int RunMessageLoop() {
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return static_cast<int>(m.wParam);
}

namespace {

bool WriteAll(HANDLE h, const std::string& bytes) {
  DWORD done = 0;
  return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) != FALSE &&
         done == bytes.size();
}

// Windows' own line ends, for a console or a file read with Notepad.
std::string CrLf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

bool WriteForCommandLine(std::string_view text, bool bError, const char* pszCaption) {
  const DWORD which = bError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  HANDLE h = GetStdHandle(which);
  if (h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN)
    return WriteAll(h, CrLf(text));
  // Typed in a console (cmd, PowerShell): a window program has none of its
  // own, so it writes to that one, in its code page's UTF-16.
  if (AttachConsole(ATTACH_PARENT_PROCESS) != FALSE) {
    HANDLE con = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             0, nullptr);
    if (con != INVALID_HANDLE_VALUE) {
      const std::wstring w = Wide(CrLf(text));
      DWORD done = 0;
      const bool ok = WriteConsoleW(con, w.c_str(), static_cast<DWORD>(w.size()), &done, nullptr) != FALSE;
      CloseHandle(con);
      FreeConsole();
      if (ok) return true;
    } else {
      FreeConsole();
    }
  }
  // Started from Explorer or a shortcut: a box says it.
  std::string shown(text);
  while (!shown.empty() && shown.back() == '\n') shown.pop_back();
  MessageBoxW(nullptr, Wide(shown).c_str(), Wide(pszCaption != nullptr ? pszCaption : "").c_str(),
              MB_OK | (bError ? MB_ICONERROR : MB_ICONINFORMATION));
  return true;
}

std::string ProgramName() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  const std::size_t slash = p.find_last_of(L"\\/");
  if (slash != std::wstring::npos) p.erase(0, slash + 1);
  const std::size_t dot = p.find_last_of(L'.');
  if (dot != std::wstring::npos && dot > 0) p.erase(dot);
  return Narrow(p);
}

}  // namespace afxw

// --- Announcements ---------------------------------------------------------------

namespace afxw {

namespace {

// UI Automation's entry points, looked up where they are: the notification
// event is missing from older systems (and from Wine 8), and the program
// starts on them all the same.
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IUnknown**);
using RaiseNotificationEvent = HRESULT(WINAPI*)(IUnknown*, int, int, BSTR, BSTR);
// NotificationKind_ActionCompleted; NotificationProcessing_MostRecent.
constexpr int kActionCompleted = 2;
constexpr int kMostRecent = 3;

}  // namespace

bool Announce(Hwnd h, std::string_view text) {
  static const HMODULE s_hUia = LoadLibraryW(L"uiautomationcore.dll");
  static const auto s_pfnHostProvider =
      s_hUia != nullptr ? reinterpret_cast<HostProviderFromHwnd>(
                             reinterpret_cast<void*>(GetProcAddress(s_hUia, "UiaHostProviderFromHwnd")))
                       : nullptr;
  static const auto s_pfnRaise =
      s_hUia != nullptr ? reinterpret_cast<RaiseNotificationEvent>(
                             reinterpret_cast<void*>(GetProcAddress(s_hUia, "UiaRaiseNotificationEvent")))
                       : nullptr;
  if (s_pfnHostProvider == nullptr || s_pfnRaise == nullptr || h == nullptr || text.empty()) return false;
  IUnknown* provider = nullptr;
  if (FAILED(s_pfnHostProvider(W(h), &provider)) || provider == nullptr) return false;
  BSTR display = SysAllocString(Wide(text).c_str());
  BSTR activity = SysAllocString(L"Tessaly.RunEnded");
  const HRESULT hr = s_pfnRaise(provider, kActionCompleted, kMostRecent, display, activity);
  SysFreeString(activity);
  SysFreeString(display);
  provider->Release();
  return SUCCEEDED(hr);
}

}  // namespace afxw
