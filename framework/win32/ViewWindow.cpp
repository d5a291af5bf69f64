// A view window and key commands over the Windows API; see ViewWindow.h.
#include "framework/win32/ViewWindow.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace afxw {

namespace {

HWND W(Hwnd h) { return static_cast<HWND>(h); }

constexpr wchar_t kViewClass[] = L"TessalyView";
constexpr wchar_t kPictureClass[] = L"TessalyPicture";
constexpr int kPictureId = 99;
constexpr int kPointId = 101;
constexpr int kSummaryId = 100;
constexpr UINT_PTR kFrameTimer = 1;
constexpr DWORD kFrameMs = 15;

struct View {
  ViewEvents events;
  int cx, cy;  // the picture's size now
  int cxMin, cyMin;
  HFONT font;
  int line;  // a line of text, in pixels
  HWND picture;
  HWND point;
  HWND summary;
  DWORD dwLastPaint;
  bool bPaintDue;
  bool bPlaced;
  bool bTracking;
  // What was asked for while the frame's timer runs, asked of the system
  // once it ends: all of it, or these parts.
  bool bFrameTimer;
  bool bAllKept;
  std::vector<RECT> kept;
};

View* ViewOf(HWND h) { return reinterpret_cast<View*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }
View* PictureViewOf(HWND picture) { return ViewOf(GetParent(picture)); }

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

// Under the picture: 4 pixels, the point's line, 2 more, two lines of
// summary, 6 pixels.
int Below(const View& v) { return 4 + v.line + 2 + 2 * v.line + 6; }

void Layout(HWND h, View& v) {
  RECT r{};
  GetClientRect(h, &r);
  v.cx = std::max<int>(1, r.right);
  v.cy = std::max<int>(1, r.bottom - Below(v));
  MoveWindow(v.picture, 0, 0, v.cx, v.cy, TRUE);
  MoveWindow(v.point, 8, v.cy + 4, std::max(1, v.cx - 16), v.line, TRUE);
  MoveWindow(v.summary, 8, v.cy + 4 + v.line + 2, std::max(1, v.cx - 16), 2 * v.line, TRUE);
}

// The rectangles a region is made of, in its own coordinates.
std::vector<PaintRect> RectsOf(HRGN rgn) {
  std::vector<PaintRect> rects;
  const DWORD size = GetRegionData(rgn, 0, nullptr);
  if (size == 0) return rects;
  std::vector<unsigned char> data(size);
  auto* rd = reinterpret_cast<RGNDATA*>(data.data());
  if (GetRegionData(rgn, size, rd) == 0) return rects;
  const auto* r = reinterpret_cast<const RECT*>(rd->Buffer);
  for (DWORD i = 0; i < rd->rdh.nCount; ++i) rects.push_back({r[i].left, r[i].top, r[i].right, r[i].bottom});
  return rects;
}

// Draws part of the picture (all of it: 0, 0, cx, cy) on a bitmap of that
// size, its first pixel the part's first; the caller puts it where it
// wants. With clip (in the picture's coordinates) only what it covers is
// drawn, as covered tells the picture.
HBITMAP Render(HDC like, View& v, const RECT& part, HRGN clip, const std::vector<PaintRect>* covered) {
  HDC mem = CreateCompatibleDC(like);
  HBITMAP bmp = CreateCompatibleBitmap(like, part.right - part.left, part.bottom - part.top);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  HGDIOBJ oldFont = SelectObject(mem, v.font);
  SetBkMode(mem, TRANSPARENT);
  SetViewportOrgEx(mem, -part.left, -part.top, nullptr);
  if (clip != nullptr) {
    // A clip region is in the bitmap's own pixels.
    OffsetRgn(clip, -part.left, -part.top);
    SelectClipRgn(mem, clip);
    OffsetRgn(clip, part.left, part.top);
  }
  v.events.paint(v.events.ctx, mem, v.cx, v.cy, covered);
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBmp);
  DeleteDC(mem);
  return bmp;
}

void Paint(HWND picture, View& v) {
  // What is due, taken before BeginPaint makes it valid.
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  const int kind = update != nullptr ? GetUpdateRgn(picture, update, FALSE) : ERROR;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(picture, &ps);
  const RECT all{0, 0, v.cx, v.cy};
  RECT part{};
  if (IntersectRect(&part, &ps.rcPaint, &all) != FALSE) {
    // Only what changed is painted again: the rest of the picture stays on
    // the screen as it was painted.
    const bool bRegion = kind == SIMPLEREGION || kind == COMPLEXREGION;
    std::vector<PaintRect> covered;
    if (bRegion) covered = RectsOf(update);
    if (covered.empty()) covered.push_back({part.left, part.top, part.right, part.bottom});
    // Painted off the screen and put on it at once: no flicker of a half
    // picture while a run repaints it.
    HBITMAP bmp = Render(dc, v, part, bRegion ? update : nullptr, &covered);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
  }
  EndPaint(picture, &ps);
  if (update != nullptr) DeleteObject(update);
  v.dwLastPaint = GetTickCount();
  v.bPaintDue = false;
}

