// The system menu: its standard items, and showing it on the window's behalf.
#include <QMenu>

#include "framework/qt/AfxQt.h"

namespace {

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
  if (bRevert != FALSE || !d.bSysMenuMade) MakeSystemMenu(d);
  return bRevert != FALSE ? nullptr : &d.sysMenu;
}

void AfxTrackSystemMenu(CWnd* pWnd, const QPoint& globalPos) {
  QWidget* w = AfxGetWidget(pWnd);
  CMenu* pMenu = pWnd->GetSystemMenu(FALSE);
  if (w == nullptr || pMenu == nullptr) return;
  const DWORD_STYLE style = pWnd->Impl().pTemplate->dwStyle;
  const bool minimised = w->isMinimized();
  const bool maximised = w->isMaximized();
  QMenu menu(w);
  for (const CMenu::Item& item : pMenu->Items()) {
    if ((item.nFlags & MF_SEPARATOR) != 0) {
      menu.addSeparator();
      continue;
    }
    QString text = AfxQ(item.strText);
    QString shortcut;
    if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
      shortcut = text.mid(tab + 1);
      text = text.left(tab);
    }
    QAction* a = menu.addAction(text);
    if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
    a->setData(QVariant::fromValue<qulonglong>(item.nID));
    bool enabled = (item.nFlags & (MF_GRAYED | MF_DISABLED)) == 0;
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
    a->setEnabled(enabled);
  }
  QPointer<QWidget> alive(w);
  QAction* chosen = menu.exec(globalPos);
  if (chosen == nullptr || !alive) return;
  const QPoint p = globalPos;
  pWnd->DispatchMessage(WM_SYSCOMMAND, static_cast<WPARAM>(chosen->data().toULongLong()),
                        static_cast<LPARAM>((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16)));
}
