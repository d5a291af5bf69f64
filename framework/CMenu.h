// A menu as a list of items. The window's system menu is one; it is shown
// when the user opens it, and its items come back as WM_SYSCOMMAND.
#pragma once

#include <vector>

#include "framework/CString.h"

class CMenu {
 public:
  struct Item {
    UINT nFlags;
    UINT_PTR nID;
    CString strText;
  };

  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
  int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
  // 0 for a separator, -1 past the end.
  UINT GetMenuItemID(int nPos) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  void RemoveAll() { m_items.clear(); }

  const std::vector<Item>& Items() const { return m_items; }

 private:
  std::vector<Item> m_items;
};
