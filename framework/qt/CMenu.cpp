// CMenu over Qt: a list of items of the framework's own, and how an item
// shows in the toolkit's menu.
#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "framework/qt/AfxQt.h"

// Keeps a menu's entries in a plain list owned by the private object, and turns one entry at a
// time into a QAction on request. The two are not linked: AppendMenu and RemoveAll change only the
// list, so a QMenu filled earlier through AfxAddMenuItem does not follow them.
CMenu::CMenu() : m_pImpl(new CMenuPrivate) {}

CMenu::~CMenu() { delete m_pImpl; }

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  m_pImpl->items.Append(nFlags, nIDNewItem, lpszNewItem);
  return TRUE;
}

int CMenu::GetMenuItemCount() const { return m_pImpl->items.Count(); }

UINT CMenu::GetMenuItemID(int nPos) const { return m_pImpl->items.ID(nPos); }

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  rString = m_pImpl->items.Text(nIDItem, nFlags);
  return rString.GetLength();
}

void CMenu::RemoveAll() { m_pImpl->items.Clear(); }

// A separator returns null, so a caller that keeps the action has to check it.
QAction* AfxAddMenuItem(QMenu* menu, const AfxMenuItems::Item& item) {
  if ((item.nFlags & MF_SEPARATOR) != 0) {
    menu->addSeparator();
    return nullptr;
  }
  QString text = AfxQ(item.strText);
  QString keys;
  // "Open\tCtrl+O" becomes the label "Open" and the shortcut Ctrl+O; without a tab the whole text
  // is the label.
  if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
    keys = text.mid(tab + 1);
    text = text.left(tab);
  }
  QAction* a = menu->addAction(text);
  if (!keys.isEmpty()) a->setShortcut(QKeySequence(keys));
  a->setData(QVariant::fromValue<qulonglong>(item.nID));
  a->setEnabled((item.nFlags & (MF_GRAYED | MF_DISABLED)) == 0);
  return a;
}
