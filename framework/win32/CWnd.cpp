// CWnd over Win32: a window object is a view of one system window.
#include "framework/win32/AfxWin32.h"
#include "framework/CWndObjects.inc"

#include <chrono>
#include <cstdint>

BOOL CWnd::EnableWindow(BOOL bEnable) {
  CWndPrivate& d = *m_pImpl;
  if (d.hWnd == nullptr) return FALSE;
  // The system drops the focus of a control that is disabled with it, and
  // then no key reaches the window (Esc, Tab, Enter) until a click. The
  // window itself takes the keyboard instead, and hands it back.
  CWndPrivate* top = d.pParent != nullptr ? &d.pParent->Impl() : nullptr;
  if (top != nullptr && top->hWnd == nullptr) top = nullptr;
  if (bEnable == FALSE && top != nullptr && afxw::GetFocus() == d.hWnd) {
    top->hFocusWhileDisabled = d.hWnd;
    afxw::SetFocus(top->hWnd);
  }
  const BOOL wasDisabled = afxw::Enable(d.hWnd, bEnable != FALSE) ? TRUE : FALSE;
  if (bEnable != FALSE && top != nullptr && top->hFocusWhileDisabled == d.hWnd) {
    top->hFocusWhileDisabled = nullptr;
    const afxw::Hwnd now = afxw::GetFocus();
    if (now == nullptr || now == top->hWnd) afxw::FocusDialogControl(top->hWnd, d.hWnd);
  }
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  return m_pImpl->hWnd != nullptr && afxw::IsEnabled(m_pImpl->hWnd) ? TRUE : FALSE;
}

void CWnd::SetFocus() {
  if (m_pImpl->hWnd == nullptr) return;
  // Inside a dialog the dialog moves the focus, so that the default button
  // follows it as it does for Tab.
  if (m_pImpl->pParent != nullptr && m_pImpl->pParent->Impl().hWnd != nullptr)
    afxw::FocusDialogControl(m_pImpl->pParent->Impl().hWnd, m_pImpl->hWnd);
  else
    afxw::SetFocus(m_pImpl->hWnd);
}

BOOL CWnd::HasFocus() const {
  return m_pImpl->hWnd != nullptr && afxw::IsSelfOrChild(m_pImpl->hWnd, afxw::GetFocus()) ? TRUE : FALSE;
}

void CWnd::GetWindowText(CString& rString) const {
  rString.Empty();
  AfxFlushText(m_pImpl->hWnd);
  if (m_pImpl->hWnd != nullptr) rString = afxw::GetText(m_pImpl->hWnd);
}

namespace {

// A long transcript's whole text is replaced in a control made anew, in
// bounded time: removing the old text costs more the longer it is. Every
// object that stood for the old control stands for the new one.
void RenewLongTranscript(CWndPrivate& d) {
  if (!afxw::RichTextIsLong(d.hWnd)) return;
  const afxw::Hwnd old = d.hWnd;
  const afxw::Hwnd fresh = afxw::RenewRichEdit(old);
  if (fresh == nullptr) return;
  AfxForgetText(old);
  d.hWnd = fresh;
  if (CWnd* dlg = d.pParent) {
    CWndPrivate& top = dlg->Impl();
    if (top.hFocusWhileDisabled == old) top.hFocusWhileDisabled = fresh;
    for (AfxControl& c : top.controls) {
      if (c.hWnd != old) continue;
      c.hWnd = fresh;
      if (c.pBound != nullptr) c.pBound->Impl().hWnd = fresh;
      if (c.pTemporary) c.pTemporary->Impl().hWnd = fresh;
    }
  }
}

}  // namespace

void CWnd::SetWindowText(LPCTSTR lpszString) {
  AfxFlushText(m_pImpl->hWnd);
  if (m_pImpl->hWnd == nullptr) return;
  RenewLongTranscript(*m_pImpl);
  afxw::SetText(m_pImpl->hWnd, lpszString != nullptr ? lpszString : "");
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  // Owned by the top-level window: a control's box belongs to its dialog.
  const CWnd* top = m_pImpl->pParent != nullptr ? m_pImpl->pParent : this;
  // What the run wrote shows before the box that stops it.
  AfxFlushAllText(AfxHwnd(top));
  return afxw::ShowMessageBox(AfxHwnd(top), lpszText != nullptr ? lpszText : "",
                          lpszCaption != nullptr ? lpszCaption : AfxGetAppName(), nType);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) {
  CWndPrivate& d = *m_pImpl;
  if (d.hWnd == nullptr) return nullptr;
  afxw::Hmenu h = afxw::GetSystemMenu(d.hWnd, bRevert != FALSE);
  if (bRevert != FALSE || h == nullptr) {
    d.sysMenu.Impl().hMenu = nullptr;
    return nullptr;
  }
  d.sysMenu.Impl().hMenu = h;
  return &d.sysMenu;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  CWndPrivate& d = *m_pImpl;
  HICON& slot = bBigIcon != FALSE ? d.hIconBig : d.hIconSmall;
  HICON previous = slot;
  slot = hIcon;
  if (d.hWnd != nullptr) afxw::SetWindowIcon(d.hWnd, bBigIcon != FALSE, hIcon);
  return previous;
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
  return bBigIcon != FALSE ? m_pImpl->hIconBig : m_pImpl->hIconSmall;
}

