// CWnd over a widget: controls, state, focus, icons, default message processing.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QWindow>

#include "framework/qt/AfxQt.h"
#include "framework/CWndObjects.inc"

// Carries window calls out on the Qt widget behind a CWnd and gives the default answers to its
// messages. The calls look the widget up through AfxGetWidget when they run and check for null, so
// they can be made before the widget exists or after it is gone. Icons and a held focus are kept
// in CWndPrivate, not in the widget.
QWidget* AfxGetWidget(const CWnd* pWnd) { return pWnd != nullptr ? pWnd->Impl().widget.data() : nullptr; }

BOOL CWnd::EnableWindow(BOOL bEnable) {
  QWidget* w = AfxGetWidget(this);
  if (w == nullptr) return FALSE;
  // Read before the change, since the result tells the earlier state. Qt's isEnabled also counts
  // the ancestors, so a control in a disabled window reads as disabled.
  const BOOL wasDisabled = w->isEnabled() ? FALSE : TRUE;
  // A control disabled with the focus keeps it, to have it again when it is
  // enabled. The toolkit would hand the focus on to the next control (a
  // read-only pane would show its caret there); the window holds it instead.
  CWndPrivate& top = m_pImpl->pParent != nullptr ? m_pImpl->pParent->Impl() : *m_pImpl;
  // This has to come before setEnabled: once disabled, the widget has lost the focus and there
  // would be nothing to remember. The parent has one slot, so a later control disabled with the
  // focus replaces the earlier one.
  if (bEnable == FALSE && w->hasFocus()) {
    top.focusWhileDisabled = w;
    if (w->window() != w) w->window()->setFocus(Qt::OtherFocusReason);
  }
  w->setEnabled(bEnable != FALSE);
  // Comes after setEnabled because a disabled widget cannot take the focus.
  if (bEnable != FALSE && top.focusWhileDisabled == w) {
    top.focusWhileDisabled = nullptr;
    w->setFocus(Qt::OtherFocusReason);
  }
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  QWidget* w = AfxGetWidget(this);
  return w != nullptr && w->isEnabled() ? TRUE : FALSE;
}

void CWnd::SetFocus() {
  QWidget* w = AfxGetWidget(this);
  if (w == nullptr) return;
  if (!w->window()->isActiveWindow()) w->window()->activateWindow();
  w->setFocus(Qt::OtherFocusReason);
}

BOOL CWnd::HasFocus() const {
  QWidget* w = AfxGetWidget(this);
  if (w == nullptr) return FALSE;
  QWidget* f = QApplication::focusWidget();
  // A focused descendant counts too, such as the line edit inside an editable combo box.
  return f != nullptr && (f == w || w->isAncestorOf(f)) ? TRUE : FALSE;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  CWndPrivate& d = *m_pImpl;
  HICON& slot = bBigIcon != FALSE ? d.hIconBig : d.hIconSmall;
  HICON previous = slot;
  slot = hIcon;
  if (QWidget* w = AfxGetWidget(this); w != nullptr && w->isWindow()) {
    // setWindowIcon replaces the whole icon, so it is built again from both slots; setting the
    // small one alone would otherwise lose the big one. A child control only stores the handle.
    QIcon icon;
    if (AfxIcon* big = AfxIconFromHandle(d.hIconBig)) icon.addPixmap(big->big);
    if (AfxIcon* small = AfxIconFromHandle(d.hIconSmall)) icon.addPixmap(small->small);
    w->setWindowIcon(icon);
  }
  return previous;
}

HICON CWnd::GetIcon(BOOL bBigIcon) const { return bBigIcon != FALSE ? m_pImpl->hIconBig : m_pImpl->hIconSmall; }

void CWnd::GetClientRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  // Client coordinates start at 0, 0, so right and bottom are the width and height; without a
  // widget the rectangle is empty.
  QWidget* w = AfxGetWidget(this);
  *lpRect = RECT{0, 0, w != nullptr ? w->width() : 0, w != nullptr ? w->height() : 0};
}

