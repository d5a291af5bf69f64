// A menu that the framework keeps as a list of items and shows itself: the
// system menu over Qt, a view's context menu on either toolkit.
#pragma once

#include <vector>

#include "framework/CString.h"

class AfxMenuItems {
 public:
  struct Item {
    UINT nFlags;
    UINT_PTR nID;
    CString strText;
  };

  void Append(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem);
  int Count() const { return static_cast<int>(m_items.size()); }
  // 0 for a separator, -1 past the end.
  UINT ID(int nPos) const;
  // The text of the item nIDItem names, by its id or (MF_BYPOSITION) its
  // place; empty when there is none.
  CString Text(UINT nIDItem, UINT nFlags) const;
  void Clear() { m_items.clear(); }

  const std::vector<Item>& Items() const { return m_items; }

 private:
  std::vector<Item> m_items;
};
