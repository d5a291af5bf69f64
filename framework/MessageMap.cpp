// Message maps: a message runs through the class tables, most derived first.
#include "framework/CWnd.h"

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY s_entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP s_map = {nullptr, s_entries};
  return &s_map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchMessage(message, wParam, lParam);
}

LRESULT CWnd::DispatchMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfnCall != nullptr; ++e) {
      if (e->nMessage != message) continue;
      if (message == WM_COMMAND &&
          (e->nCode != HIWORD(wParam) || LOWORD(wParam) < e->nID || LOWORD(wParam) > e->nLastID))
        continue;
      return e->pfnCall(this, wParam, lParam);
    }
  }
  return DefWindowProc(message, wParam, lParam);
}

void CWnd::OnSysCommand(UINT nID, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, nID, lParam); }

void CWnd::OnPaint() { DefWindowProc(WM_PAINT, 0, 0); }

HCURSOR CWnd::OnQueryDragIcon() {
  return reinterpret_cast<HCURSOR>(DefWindowProc(WM_QUERYDRAGICON, 0, 0));
}
