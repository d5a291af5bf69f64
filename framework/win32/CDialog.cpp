// CDialog over Win32: the template becomes an in-memory dialog template that
// the system's own dialog manager runs, with its keyboard (Tab, Enter, Esc,
// mnemonics, Alt+Space) and its modal loop.
#include "framework/win32/Accessibility.h"
#include "framework/win32/AfxWin32.h"

#include <string>
#include <vector>

namespace {

constexpr UINT kStmSetIcon = 0x0170;
constexpr UINT kStmGetIcon = 0x0171;
constexpr UINT kWmNcDestroy = 0x0082;
constexpr UINT kWmSetFocus = 0x0007;

struct ModalRun {
  CDialog* pDlg;
  afxw::Hwnd hOwner;
};

void ReleaseControls(CWndPrivate& d) {
  for (AfxControl& c : d.controls) {
    AfxForgetText(c.hWnd);
    if (c.pBound != nullptr) AfxDetach(*c.pBound);
    if (c.pTemporary) AfxDetach(*c.pTemporary);
  }
  std::vector<AfxControl> gone;
  gone.swap(d.controls);
}

// The controls in creation order, which is template order.
void CollectControls(CWndPrivate& d) {
  d.controls.clear();
  const DialogTemplate& t = *d.pTemplate;
  afxw::Hwnd child = afxw::FirstChild(d.hWnd);
  for (int i = 0; i < t.nItems; ++i) {
    const DialogItemTemplate& item = t.pItems[i];
    AfxControl c;
    c.pTemplate = &item;
    c.hWnd = child;
    // Numbered controls are found by number, should the order ever differ.
    if (item.nID != -1) {
      if (afxw::Hwnd byId = afxw::GetDlgItem(d.hWnd, item.nID)) c.hWnd = byId;
    }
    d.controls.push_back(std::move(c));
    if (child != nullptr) child = afxw::NextSibling(child);
  }
}

// An icon static shows the program file's icon by number; where the program
// file carries none, the picture of res takes its place.
void FillIcons(CWndPrivate& d) {
  for (const AfxControl& c : d.controls) {
    const DialogItemTemplate& item = *c.pTemplate;
    if (c.hWnd == nullptr || std::string(item.pszClass) != WC_STATIC || (item.dwStyle & SS_TYPEMASK) != SS_ICON)
      continue;
    if (afxw::Send(c.hWnd, kStmGetIcon, 0, 0) != 0) continue;
    if (HICON icon = AfxLoadIcon(item.nImage)) afxw::Send(c.hWnd, kStmSetIcon, reinterpret_cast<WPARAM>(icon), 0);
  }
}

bool DialogMessage(void* ctx, afxw::Hwnd h, unsigned msg, std::uintptr_t w, std::intptr_t l, std::intptr_t& result) {
  auto* run = static_cast<ModalRun*>(ctx);
  CDialog* pDlg = run->pDlg;
  CWndPrivate& d = pDlg->Impl();
  switch (msg) {
    case WM_INITDIALOG: {
      d.hWnd = h;
      CollectControls(d);
      FillIcons(d);
      AfxPairLabels(d);
      const BOOL bFocusFirst = pDlg->OnInitDialog();
      // The templates ask for no place of their own: centred on the owner,
      // or in the work area.
      if (!d.bEnded) afxw::CentreDialog(h, run->hOwner);
      result = bFocusFirst;
      return true;
    }
    case kWmNcDestroy:
      d.hFocusWhileDisabled = nullptr;
      ReleaseControls(d);
      d.hWnd = nullptr;
      return false;
    case WM_CLOSE:
    case WM_SYSCOMMAND:
      // While a run holds the window's input, a close request asks the run
      // to give way instead of ending the dialog under it.
      if (d.nInputHold > 0 && (msg == WM_CLOSE || (w & 0xFFF0) == SC_CLOSE)) {
        pDlg->OnCancelWhileHeld(TRUE);
        result = 0;
        return true;
      }
      return AfxDispatchMapped(pDlg, msg, static_cast<WPARAM>(w), static_cast<LPARAM>(l), result);
    case WM_PAINT: {
      d.bInPaint = true;
      LRESULT r = 0;
      const bool handled = AfxDispatchMapped(pDlg, msg, w, l, r);
      d.bInPaint = false;
      result = r;
      return handled;
    }
    case kWmSetFocus:
      // While the window holds the focus for a disabled control, the dialog
      // manager would pass it on to a control of its choosing.
      if (d.hFocusWhileDisabled != nullptr) {
        result = 0;
        return true;
      }
      [[fallthrough]];
    default: {
      LRESULT r = 0;
      const bool handled = AfxDispatchMapped(pDlg, msg, static_cast<WPARAM>(w), static_cast<LPARAM>(l), r);
      result = r;
      return handled;
    }
  }
}

// An Esc that only asks the dialog to stop (EscapeKey.h) never reaches the
// dialog manager, which would cancel the dialog.
bool EscapeOnlyStops(void* ctx, bool bRepeat) {
  CDialog* pDlg = static_cast<ModalRun*>(ctx)->pDlg;
  CWndPrivate& d = pDlg->Impl();
  if (!AfxEscapeOnlyStops(d.esc, d.nInputHold > 0, bRepeat)) return false;
  pDlg->OnCancelWhileHeld(FALSE);
  return true;
}

}  // namespace

