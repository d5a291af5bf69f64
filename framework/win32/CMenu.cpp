// CMenu over Win32: the object stands for a system menu (the window's own
// system menu, from GetSystemMenu), or else keeps its items itself.
#include "framework/win32/AfxWin32.h"

CMenu::CMenu() : m_pImpl(new CMenuPrivate) {}

CMenu::~CMenu() { delete m_pImpl; }

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  if (m_pImpl->hMenu == nullptr) {
    m_pImpl->items.Append(nFlags, nIDNewItem, lpszNewItem);
    return TRUE;
  }
  return afxw::AppendMenuItem(m_pImpl->hMenu, nFlags, nIDNewItem, lpszNewItem) ? TRUE : FALSE;
}

int CMenu::GetMenuItemCount() const {
  return m_pImpl->hMenu != nullptr ? afxw::MenuItemCount(m_pImpl->hMenu) : m_pImpl->items.Count();
}

UINT CMenu::GetMenuItemID(int nPos) const {
  return m_pImpl->hMenu != nullptr ? afxw::MenuItemID(m_pImpl->hMenu, nPos) : m_pImpl->items.ID(nPos);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  if (m_pImpl->hMenu != nullptr)
    rString = afxw::MenuString(m_pImpl->hMenu, nIDItem, nFlags);
  else
    rString = m_pImpl->items.Text(nIDItem, nFlags);
  return rString.GetLength();
}

void CMenu::RemoveAll() { m_pImpl->items.Clear(); }
