// A menu as a list of items. The window's system menu is one; it is shown
// when the user opens it, and its items come back as WM_SYSCOMMAND. Its
// state is the toolkit's (CMenuPrivate): over Win32 the object may stand for
// one of the system's menus.
#pragma once

#include "framework/CString.h"

class CMenuPrivate;

class CMenu {
 public:
  CMenu();
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
  int GetMenuItemCount() const;
  // 0 for a separator, -1 past the end.
  UINT GetMenuItemID(int nPos) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  // Takes every item out of a menu of the framework's own.
  void RemoveAll();

  // The framework's own state of the menu.
  CMenuPrivate& Impl() const { return *m_pImpl; }

 private:
  CMenuPrivate* m_pImpl;
};
