// A view window over Win32: a top-level window owned by the owner's dialog,
// its picture painted with GDI through the drawing context.
#include "framework/win32/AfxWin32.h"
#include "framework/win32/ViewWindow.h"

#include <string>

namespace {

class AfxDrawContextGdi final : public CDrawContext {
 public:
  explicit AfxDrawContextGdi(afxw::Hdc dc) : m_dc(dc) {}
  void FillRect(int left, int top, int right, int bottom, DrawColour colour) override {
    afxw::GdiFill(m_dc, left, top, right, bottom, colour);
  }
  void Line(int x0, int y0, int x1, int y1, DrawColour colour) override { afxw::GdiLine(m_dc, x0, y0, x1, y1, colour); }
  void Text(int x, int y, const char* pszText, DrawColour colour, Align align) override {
    afxw::GdiText(m_dc, x, y, pszText != nullptr ? pszText : "", colour, static_cast<int>(align));
  }
  int TextWidth(const char* pszText) override { return afxw::GdiTextWidth(m_dc, pszText != nullptr ? pszText : ""); }
  int TextHeight() override { return afxw::GdiTextHeight(m_dc); }

 private:
  afxw::Hdc m_dc;
};

}  // namespace

class CViewWndPrivate {
 public:
  CViewWnd* pView = nullptr;
  afxw::Hwnd hWnd = nullptr;
  afxw::Hwnd hOwner = nullptr;
  // The owner's window object, whose Esc the view's closing holds off a while.
  CWnd* pOwnerWnd = nullptr;
  std::string summary;
  afxw::ViewEvents events{};

  static void Paint(void* ctx, afxw::Hdc dc, int cx, int cy) {
    auto* d = static_cast<CViewWndPrivate*>(ctx);
    AfxDrawContextGdi gdi(dc);
    d->pView->OnDraw(gdi, cx, cy);
  }
  static void Close(void* ctx) { static_cast<CViewWndPrivate*>(ctx)->pView->Close(); }
};

CViewWnd::CViewWnd() : m_pImpl(new CViewWndPrivate) {
  m_pImpl->pView = this;
  m_pImpl->events = {m_pImpl, &CViewWndPrivate::Paint, &CViewWndPrivate::Close};
}

CViewWnd::~CViewWnd() {
  afxw::DestroyView(m_pImpl->hWnd);
  delete m_pImpl;
}

BOOL CViewWnd::Open(CWnd* pOwner, LPCTSTR lpszCaption, int cx, int cy) {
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
    afxw::SetViewSummary(d.hWnd, d.summary);
  } else {
    afxw::SetViewCaption(d.hWnd, lpszCaption != nullptr ? lpszCaption : "");
  }
  afxw::ShowView(d.hWnd, true);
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

void CViewWnd::Invalidate() {
  if (IsOpen()) afxw::InvalidateView(m_pImpl->hWnd);
}

void CViewWnd::SetSummary(LPCTSTR lpszText) {
  CViewWndPrivate& d = *m_pImpl;
  const std::string text = lpszText != nullptr ? lpszText : "";
  if (text == d.summary) return;
  d.summary = text;
  if (afxw::ViewAlive(d.hWnd)) afxw::SetViewSummary(d.hWnd, text);
}

namespace {

bool TakesInput(void* ctx) { return static_cast<CWnd*>(ctx)->Impl().nInputHold == 0; }

}  // namespace

void AfxAddKeyCommand(CWnd* pWnd, UINT nKey, BOOL bCtrl, UINT nSysCommand) {
  afxw::AddKeyCommand(AfxHwnd(pWnd), nKey, bCtrl != FALSE, nSysCommand, &TakesInput, pWnd);
}