CDialog::~CDialog() { ReleaseControls(Impl()); }

INT_PTR CDialog::DoModal() {
  const DialogTemplate* t =
      m_pIndirect != nullptr ? m_pIndirect : FindDialogTemplate(static_cast<int>(m_nIDHelp));
  CWndPrivate& d = Impl();
  if (t == nullptr || d.hWnd != nullptr) return -1;

  // With no parent the main window owns the dialog, unless it is the main
  // window itself.
  CWnd* pOwner = m_pParentWnd;
  if (pOwner == nullptr && AfxGetMainWnd() != this) pOwner = AfxGetMainWnd();
  if (pOwner != nullptr && pOwner->GetParent() != nullptr) pOwner = pOwner->GetParent();

  d.pTemplate = t;
  d.dwStyle = t->dwStyle;
  d.bEnded = false;
  d.nResult = -1;
  ModalRun run{this, AfxHwnd(pOwner)};
  std::vector<afxw::DialogItemForm> items;
  items.reserve(static_cast<std::size_t>(t->nItems));
  for (int i = 0; i < t->nItems; ++i) {
    const DialogItemTemplate& item = t->pItems[i];
    const bool isIcon = std::string(item.pszClass) == WC_STATIC && (item.dwStyle & SS_TYPEMASK) == SS_ICON;
    items.push_back({item.nID, item.pszClass, item.pszText, isIcon ? item.nImage : 0, item.x, item.y, item.cx,
                     item.cy, item.dwStyle, item.dwExStyle});
  }
  const afxw::DialogForm form{t->pszCaption, t->x, t->y, t->cx, t->cy, t->dwStyle, t->dwExStyle, t->pszFontFace,
                              t->nPointSize, t->nWeight, t->bItalic, t->nCharSet, items.data(),
                              static_cast<int>(items.size())};
  const std::intptr_t r = afxw::RunDialog(form, run.hOwner, &DialogMessage, &run, &EscapeOnlyStops);

  ReleaseControls(d);
  d.pTemplate = nullptr;
  d.hWnd = nullptr;
  while (d.nInputHold > 0) EndModalState();
  return static_cast<INT_PTR>(r);
}

void CDialog::EndDialog(int nResult) {
  CWndPrivate& d = Impl();
  d.bEnded = true;
  d.nResult = nResult;
  if (d.hWnd != nullptr) afxw::EndDialog(d.hWnd, nResult);
}

