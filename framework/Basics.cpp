// CString, COleDateTime and CMenu: plain data, no toolkit.
#include <ctime>

#include "CMenu.h"
#include "COleDateTime.h"
#include "CString.h"
#include "DialogTemplate.h"

// Looks strings up in the resource table, writes local times as text and keeps menus as lists
// searched by id or by position. A lookup that finds nothing gives FALSE, 0 or -1 instead of
// stopping the program, so callers have to test the result.
BOOL CString::LoadString(UINT nID) {
  const char* psz = FindStringResource(static_cast<int>(nID));
  assign(psz != nullptr ? psz : "");
  return psz != nullptr ? TRUE : FALSE;
}

COleDateTime COleDateTime::GetCurrentTime() { return COleDateTime(std::time(nullptr)); }

CString COleDateTime::Format(LPCTSTR pszFormat) const {
  if (pszFormat == nullptr || *pszFormat == '\0') return CString();
  std::tm local{};
  localtime_r(&m_time, &local);
  char buf[256];
  // strftime gives 0 when the text and its terminator don't fit in 256 bytes and leaves buf
  // unspecified; taking exactly n characters then yields an empty string.
  const std::size_t n = std::strftime(buf, sizeof buf, pszFormat, &local);
  return CString(buf, static_cast<int>(n));
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  if ((nFlags & MF_SEPARATOR) != 0) {
    m_items.push_back({nFlags, 0, CString()});
    return TRUE;
  }
  m_items.push_back({nFlags, nIDNewItem, CString(lpszNewItem)});
  return TRUE;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    const bool match = (nEnable & MF_BYPOSITION) != 0 ? i == nIDEnableItem
                                                      : m_items[i].nID == nIDEnableItem;
    if (!match || (m_items[i].nFlags & MF_SEPARATOR) != 0) continue;
    const UINT previous = m_items[i].nFlags & (MF_GRAYED | MF_DISABLED);
    // Only the two state bits change: flags 0 with nEnable MF_GRAYED become 1, and 0 is returned.
    // MF_BYPOSITION is masked off and never stored.
    m_items[i].nFlags = (m_items[i].nFlags & ~(MF_GRAYED | MF_DISABLED)) |
                        (nEnable & (MF_GRAYED | MF_DISABLED));
    return previous;
  }
  return static_cast<UINT>(-1);
}

UINT CMenu::GetMenuItemID(int nPos) const {
  if (nPos < 0 || nPos >= GetMenuItemCount()) return static_cast<UINT>(-1);
  return static_cast<UINT>(m_items[static_cast<std::size_t>(nPos)].nID);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  rString.Empty();
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    const bool match = (nFlags & MF_BYPOSITION) != 0 ? i == nIDItem : m_items[i].nID == nIDItem;
    if (match) {
      rString = m_items[i].strText;
      return rString.GetLength();
    }
  }
  return 0;
}