// Keeps what is asked for (null: all of it) until the frame's timer ends.
void Keep(View& v, const RECT* part) {
  // More parts than a frame of replies asks for cost more than all.
  constexpr std::size_t kMostKept = 64;
  if (part == nullptr || v.kept.size() >= kMostKept) {
    v.bAllKept = true;
    v.kept.clear();
  } else if (!v.bAllKept) {
    v.kept.push_back(*part);
  }
}

// Asks the system to paint part of the picture (null: all of it): at once
// where a paint is due anyway or a frame has passed since the last one,
// else once the frame's time is up.
void Ask(HWND view, View& v, const RECT* part) {
  if (v.bFrameTimer) {
    Keep(v, part);
    return;
  }
  const DWORD since = GetTickCount() - v.dwLastPaint;
  if (v.bPaintDue || since >= kFrameMs) {
    InvalidateRect(v.picture, part, FALSE);
  } else {
    Keep(v, part);
    v.bFrameTimer = true;
    SetTimer(view, kFrameTimer, kFrameMs - since, nullptr);
  }
  v.bPaintDue = true;
}

void FrameDue(HWND view, View& v) {
  KillTimer(view, kFrameTimer);
  v.bFrameTimer = false;
  if (v.bAllKept) InvalidateRect(v.picture, nullptr, FALSE);
  for (const RECT& r : v.kept) InvalidateRect(v.picture, &r, FALSE);
  v.bAllKept = false;
  v.kept.clear();
}

void ShowMenu(HWND picture, View& v, POINT at) {
  if (v.events.menuAllowed != nullptr && !v.events.menuAllowed(v.events.ctx)) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  for (const ViewEvents::MenuItem& item : v.events.menu(v.events.ctx)) {
    if ((item.nFlags & MF_SEPARATOR) != 0)
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else
      AppendMenuW(menu, MF_STRING | (item.nFlags & (MF_GRAYED | MF_DISABLED)), item.nID, Wide(item.text).c_str());
  }
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, picture, nullptr));
  DestroyMenu(menu);
  if (chosen != 0) v.events.command(v.events.ctx, chosen);
}

// Where a menu asked for from the keyboard opens: the middle of the
// picture, in screen coordinates.
POINT Middle(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  POINT at{r.right / 2, r.bottom / 2};
  ClientToScreen(h, &at);
  return at;
}

LRESULT CALLBACK PictureProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  View* v = PictureViewOf(h);
  if (v == nullptr) return DefWindowProcW(h, msg, w, l);
  switch (msg) {
    case WM_PAINT:
      Paint(h, *v);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
      SetFocus(h);
      return 0;
    case WM_MOUSEMOVE:
      if (!v->bTracking) {
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, h, 0};
        v->bTracking = TrackMouseEvent(&t) != FALSE;
      }
      v->events.pointer(v->events.ctx, static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
      return 0;
    case WM_MOUSELEAVE:
      v->bTracking = false;
      v->events.pointer(v->events.ctx, -1, -1);
      return 0;
    case WM_KEYDOWN: {
      const bool ctrl = GetKeyState(VK_CONTROL) < 0;
      if (w == VK_ESCAPE && !ctrl) {
        v->events.close(v->events.ctx);
        return 0;
      }
      if ((w == VK_F10 && GetKeyState(VK_SHIFT) < 0) || w == VK_APPS) {
        ShowMenu(h, *v, Middle(h));
        return 0;
      }
      if (GetKeyState(VK_MENU) >= 0 && v->events.key(v->events.ctx, static_cast<unsigned>(w), ctrl)) return 0;
      break;
    }
    case WM_SYSKEYDOWN:
      if (w == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
        ShowMenu(h, *v, Middle(h));
        return 0;
      }
      break;
    case WM_CONTEXTMENU: {
      POINT at{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      if (at.x == -1 && at.y == -1) at = Middle(h);
      ShowMenu(h, *v, at);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(h, msg, w, l);
}

LRESULT CALLBACK ViewProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  View* v = ViewOf(h);
  if (v == nullptr) return DefWindowProcW(h, msg, w, l);
  switch (msg) {
    case WM_SIZE:
      if (v->picture != nullptr && w != SIZE_MINIMIZED) Layout(h, *v);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(l);
      RECT r{0, 0, v->cxMin, v->cyMin + Below(*v)};
      AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)), FALSE, 0);
      mm->ptMinTrackSize.x = r.right - r.left;
      mm->ptMinTrackSize.y = r.bottom - r.top;
      return 0;
    }
    case WM_SETFOCUS:
      // The picture takes the keyboard whenever the window does.
      if (v->picture != nullptr) SetFocus(v->picture);
      return 0;
    case WM_TIMER:
      if (w == kFrameTimer) FrameDue(h, *v);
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
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(h, &r);
      r.top = v->cy;
      FillRect(reinterpret_cast<HDC>(w), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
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
  const bool view = RegisterClassExW(&wc) != 0;
  wc.lpfnWndProc = PictureProc;
  wc.lpszClassName = kPictureClass;
  s_bDone = view && RegisterClassExW(&wc) != 0;
}

