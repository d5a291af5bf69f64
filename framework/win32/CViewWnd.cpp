// A view window over Win32: a top-level window owned by the owner's dialog,
// its picture painted with GDI through the drawing context.
#include "framework/win32/AfxWin32.h"
#include "framework/win32/ViewWindow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/PngFile.h"
#include "framework/ViewPlacement.h"

namespace {

class AfxDrawContextGdi final : public CDrawContext {
 public:
  // The whole picture, or only what covered covers.
  AfxDrawContextGdi(afxw::Hdc dc, const std::vector<afxw::PaintRect>* covered) : m_dc(dc), m_covered(covered) {}
  void FillRect(int left, int top, int right, int bottom, DrawColour colour) override {
    afxw::GdiFill(m_dc, left, top, right, bottom, colour);
  }
  void Line(int x0, int y0, int x1, int y1, DrawColour colour) override { afxw::GdiLine(m_dc, x0, y0, x1, y1, colour); }
  void Text(int x, int y, const char* pszText, DrawColour colour, Align align) override {
    const char* text = pszText != nullptr ? pszText : "";
    // Text is the dearest of what a painting draws: left out when no row
    // of it is painted now, or where it stands, with room for a glyph that
    // reaches past its advance (by less than a line).
    if (m_covered != nullptr) {
      const int reach = TextHeight();
      if (!Covers(-kFar, y - reach, kFar, y + 2 * reach)) return;
      const int w = TextWidth(text);
      const int left = align == Centre ? x - w / 2 : align == Right ? x - w : x;
      if (!Covers(left - reach, y - reach, left + w + reach, y + 2 * reach)) return;
    }
    afxw::GdiText(m_dc, x, y, text, colour, static_cast<int>(align));
  }
  int TextWidth(const char* pszText) override { return afxw::GdiTextWidth(m_dc, pszText != nullptr ? pszText : ""); }
  int TextHeight() override { return afxw::GdiTextHeight(m_dc); }
  DrawColour Paper() override { return afxw::ThemeColour(false); }
  DrawColour Ink() override { return afxw::ThemeColour(true); }
  bool Covers(int left, int top, int right, int bottom) override {
    if (m_covered == nullptr) return true;
    if (right <= left || bottom <= top) return false;
    return std::any_of(m_covered->begin(), m_covered->end(), [&](const afxw::PaintRect& r) {
      return left < r.right && r.left < right && top < r.bottom && r.top < bottom;
    });
  }

 private:
  // Farther than any picture reaches.
  static constexpr int kFar = 1 << 20;
  afxw::Hdc m_dc;
  const std::vector<afxw::PaintRect>* m_covered;
};

}  // namespace

namespace afxw {

void PlaceBeside(const long owner[4], long cx, long cy, const long area[4], const long keep[4], long& x, long& y) {
  const auto rect = [](const long r[4]) {
    return RECT{static_cast<LONG>(r[0]), static_cast<LONG>(r[1]), static_cast<LONG>(r[2]), static_cast<LONG>(r[3])};
  };
  const POINT p = AfxPlaceView(rect(owner), static_cast<int>(cx), static_cast<int>(cy), rect(area), rect(keep));
  x = p.x;
  y = p.y;
}

}  // namespace afxw

class CViewWndPrivate {
 public:
  CViewWnd* pView = nullptr;
  afxw::Hwnd hWnd = nullptr;
  afxw::Hwnd hOwner = nullptr;
  // The owner's window object, whose Esc the view's closing holds off a while.
  CWnd* pOwnerWnd = nullptr;
  std::string summary;
  std::string point;
  std::string pictureName;
  int cxMin = 1, cyMin = 1;
  afxw::ViewEvents events{};

