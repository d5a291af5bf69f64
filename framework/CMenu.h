// A menu as a list of items. The window's system menu is one; it is shown
// when the user opens it, and its items come back as WM_SYSCOMMAND. Over
// Win32 the object stands for one of the system's menus instead.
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
  int GetMenuItemCount() const;
  // 0 for a separator, -1 past the end.
  UINT GetMenuItemID(int nPos) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  void RemoveAll() { m_items.clear(); }

  const std::vector<Item>& Items() const { return m_items; }

  // The system's menu behind this object, over Win32; null where the items
  // are the list above.
  void* m_hMenu = nullptr;

 private:
  std::vector<Item> m_items;
};