void CWnd::GetClientRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  long cx = 0;
  long cy = 0;
  if (m_pImpl->hWnd != nullptr) afxw::GetClientSize(m_pImpl->hWnd, cx, cy);
  *lpRect = RECT{0, 0, static_cast<LONG>(cx), static_cast<LONG>(cy)};
}

BOOL CWnd::IsIconic() const { return m_pImpl->hWnd != nullptr && afxw::IsIconic(m_pImpl->hWnd) ? TRUE : FALSE; }

BOOL CWnd::IsZoomed() const { return m_pImpl->hWnd != nullptr && afxw::IsZoomed(m_pImpl->hWnd) ? TRUE : FALSE; }

namespace {

// A run writes a line every fraction of a millisecond, and each look at the
// queue can be a round trip to another process (Wine's server: about a
// tenth of a millisecond on a busy machine, a tenth of the run if done for
// every line). Once a frame is soon enough for Esc, for a close and for
// another program asking whether the window still answers.
constexpr std::int64_t kPumpEveryMs = 16;

bool PumpDue() {
  static std::int64_t s_nextMs = 0;
  using namespace std::chrono;
  const std::int64_t now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  if (now < s_nextMs) return false;
  s_nextMs = now + kPumpEveryMs;
  return true;
}

void CancelWhileHeld(void* ctx, bool bClose) {
  // The run ends now: the lines that wait go in with its last ones, in one
  // insertion when the hold ends, not in one of their own first.
  AfxDeferText();
  static_cast<CWnd*>(ctx)->OnCancelWhileHeld(bClose ? TRUE : FALSE);
}

}  // namespace

void CWnd::UpdateWindow() {
  // The top-level window and all its controls, as a run writes its lines.
  CWnd* top = m_pImpl->pParent != nullptr ? m_pImpl->pParent : this;
  if (AfxHwnd(top) == nullptr) return;
  // Nothing else runs the message loop while input is held off (a run):
  // the window's messages are seen here, its Esc and close requests among them.
  if (top->Impl().nInputHold > 0) {
    if (PumpDue()) afxw::PumpHeld(AfxHwnd(top), &CancelWhileHeld, top);
    // The transcript's waiting lines go in and are painted once a frame.
    if (AfxTextDue()) AfxFlushAllText(AfxHwnd(top));
    return;
  }
  AfxFlushAllText(nullptr);
  afxw::UpdateNow(AfxHwnd(top));
}

// Before the program blocks: the waiting lines go in if it is their time
// (the wait's own slices see to them otherwise), and what is out of date is
// painted.
void AfxPaintPending() {
  if (AfxTextDue()) AfxFlushAllText(nullptr);
  afxw::UpdateThreadWindows();
}

void CWnd::BeginModalState() { ++m_pImpl->nInputHold; }

void CWnd::OnCancelWhileHeld(BOOL) {}

void CWnd::EndModalState() {
  if (m_pImpl->nInputHold == 0) return;
  // Nothing runs the message loop meanwhile; what the user typed or clicked
  // during the hold is dropped now, so that it does not act afterwards.
  if (m_pImpl->nInputHold == 1) {
    afxw::DropPendingInput();
    // The run's last lines go in, all of them, before anything else reads.
    AfxFlushAllText(m_pImpl->hWnd);
  }
  --m_pImpl->nInputHold;
  if (m_pImpl->nInputHold == 0) AfxStartEscapeGrace(m_pImpl->esc);
}

namespace {

// Messages whose lParam carries text: the framework's UTF-8 goes to the
// system as UTF-16.
bool CarriesText(UINT message) {
  return message == CB_ADDSTRING || message == 0x000C /* WM_SETTEXT */ ||
         message == 0x00C2 /* EM_REPLACESEL */ || message == 0x014A /* CB_INSERTSTRING */;
}

}  // namespace

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pImpl->hWnd == nullptr) return 0;
  AfxFlushText(m_pImpl->hWnd);
  if (m_pImpl->pParent != nullptr) {
    // A control's own processing is its window procedure's: the message goes
    // to the control, its text converted for the W calls.
    if (CarriesText(message)) {
      const char* psz = reinterpret_cast<const char*>(lParam);
      return afxw::SendText(m_pImpl->hWnd, message, wParam, psz != nullptr ? psz : "");
    }
    return afxw::Send(m_pImpl->hWnd, message, wParam, lParam);
  }
  // A dialog's: moving, sizing, minimising, closing and the keyboard menu
  // for WM_SYSCOMMAND, the plain painting for WM_PAINT. Not DefDlgProc,
  // which would hand the message to the dialog's message map again.
  return afxw::DefaultProc(m_pImpl->hWnd, message, wParam, lParam);
}

int AfxDesktopMessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  AfxFlushAllText(nullptr);
  afxw::UpdateThreadWindows();
  // No caption asked for: the system's own default, in the system's language.
  return afxw::ShowMessageBox(nullptr, lpszText != nullptr ? lpszText : "", lpszCaption, nType);
}

void AfxAnnounce(CWnd* pWnd, LPCTSTR lpszText) {
  CWnd* top = pWnd != nullptr && pWnd->Impl().pParent != nullptr ? pWnd->Impl().pParent : pWnd;
  afxw::Announce(AfxHwnd(top), lpszText != nullptr ? lpszText : "");
}
