// The system menu: its standard items, and showing it on the window's behalf.
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

#include "framework/qt/AfxQt.h"

namespace {

// Builds a window's system menu from its template style, shows it with the items that make sense
// at the moment, and sends the choice on as WM_SYSCOMMAND. The menu is kept in CWndPrivate and
// made on first use. While nInputHold is above zero the window is held: only closing and the
// commands listed in allowedWhileHeld get through, and closing goes to OnCancelWhileHeld.
// AfxHeldInput finds the keys and clicks that still count in that state.
void MakeSystemMenu(CWndPrivate& d) {
  d.sysMenu.RemoveAll();
  const DWORD_STYLE style = d.pTemplate != nullptr ? d.pTemplate->dwStyle : 0;
  const bool sizes = (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) != 0;
  if (sizes) d.sysMenu.AppendMenu(MF_STRING, SC_RESTORE, "还原(&R)");
  d.sysMenu.AppendMenu(MF_STRING, SC_MOVE, "移动(&M)");
  if (sizes) {
    d.sysMenu.AppendMenu(MF_STRING, SC_SIZE, "大小(&S)");
    d.sysMenu.AppendMenu(MF_STRING, SC_MINIMIZE, "最小化(&N)");
    d.sysMenu.AppendMenu(MF_STRING, SC_MAXIMIZE, "最大化(&X)");
  }
  d.sysMenu.AppendMenu(MF_SEPARATOR);
  d.sysMenu.AppendMenu(MF_STRING, SC_CLOSE, "关闭(&C)\tAlt+F4");
  d.bSysMenuMade = true;
}

}  // namespace

CMenu* CWnd::GetSystemMenu(BOOL bRevert) {
  CWndPrivate& d = *m_pImpl;
  if (d.pTemplate == nullptr || (d.pTemplate->dwStyle & WS_SYSMENU) == 0) return nullptr;
  // The menu is built once and then reused, so changes a caller makes to it last until a call with
  // bRevert set, which rebuilds it and returns null.
  if (bRevert != FALSE || !d.bSysMenuMade) MakeSystemMenu(d);
  return bRevert != FALSE ? nullptr : &d.sysMenu;
}

bool AfxAllowedWhileHeld(const CWnd* pWnd, UINT nSysCommand) {
  const std::vector<UINT>& allowed = pWnd->Impl().allowedWhileHeld;
  // The low four bits of a system command are not part of its identity, so 0xF012 matches a stored
  // 0xF010. AfxAllowWhileHeld stores values masked the same way.
  return std::find(allowed.begin(), allowed.end(), nSysCommand & 0xFFF0) != allowed.end();
}

void AfxAllowWhileHeld(CWnd* pWnd, UINT nSysCommand) {
  if (pWnd != nullptr && !AfxAllowedWhileHeld(pWnd, nSysCommand))
    pWnd->Impl().allowedWhileHeld.push_back(nSysCommand & 0xFFF0);
}