  static void Paint(void* ctx, afxw::Hdc dc, int cx, int cy, const std::vector<afxw::PaintRect>* covered) {
    auto* d = static_cast<CViewWndPrivate*>(ctx);
    AfxDrawContextGdi gdi(dc, covered);
    d->pView->OnDraw(gdi, cx, cy);
  }
  static void Close(void* ctx) { static_cast<CViewWndPrivate*>(ctx)->pView->Close(); }
  static void Pointer(void* ctx, int x, int y) { static_cast<CViewWndPrivate*>(ctx)->pView->OnPointer(x, y); }
  static bool Key(void* ctx, unsigned vk, bool bCtrl) {
    // Letters and the keys a view is told of, as the framework numbers them.
    const bool told = (vk >= 'A' && vk <= 'Z') || (vk >= VK_PRIOR && vk <= VK_DOWN);
    return told && static_cast<CViewWndPrivate*>(ctx)->pView->OnViewKey(vk, bCtrl ? TRUE : FALSE) != FALSE;
  }
  static std::vector<afxw::ViewEvents::MenuItem> Menu(void* ctx) {
    std::vector<afxw::ViewEvents::MenuItem> items;
    for (const AfxMenuItems::Item& i : static_cast<CViewWndPrivate*>(ctx)->pView->ContextMenu().Impl().items.Items())
      items.push_back({i.nFlags, static_cast<unsigned>(i.nID), i.strText});
    return items;
  }
  static void Command(void* ctx, unsigned nID) { static_cast<CViewWndPrivate*>(ctx)->pView->OnViewCommand(nID); }
  static bool MenuAllowed(void* ctx) {
    // A menu has a loop of its own, which would hold up a run of the owner.
    const CWnd* owner = static_cast<CViewWndPrivate*>(ctx)->pOwnerWnd;
    return owner == nullptr || owner->Impl().nInputHold == 0;
  }
  std::string Heard() const { return point.empty() ? pictureName : point; }
};

CViewWnd::CViewWnd() : m_pImpl(new CViewWndPrivate) {
  m_pImpl->pView = this;
  m_pImpl->events = {m_pImpl,
                     &CViewWndPrivate::Paint,
                     &CViewWndPrivate::Close,
                     &CViewWndPrivate::Pointer,
                     &CViewWndPrivate::Key,
                     &CViewWndPrivate::Menu,
                     &CViewWndPrivate::Command,
                     &CViewWndPrivate::MenuAllowed};
}

CViewWnd::~CViewWnd() {
  afxw::DestroyView(m_pImpl->hWnd);
  delete m_pImpl;
}

BOOL CViewWnd::Open(CWnd* pOwner, LPCTSTR lpszCaption, int cx, int cy, const CWnd* pKeepClear) {
  CViewWndPrivate& d = *m_pImpl;
  afxw::Hwnd owner = AfxHwnd(pOwner);
  // A view made for a window that has ended goes with it.
  if (d.hWnd != nullptr && (!afxw::ViewAlive(d.hWnd) || d.hOwner != owner)) {
    afxw::DestroyView(d.hWnd);
    d.hWnd = nullptr;
  }
  if (d.hWnd == nullptr) {
    d.hWnd = afxw::CreateView(owner, lpszCaption != nullptr ? lpszCaption : "", cx, cy, &d.events);
    if (d.hWnd == nullptr) return FALSE;
    d.hOwner = owner;
    d.pOwnerWnd = pOwner != nullptr && pOwner->Impl().pParent != nullptr ? pOwner->Impl().pParent : pOwner;
    afxw::SetViewMinimum(d.hWnd, d.cxMin, d.cyMin);
    afxw::SetViewSummary(d.hWnd, d.summary);
    afxw::SetViewPoint(d.hWnd, d.point);
    afxw::SetPictureName(d.hWnd, d.Heard());
  } else {
    afxw::SetViewCaption(d.hWnd, lpszCaption != nullptr ? lpszCaption : "");
  }
  afxw::ShowView(d.hWnd, true, AfxHwnd(pKeepClear));
  return TRUE;
}

void CViewWnd::Close() {
  CViewWndPrivate& d = *m_pImpl;
  if (!afxw::ViewAlive(d.hWnd)) return;
  // An Esc that closed the view, pressed again or held, is not one for the
  // owner (alive, since the system destroys the view with it).
  if (afxw::IsVisible(d.hWnd) && d.pOwnerWnd != nullptr) AfxStartEscapeGrace(d.pOwnerWnd->Impl().esc);
  afxw::HideView(d.hWnd, d.hOwner);
}

BOOL CViewWnd::IsOpen() const {
  return afxw::ViewAlive(m_pImpl->hWnd) && afxw::IsVisible(m_pImpl->hWnd) ? TRUE : FALSE;
}

void CViewWnd::SetMinimumSize(int cx, int cy) {
  m_pImpl->cxMin = cx;
  m_pImpl->cyMin = cy;
  if (afxw::ViewAlive(m_pImpl->hWnd)) afxw::SetViewMinimum(m_pImpl->hWnd, cx, cy);
}

void CViewWnd::BringToTop() {
  if (IsOpen()) afxw::RaiseView(m_pImpl->hWnd);
}

void CViewWnd::Invalidate() {
  if (IsOpen()) afxw::InvalidateView(m_pImpl->hWnd);
}

void CViewWnd::InvalidateRect(int left, int top, int right, int bottom) {
  if (right > left && bottom > top && IsOpen()) afxw::InvalidateViewPart(m_pImpl->hWnd, {left, top, right, bottom});
}

