// A view window and key commands over the Windows API; see ViewWindow.h.
#include "framework/win32/ViewWindow.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace afxw {

namespace {

HWND W(Hwnd h) { return static_cast<HWND>(h); }

constexpr wchar_t kViewClass[] = L"TessalyView";
constexpr int kSummaryId = 100;
constexpr UINT_PTR kFrameTimer = 1;
constexpr DWORD kFrameMs = 15;

struct View {
  ViewEvents events;
  int cx, cy;
  HFONT font;
  HWND summary;
  DWORD dwLastPaint;
  bool bPaintDue;
  bool bPlaced;
};

View* ViewOf(HWND h) { return reinterpret_cast<View*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

// The font the dialogs are written in: 宋体 at 9 points.
HFONT MakeFont() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return CreateFontW(-MulDiv(9, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"宋体");
}

int LineHeight(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

void Paint(HWND h, View& v) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  // Painted off the screen and put on it at once: no flicker of a half
  // picture while a run repaints it.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, v.cx, v.cy);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  HGDIOBJ oldFont = SelectObject(mem, v.font);
  SetBkMode(mem, TRANSPARENT);
  v.events.paint(v.events.ctx, mem, v.cx, v.cy);
  BitBlt(dc, 0, 0, v.cx, v.cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);
  EndPaint(h, &ps);
  v.dwLastPaint = GetTickCount();
  v.bPaintDue = false;
}

LRESULT CALLBACK ViewProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  View* v = ViewOf(h);
  if (v == nullptr) return DefWindowProcW(h, msg, w, l);
  switch (msg) {
    case WM_PAINT:
      Paint(h, *v);
      return 0;
    case WM_ERASEBKGND: {
      // The picture covers its part; the rest is the dialogs' face.
      RECT r{};
      GetClientRect(h, &r);
      r.top = v->cy;
      FillRect(reinterpret_cast<HDC>(w), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_TIMER:
      if (w == kFrameTimer) {
        KillTimer(h, kFrameTimer);
        RECT r{0, 0, v->cx, v->cy};
        InvalidateRect(h, &r, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      if (w == VK_ESCAPE) {
        v->events.close(v->events.ctx);
        return 0;
      }
      break;
    case WM_CLOSE:
      v->events.close(v->events.ctx);
      return 0;
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_NCDESTROY:
      // Destroyed by DestroyView, or by the system with its owner.
      SetWindowLongPtrW(h, GWLP_USERDATA, 0);
      KillTimer(h, kFrameTimer);
      DeleteObject(v->font);
      delete v;
      return DefWindowProcW(h, msg, w, l);
    default:
      break;
  }
  return DefWindowProcW(h, msg, w, l);
}

void RegisterViewClass() {
  static bool s_bDone = false;
  if (s_bDone) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ViewProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kViewClass;
  s_bDone = RegisterClassExW(&wc) != 0;
}

}  // namespace

Hwnd CreateView(Hwnd owner, std::string_view caption, int cx, int cy, const ViewEvents* events) {
  RegisterViewClass();
  auto* v = new View{*events, cx, cy, MakeFont(), nullptr, 0, false, false};
  const int line = LineHeight(v->font);
  // Two lines for the summary, where a long one breaks.
  const int cyClient = cy + 4 + 2 * line + 6;
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  RECT r{0, 0, cx, cyClient};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  HWND h = CreateWindowExW(0, kViewClass, Wide(caption).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                           r.right - r.left, r.bottom - r.top, W(owner), nullptr, GetModuleHandleW(nullptr), v);
  if (h == nullptr) {
    DeleteObject(v->font);
    delete v;
    return nullptr;
  }
  // The summary is a real text control: a screen reader reads it with the
  // window's name.
  v->summary = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 8, cy + 4,
                               cx - 16, 2 * line, h, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSummaryId)),
                               GetModuleHandleW(nullptr), nullptr);
  if (v->summary != nullptr) SendMessageW(v->summary, WM_SETFONT, reinterpret_cast<WPARAM>(v->font), FALSE);
  return h;
}

void DestroyView(Hwnd view) {
  if (ViewAlive(view)) DestroyWindow(W(view));
}

bool ViewAlive(Hwnd view) {
  if (view == nullptr || IsWindow(W(view)) == FALSE) return false;
  // A handle the system has given to another window since is not the view.
  wchar_t name[32] = {};
  GetClassNameW(W(view), name, 32);
  return std::wstring(name) == kViewClass && ViewOf(W(view)) != nullptr;
}

void ShowView(Hwnd view, bool bPlaceBesideOwner) {
  View* v = ViewOf(W(view));
  if (v == nullptr) return;
  if (bPlaceBesideOwner && !v->bPlaced) {
    v->bPlaced = true;
    HWND owner = GetWindow(W(view), GW_OWNER);
    RECT o{}, me{};
    GetWindowRect(W(view), &me);
    const LONG cx = me.right - me.left;
    const LONG cy = me.bottom - me.top;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : W(view), MONITOR_DEFAULTTOPRIMARY), &mi);
    LONG x = mi.rcWork.left, y = mi.rcWork.top;
    if (owner != nullptr && GetWindowRect(owner, &o) != FALSE) {
      x = o.right + 8;
      y = o.top;
    }
    // Beside the owner where the work area has room, else inside its edge.
    x = std::max(mi.rcWork.left, std::min(x, mi.rcWork.right - cx));
    y = std::max(mi.rcWork.top, std::min(y, mi.rcWork.bottom - cy));
    SetWindowPos(W(view), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(W(view), SW_SHOW);
  SetForegroundWindow(W(view));
  SetActiveWindow(W(view));
  SetFocus(W(view));
}

void HideView(Hwnd view, Hwnd owner) {
  if (!IsWindowVisible(W(view))) return;
  // The owner takes the keyboard first; the dialog manager gives its focus
  // back to the control that had it.
  if (owner != nullptr && IsWindowVisible(W(owner))) {
    SetForegroundWindow(W(owner));
    SetActiveWindow(W(owner));
  }
  ShowWindow(W(view), SW_HIDE);
}

void SetViewCaption(Hwnd view, std::string_view caption) { SetWindowTextW(W(view), Wide(caption).c_str()); }

void SetViewSummary(Hwnd view, std::string_view text) {
  View* v = ViewOf(W(view));
  if (v != nullptr && v->summary != nullptr) SetWindowTextW(v->summary, Wide(text).c_str());
}

void InvalidateView(Hwnd view) {
  View* v = ViewOf(W(view));
  if (v == nullptr || v->bPaintDue) return;
  v->bPaintDue = true;
  const DWORD since = GetTickCount() - v->dwLastPaint;
  if (since >= kFrameMs) {
    RECT r{0, 0, v->cx, v->cy};
    InvalidateRect(W(view), &r, FALSE);
  } else {
    SetTimer(W(view), kFrameTimer, kFrameMs - since, nullptr);
  }
}

// --- Drawing -------------------------------------------------------------------

void GdiFill(Hdc dc, int l, int t, int r, int b, std::uint32_t colour) {
  if (r <= l || b <= t) return;
  const RECT rect{l, t, r, b};
  // The DC brush costs no object per call; a run repaints often.
  HGDIOBJ old = SelectObject(static_cast<HDC>(dc), GetStockObject(DC_BRUSH));
  SetDCBrushColor(static_cast<HDC>(dc), colour);
  FillRect(static_cast<HDC>(dc), &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  SelectObject(static_cast<HDC>(dc), old);
}

void GdiLine(Hdc dc, int x0, int y0, int x1, int y1, std::uint32_t colour) {
  HDC d = static_cast<HDC>(dc);
  HGDIOBJ old = SelectObject(d, GetStockObject(DC_PEN));
  SetDCPenColor(d, colour);
  MoveToEx(d, x0, y0, nullptr);
  LineTo(d, x1, y1);
  // LineTo leaves out the last pixel; a line here includes both ends.
  SetPixelV(d, x1, y1, colour);
  SelectObject(d, old);
}

void GdiText(Hdc dc, int x, int y, std::string_view text, std::uint32_t colour, int align) {
  HDC d = static_cast<HDC>(dc);
  const std::wstring t = Wide(text);
  SIZE size{};
  GetTextExtentPoint32W(d, t.c_str(), static_cast<int>(t.size()), &size);
  if (align == 1) x -= size.cx / 2;
  if (align == 2) x -= size.cx;
  SetTextColor(d, colour);
  TextOutW(d, x, y, t.c_str(), static_cast<int>(t.size()));
}

int GdiTextWidth(Hdc dc, std::string_view text) {
  const std::wstring t = Wide(text);
  SIZE size{};
  GetTextExtentPoint32W(static_cast<HDC>(dc), t.c_str(), static_cast<int>(t.size()), &size);
  return size.cx;
}

int GdiTextHeight(Hdc dc) {
  TEXTMETRICW tm{};
  GetTextMetricsW(static_cast<HDC>(dc), &tm);
  return tm.tmHeight;
}

// --- Key commands ------------------------------------------------------------------

namespace {

struct KeyCommand {
  HWND hDlg;
  unsigned vk;
  bool bCtrl;
  unsigned nSysCommand;
  bool (*accepts)(void*);
  void* ctx;
};

std::vector<KeyCommand>& KeyCommands() {
  static std::vector<KeyCommand> s_commands;
  return s_commands;
}

HHOOK g_hook = nullptr;

// Sees every message the thread takes from its queue, whichever loop takes
// it (the system's modal dialog loop among them), before it is handled.
LRESULT CALLBACK KeyHook(int code, WPARAM w, LPARAM l) {
  if (code == HC_ACTION && w == PM_REMOVE) {
    auto* m = reinterpret_cast<MSG*>(l);
    if (m->message == WM_KEYDOWN) {
      const bool ctrl = GetKeyState(VK_CONTROL) < 0;
      for (const KeyCommand& k : KeyCommands()) {
        if (k.vk != m->wParam || k.bCtrl != ctrl || GetKeyState(VK_MENU) < 0) continue;
        if (IsWindow(k.hDlg) == FALSE || (m->hwnd != k.hDlg && IsChild(k.hDlg, m->hwnd) == FALSE)) continue;
        if (IsWindowEnabled(k.hDlg) == FALSE || (k.accepts != nullptr && !k.accepts(k.ctx))) continue;
        PostMessageW(k.hDlg, WM_SYSCOMMAND, k.nSysCommand, 0);
        m->message = WM_NULL;
        break;
      }
    }
  }
  return CallNextHookEx(g_hook, code, w, l);
}

}  // namespace

void AddKeyCommand(Hwnd hDlg, unsigned vk, bool bCtrl, unsigned nSysCommand, bool (*accepts)(void*), void* ctx) {
  if (hDlg == nullptr) return;
  // Dialogs that have ended take their keys with them.
  auto& all = KeyCommands();
  all.erase(std::remove_if(all.begin(), all.end(), [](const KeyCommand& k) { return IsWindow(k.hDlg) == FALSE; }),
            all.end());
  all.push_back({W(hDlg), vk, bCtrl, nSysCommand, accepts, ctx});
  if (g_hook == nullptr) g_hook = SetWindowsHookExW(WH_GETMESSAGE, KeyHook, nullptr, GetCurrentThreadId());
}

void RemoveKeyCommands(Hwnd hDlg) {
  auto& all = KeyCommands();
  all.erase(std::remove_if(all.begin(), all.end(), [&](const KeyCommand& k) { return k.hDlg == W(hDlg); }), all.end());
  if (all.empty() && g_hook != nullptr) {
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
}

}  // namespace afxw