BOOL CWnd::IsIconic() const {
  QWidget* w = AfxGetWidget(this);
  return w != nullptr && w->isMinimized() ? TRUE : FALSE;
}

BOOL CWnd::IsZoomed() const {
  QWidget* w = AfxGetWidget(this);
  return w != nullptr && w->isMaximized() ? TRUE : FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  QWidget* w = AfxGetWidget(this);
  switch (message) {
    case WM_SYSCOMMAND: {
      if (w == nullptr) return 0;
      const bool sizable = m_pImpl->pTemplate != nullptr && (m_pImpl->pTemplate->dwStyle & WS_THICKFRAME) != 0;
      // The low four bits of a system command are the system's own and are masked off: 0xF012 is
      // handled as 0xF010, SC_MOVE.
      switch (static_cast<UINT>(wParam) & 0xFFF0) {
        case SC_CLOSE:
          // A window made from a template closes through its Cancel command, so that its handler
          // for IDCANCEL decides; another window closes its widget directly.
          if (m_pImpl->pTemplate != nullptr)
            DispatchMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
          else
            w->close();
          break;
        case SC_MINIMIZE: w->showMinimized(); break;
        case SC_MAXIMIZE:
          // No sizing border: the window grows, the controls stay as laid out.
          if (!sizable) AfxFixDialogSize(w, m_pImpl->clientSize, false);
          w->showMaximized();
          break;
        case SC_RESTORE:
          w->showNormal();
          // Undoes what SC_MAXIMIZE did, once the window is back to normal; skipped while no
          // client size is recorded.
          if (!sizable && !m_pImpl->clientSize.isEmpty()) AfxFixDialogSize(w, m_pImpl->clientSize, true);
          break;
        case SC_MOVE:
          // The window system does the dragging, which needs a native window; windowHandle is null
          // until there is one.
          if (QWindow* h = w->windowHandle()) h->startSystemMove();
          break;
        case SC_SIZE:
          if (QWindow* h = w->windowHandle(); h != nullptr && sizable)
            h->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
          break;
        case SC_KEYMENU:
        case SC_MOUSEMENU: AfxTrackSystemMenu(this, w->mapToGlobal(QPoint(0, 0))); break;
        default: break;
      }
      return 0;
    }
    case WM_ICONERASEBKGND:
      // wParam carries a device context handle as GetSafeHdc gives it, and the fill needs that
      // context's painter.
      if (CDCPrivate* dc = AfxDCFromHandle(reinterpret_cast<HDC>(wParam));
          w != nullptr && dc != nullptr && dc->painter != nullptr)
        dc->painter->fillRect(w->rect(), w->palette().window());
      return 1;
    case CB_ADDSTRING:
      if (auto* combo = dynamic_cast<AfxComboBox*>(w))
        return combo->AddString(AfxQ(reinterpret_cast<const char*>(lParam)));
      return CB_ERR;
    case CB_GETCURSEL:
      // Qt's -1 for no selection is turned into CB_ERR.
      if (auto* combo = dynamic_cast<AfxComboBox*>(w)) return combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
      return CB_ERR;
    case BM_GETCHECK:
      if (auto* box = qobject_cast<QAbstractButton*>(w)) return box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
      return BST_UNCHECKED;
    case BM_SETCHECK:
      // Any value but BST_CHECKED clears the box.
      if (auto* box = qobject_cast<QAbstractButton*>(w)) box->setChecked(wParam == BST_CHECKED);
      return 0;
    case EM_SETSEL:
      // (0, -1) selects everything: the only selection data exchange makes.
      if (auto* edit = qobject_cast<QLineEdit*>(w); edit != nullptr && wParam == 0 && lParam == -1) edit->selectAll();
      return 0;
    default:
      return 0;
  }
}