HWND MakeStatic(HWND parent, int id, HFONT font) {
  HWND s = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 1, 1, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (s != nullptr) SendMessageW(s, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return s;
}

// The system's words for an error code, in the system's language.
std::string SystemError(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring w = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L' ' || w.back() == L'.' || w.back() == L'。'))
    w.pop_back();
  return w.empty() ? "error " + std::to_string(code) : Narrow(w);
}

}  // namespace

Hwnd CreateView(Hwnd owner, std::string_view caption, int cx, int cy, const ViewEvents* events) {
  RegisterViewClass();
  HFONT font = MakeFont();
  auto* v = new View{*events, cx, cy, 1, 1, font, LineHeight(font), nullptr, nullptr, nullptr, 0, false, false, false, false, false, {}};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                      WS_CLIPCHILDREN;
  RECT r{0, 0, cx, cy + Below(*v)};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  HWND h = CreateWindowExW(0, kViewClass, Wide(caption).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                           r.right - r.left, r.bottom - r.top, W(owner), nullptr, GetModuleHandleW(nullptr), v);
  if (h == nullptr) {
    DeleteObject(font);
    delete v;
    return nullptr;
  }
  // The picture is a window of its own that takes the keyboard and the
  // pointer; its text is its name for a screen reader. The two lines under
  // it are real text controls, read with the window's name.
  v->picture = CreateWindowExW(0, kPictureClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, cx, cy, h,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPictureId)), GetModuleHandleW(nullptr),
                               nullptr);
  v->point = MakeStatic(h, kPointId, font);
  v->summary = MakeStatic(h, kSummaryId, font);
  Layout(h, *v);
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

