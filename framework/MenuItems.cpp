// A menu as a plain list of items, no toolkit.
#include "framework/MenuItems.h"

// A separator gets id 0 and no text whatever the caller passes, but it still takes a place that
// positions count.
void AfxMenuItems::Append(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  if ((nFlags & MF_SEPARATOR) != 0)
    m_items.push_back({nFlags, 0, CString()});
  else
    m_items.push_back({nFlags, nIDNewItem, CString(lpszNewItem)});
}

UINT AfxMenuItems::ID(int nPos) const {
  if (nPos < 0 || nPos >= Count()) return static_cast<UINT>(-1);
  return static_cast<UINT>(m_items[static_cast<std::size_t>(nPos)].nID);
}

// By id the first match wins, so of two items sharing one only the earlier is found.
CString AfxMenuItems::Text(UINT nIDItem, UINT nFlags) const {
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    const bool match = (nFlags & MF_BYPOSITION) != 0 ? i == nIDItem : m_items[i].nID == nIDItem;
    if (match) return m_items[i].strText;
  }
  return CString();
}