void AfxTrackSystemMenu(CWnd* pWnd, const QPoint& globalPos) {
  QWidget* w = AfxGetWidget(pWnd);
  CMenu* pMenu = pWnd->GetSystemMenu(FALSE);
  if (w == nullptr || pMenu == nullptr) return;
  // The template is present here, since GetSystemMenu returns null without one.
  const DWORD_STYLE style = pWnd->Impl().pTemplate->dwStyle;
  const bool minimised = w->isMinimized();
  const bool maximised = w->isMaximized();
  const bool held = pWnd->Impl().nInputHold > 0;
  auto* menu = new QMenu(w);
  for (const AfxMenuItems::Item& item : pMenu->Impl().items.Items()) {
    QAction* a = AfxAddMenuItem(menu, item);
    if (a == nullptr) continue;
    bool enabled = a->isEnabled();
    switch (static_cast<UINT>(item.nID)) {
      case SC_RESTORE: enabled = enabled && (minimised || maximised); break;
      case SC_MOVE: enabled = enabled && !maximised; break;
      case SC_SIZE: enabled = enabled && (style & WS_THICKFRAME) != 0 && !maximised && !minimised; break;
      case SC_MINIMIZE: enabled = enabled && (style & WS_MINIMIZEBOX) != 0 && !minimised; break;
      // A window without a sizing border keeps its size: maximised, it
      // would only show its controls in a corner of a large frame.
      case SC_MAXIMIZE:
        enabled = enabled && (style & (WS_MAXIMIZEBOX | WS_THICKFRAME)) == (WS_MAXIMIZEBOX | WS_THICKFRAME) && !maximised;
        break;
      default: break;
    }
    // Holding only takes items away: one disabled by the window's state stays disabled even when
    // it is allowed.
    if (held) enabled = enabled && (item.nID == SC_CLOSE || AfxAllowedWhileHeld(pWnd, static_cast<UINT>(item.nID)));
    a->setEnabled(enabled);
  }
  // The window may be destroyed while the menu is open; choose tests this before it touches pWnd.
  QPointer<QWidget> alive(w);
  const QPoint p = globalPos;
  // Packs x into the low word and y into the high word: (100, 200) gives 200 * 65536 + 100 =
  // 13107300.
  const LPARAM lParam = static_cast<LPARAM>((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16));
  const auto choose = [pWnd, alive, lParam](WPARAM nID) {
    if (!alive) return;
    // A close asked for while the window holds its input waits for what
    // holds it, as the close box does then.
    if (pWnd->Impl().nInputHold > 0 && (nID & 0xFFF0) == SC_CLOSE)
      pWnd->OnCancelWhileHeld(TRUE);
    else if (pWnd->Impl().nInputHold == 0 || AfxAllowedWhileHeld(pWnd, static_cast<UINT>(nID)))
      pWnd->DispatchMessage(WM_SYSCOMMAND, nID, lParam);
  };
  if (held) {
    // No loop of its own: what holds the window (a run) goes on meanwhile.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // With w as context, the connection ends when the window goes.
    QObject::connect(menu, &QMenu::triggered, w,
                     [choose](QAction* a) { choose(static_cast<WPARAM>(a->data().toULongLong())); });
    menu->popup(globalPos);
    return;
  }
  QAction* chosen = menu->exec(globalPos);
  const WPARAM nID = chosen != nullptr ? static_cast<WPARAM>(chosen->data().toULongLong()) : 0;
  delete menu;
  // A menu dismissed without a choice sends nothing.
  if (chosen != nullptr) choose(nID);
}

// Returns true when the event has been dealt with here, and false to leave it to the caller.
bool AfxHeldInput(CDialog* pDlg, QObject* obj, QEvent* e) {
  QWidget* w = AfxGetWidget(pDlg);
  if (w == nullptr) return false;
  if (e->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(e);
    // Keypad keys carry a modifier of their own, which would spoil the exact comparisons below.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // A key held down acts once, not at each repeat.
    if (key->isAutoRepeat()) return false;
    for (const CWndPrivate::KeyCommand& k : pDlg->Impl().keyCommands) {
      // Modifiers must match exactly, so Ctrl+Shift with the key does not count as Ctrl.
      if (k.key != key->key() || mods != (k.bCtrl ? Qt::ControlModifier : Qt::NoModifier)) continue;
      // The first matching entry decides; if its command is not allowed, later entries are not
      // tried.
      if (!AfxAllowedWhileHeld(pDlg, k.nSysCommand)) return false;
      pDlg->DispatchMessage(WM_SYSCOMMAND, k.nSysCommand, 0);
      return true;
    }
    // Alt+Space, Shift+F10 and the Menu key open the menu at the window's top left corner, having
    // no pointer position to use.
    if ((key->key() == Qt::Key_Space && mods == Qt::AltModifier) ||
        (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) ||
        (key->key() == Qt::Key_Menu && mods == Qt::NoModifier)) {
      AfxTrackSystemMenu(pDlg, w->mapToGlobal(QPoint(0, 0)));
      return true;
    }
    return false;
  }
  if (e->type() == QEvent::ContextMenu) {
    const auto* menu = static_cast<QContextMenuEvent*>(e);
    // Context menus asked for from the keyboard are left out, as the key branch above already
    // answers those keys.
    if (menu->reason() != QContextMenuEvent::Mouse || !obj->isWidgetType()) return false;
    // On the window's background or a label, as when the window takes input.
    auto* under = static_cast<QWidget*>(obj);
    // Other child widgets, such as buttons, do not open the system menu.
    if (under != w && qobject_cast<QLabel*>(under) == nullptr && qobject_cast<QGroupBox*>(under) == nullptr) return false;
    AfxTrackSystemMenu(pDlg, menu->globalPos());
    return true;
  }
  return false;
}