void ShowView(Hwnd view, bool bPlaceBesideOwner, Hwnd keepClear) {
  View* v = ViewOf(W(view));
  if (v == nullptr) return;
  if (bPlaceBesideOwner && !v->bPlaced) {
    v->bPlaced = true;
    HWND owner = GetWindow(W(view), GW_OWNER);
    RECT o{}, me{}, keep{};
    GetWindowRect(W(view), &me);
    const LONG cx = me.right - me.left;
    const LONG cy = me.bottom - me.top;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : W(view), MONITOR_DEFAULTTOPRIMARY), &mi);
    long x = mi.rcWork.left, y = mi.rcWork.top;
    if (owner != nullptr && GetWindowRect(owner, &o) != FALSE) {
      if (keepClear != nullptr) GetWindowRect(W(keepClear), &keep);
      const long ownerRect[4] = {o.left, o.top, o.right, o.bottom};
      const long area[4] = {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
      const long keepRect[4] = {keep.left, keep.top, keep.right, keep.bottom};
      PlaceBeside(ownerRect, cx, cy, area, keepRect, x, y);
    }
    SetWindowPos(W(view), nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(W(view), SW_SHOW);
  SetForegroundWindow(W(view));
  SetActiveWindow(W(view));
  SetFocus(v->picture != nullptr ? v->picture : W(view));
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

void SetViewPoint(Hwnd view, std::string_view text) {
  View* v = ViewOf(W(view));
  if (v != nullptr && v->point != nullptr) SetWindowTextW(v->point, Wide(text).c_str());
}

void SetPictureName(Hwnd view, std::string_view name) {
  View* v = ViewOf(W(view));
  if (v == nullptr || v->picture == nullptr) return;
  SetWindowTextW(v->picture, Wide(name).c_str());
  // Said to a screen reader as the name of what has the keyboard.
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, v->picture, OBJID_CLIENT, CHILDID_SELF);
}

void SetViewMinimum(Hwnd view, int cx, int cy) {
  View* v = ViewOf(W(view));
  if (v == nullptr) return;
  v->cxMin = cx;
  v->cyMin = cy;
}

Hwnd ViewPicture(Hwnd view) {
  View* v = ViewOf(W(view));
  return v != nullptr ? v->picture : nullptr;
}

void InvalidateView(Hwnd view) {
  if (View* v = ViewOf(W(view)); v != nullptr) Ask(W(view), *v, nullptr);
}

void InvalidateViewPart(Hwnd view, const PaintRect& part) {
  const RECT r{part.left, part.top, part.right, part.bottom};
  if (View* v = ViewOf(W(view)); v != nullptr && r.right > r.left && r.bottom > r.top) Ask(W(view), *v, &r);
}

bool ViewPaintDue(Hwnd view) {
  View* v = ViewOf(W(view));
  return v != nullptr && (v->bFrameTimer || GetUpdateRect(v->picture, nullptr, FALSE) != FALSE);
}

void RaiseView(Hwnd view) {
  if (ViewAlive(view) && IsWindowVisible(W(view)))
    SetWindowPos(W(view), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool RenderView(Hwnd view, std::vector<std::uint32_t>& pixels, int& cx, int& cy) {
  View* v = ViewOf(W(view));
  if (v == nullptr) return false;
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = Render(screen, *v, RECT{0, 0, v->cx, v->cy}, nullptr, nullptr);
  cx = v->cx;
  cy = v->cy;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = cx;
  bi.bmiHeader.biHeight = -cy;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  pixels.assign(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy), 0);
  const int rows = GetDIBits(screen, bmp, 0, static_cast<UINT>(cy), pixels.data(), &bi, DIB_RGB_COLORS);
  DeleteObject(bmp);
  ReleaseDC(nullptr, screen);
  for (std::uint32_t& p : pixels) p &= 0xFFFFFF;  // 0x00RRGGBB, as a DIB holds it
  return rows == cy;
}

bool PromptSave(Hwnd owner, std::string_view proposed, std::string_view filter, std::string_view ext, std::string& path) {
  std::wstring file = Wide(proposed);
  file.resize(std::max<std::size_t>(file.size() + 1, MAX_PATH * 4), L'\0');
  const std::wstring wext = Wide(ext);
  std::wstring wfilter = Wide(filter) + L" (*." + wext + L")";
  wfilter += L'\0';
  wfilter += L"*." + wext;
  wfilter += L'\0';
  wfilter += L'\0';
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = W(owner);
  ofn.lpstrFilter = wfilter.c_str();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrDefExt = wext.c_str();
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_HIDEREADONLY;
  if (GetSaveFileNameW(&ofn) == FALSE) return false;
  path = Narrow(std::wstring(file.c_str()));
  return true;
}

bool WriteWholeFile(std::string_view path, const std::string& data, std::string& error) {
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    error = SystemError(GetLastError());
    return false;
  }
  std::size_t at = 0;
  while (at < data.size()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size() - at, 1u << 20));
    if (WriteFile(f, data.data() + at, want, &n, nullptr) == FALSE || n == 0) {
      error = SystemError(GetLastError());
      CloseHandle(f);
      return false;
    }
    at += n;
  }
  if (CloseHandle(f) == FALSE) {
    error = SystemError(GetLastError());
    return false;
  }
  return true;
}

bool CopyToClipboard(Hwnd owner, std::string_view text) {
  const std::wstring w = Wide(text);
  if (OpenClipboard(W(owner)) == FALSE) return false;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t));
  bool ok = false;
  if (mem != nullptr) {
    if (void* p = GlobalLock(mem)) {
      std::memcpy(p, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
      GlobalUnlock(mem);
      ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    }
    if (!ok) GlobalFree(mem);
  }
  CloseClipboard();
  return ok;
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

std::uint32_t ThemeColour(bool bText) { return GetSysColor(bText ? COLOR_WINDOWTEXT : COLOR_WINDOW) & 0xFFFFFF; }

// --- Key commands ------------------------------------------------------------------

namespace {

struct KeyCommand {
  HWND hDlg;
  unsigned vk;
  bool bCtrl;
  unsigned nSysCommand;
  bool (*accepts)(void*, unsigned);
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
        if (IsWindowEnabled(k.hDlg) == FALSE || (k.accepts != nullptr && !k.accepts(k.ctx, k.nSysCommand))) continue;
        PostMessageW(k.hDlg, WM_SYSCOMMAND, k.nSysCommand, 0);
        m->message = WM_NULL;
        break;
      }
    }
  }
  return CallNextHookEx(g_hook, code, w, l);
}

}  // namespace

void AddKeyCommand(Hwnd hDlg, unsigned vk, bool bCtrl, unsigned nSysCommand, bool (*accepts)(void*, unsigned),
                   void* ctx) {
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
