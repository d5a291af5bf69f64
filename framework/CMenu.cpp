// CMenu: a menu as a plain list of items, no toolkit.
#include "framework/CMenu.h"

// Appends items to a list and reads them back by position or by id. Separators are stored with id
// 0 and empty text, and they count as positions.
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  if ((nFlags & MF_SEPARATOR) != 0) {
    m_items.push_back({nFlags, 0, CString()});
    return TRUE;
  }
  m_items.push_back({nFlags, nIDNewItem, CString(lpszNewItem)});
  return TRUE;
}

int CMenu::GetMenuItemCount() const { return static_cast<int>(m_items.size()); }

UINT CMenu::GetMenuItemID(int nPos) const {
  if (nPos < 0 || nPos >= GetMenuItemCount()) return static_cast<UINT>(-1);
  return static_cast<UINT>(m_items[static_cast<std::size_t>(nPos)].nID);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  rString.Empty();
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    // The first match wins when ids repeat. A result of 0 means either no match or an item with
    // empty text.
    const bool match = (nFlags & MF_BYPOSITION) != 0 ? i == nIDItem : m_items[i].nID == nIDItem;
    if (match) {
      rString = m_items[i].strText;
      return rString.GetLength();
    }
  }
  return 0;
}