void CViewWnd::SetSummary(LPCTSTR lpszText) {
  CViewWndPrivate& d = *m_pImpl;
  const std::string text = lpszText != nullptr ? lpszText : "";
  if (text == d.summary) return;
  d.summary = text;
  if (afxw::ViewAlive(d.hWnd)) afxw::SetViewSummary(d.hWnd, text);
}

void CViewWnd::SetPointText(LPCTSTR lpszText) {
  CViewWndPrivate& d = *m_pImpl;
  const std::string text = lpszText != nullptr ? lpszText : "";
  if (text == d.point) return;
  d.point = text;
  if (!afxw::ViewAlive(d.hWnd)) return;
  afxw::SetViewPoint(d.hWnd, text);
  // The picture's name says where the user is: a screen reader speaks a
  // change of the name of what has the keyboard.
  afxw::SetPictureName(d.hWnd, d.Heard());
}

void CViewWnd::SetPictureName(LPCTSTR lpszName) {
  CViewWndPrivate& d = *m_pImpl;
  d.pictureName = lpszName != nullptr ? lpszName : "";
  if (afxw::ViewAlive(d.hWnd)) afxw::SetPictureName(d.hWnd, d.Heard());
}

void CViewWnd::PromptSaveFile(LPCTSTR lpszProposed, LPCTSTR lpszFilter, LPCTSTR lpszExt, UINT nID) {
  std::string path;
  if (afxw::PromptSave(m_pImpl->hWnd, lpszProposed != nullptr ? lpszProposed : "", lpszFilter != nullptr ? lpszFilter : "",
                       lpszExt != nullptr ? lpszExt : "", path))
    OnSavePath(nID, path.c_str());
}

// The common dialog runs a loop of its own on the window's thread, where a
// run's sends and waits are too: while it is open, the run stands still.
BOOL CViewWnd::PromptKeepsRunning() { return FALSE; }

BOOL CViewWnd::SavePicture(LPCTSTR lpszPath, CString& strError) {
  std::vector<std::uint32_t> pixels;
  int cx = 0, cy = 0;
  if (!afxw::RenderView(m_pImpl->hWnd, pixels, cx, cy)) {
    strError = "no picture";
    return FALSE;
  }
  std::string error;
  if (!afxw::WriteWholeFile(lpszPath != nullptr ? lpszPath : "", AfxEncodePng(cx, cy, pixels.data()), error)) {
    strError = error;
    return FALSE;
  }
  return TRUE;
}

int CViewWnd::MessageBox(LPCTSTR lpszText, UINT nType) {
  afxw::Hwnd owner = afxw::ViewAlive(m_pImpl->hWnd) ? m_pImpl->hWnd : m_pImpl->hOwner;
  return afxw::ShowMessageBox(owner, lpszText != nullptr ? lpszText : "", std::string_view(AfxGetAppName()), nType);
}

BOOL AfxWriteFile(LPCTSTR lpszPath, const std::string& data, CString& strError) {
  std::string error;
  if (afxw::WriteWholeFile(lpszPath != nullptr ? lpszPath : "", data, error)) return TRUE;
  strError = error;
  return FALSE;
}

BOOL AfxCopyText(LPCTSTR lpszText) { return afxw::CopyToClipboard(nullptr, lpszText != nullptr ? lpszText : "") ? TRUE : FALSE; }

namespace {

bool TakesInput(void* ctx, unsigned nSysCommand) {
  const CWnd* pWnd = static_cast<CWnd*>(ctx);
  if (pWnd->Impl().nInputHold == 0) return true;
  const std::vector<UINT>& allowed = pWnd->Impl().allowedWhileHeld;
  return std::find(allowed.begin(), allowed.end(), nSysCommand & 0xFFF0) != allowed.end();
}

}  // namespace

void AfxAddKeyCommand(CWnd* pWnd, UINT nKey, BOOL bCtrl, UINT nSysCommand) {
  afxw::AddKeyCommand(AfxHwnd(pWnd), nKey, bCtrl != FALSE, nSysCommand, &TakesInput, pWnd);
}

void AfxAllowWhileHeld(CWnd* pWnd, UINT nSysCommand) {
  if (pWnd == nullptr) return;
  std::vector<UINT>& allowed = pWnd->Impl().allowedWhileHeld;
  if (std::find(allowed.begin(), allowed.end(), nSysCommand & 0xFFF0) == allowed.end())
    allowed.push_back(nSysCommand & 0xFFF0);
}
