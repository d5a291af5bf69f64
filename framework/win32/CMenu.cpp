// CMenu over Win32: the object stands for a system menu (the window's own
// system menu, from GetSystemMenu).
#include "framework/win32/AfxWin32.h"

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  if (m_hMenu == nullptr) return FALSE;
  return afxw::AppendMenuItem(m_hMenu, nFlags, nIDNewItem, lpszNewItem) ? TRUE : FALSE;
}

int CMenu::GetMenuItemCount() const { return m_hMenu != nullptr ? afxw::MenuItemCount(m_hMenu) : 0; }

UINT CMenu::GetMenuItemID(int nPos) const {
  return m_hMenu != nullptr ? afxw::MenuItemID(m_hMenu, nPos) : static_cast<UINT>(-1);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  rString.Empty();
  if (m_hMenu == nullptr) return 0;
  rString = afxw::MenuString(m_hMenu, nIDItem, nFlags);
  return rString.GetLength();
}
