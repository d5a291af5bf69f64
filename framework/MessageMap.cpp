// Message maps: a message runs through the class tables, most derived first.
#include "framework/AfxShared.h"

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY s_entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP s_map = {nullptr, s_entries};
  return &s_map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchMessage(message, wParam, lParam);
}

namespace {

// The message map of any window: named through a class of our own, the
// protected member may be reached.
struct MapOf : CWnd {
  static const AFX_MSGMAP* Get(const CWnd* p) { return (p->*(&MapOf::GetMessageMap))(); }
};

}  // namespace

// The walk through the tables on its own: a toolkit that has processing of
// its own for what no entry takes must know whether an entry took it.
bool AfxDispatchMapped(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  for (const AFX_MSGMAP* map = MapOf::Get(pWnd); map != nullptr;
       map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfnCall != nullptr; ++e) {
      if (e->nMessage != message) continue;
      if (message == WM_COMMAND &&
          (e->nCode != HIWORD(wParam) || LOWORD(wParam) < e->nID || LOWORD(wParam) > e->nLastID))
        continue;
      result = e->pfnCall(pWnd, wParam, lParam);
      return true;
    }
  }
  return false;
}

LRESULT CWnd::DispatchMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (AfxDispatchMapped(this, message, wParam, lParam, result)) return result;
  return DefWindowProc(message, wParam, lParam);
}

void CWnd::OnSysCommand(UINT nID, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, nID, lParam); }

void CWnd::OnPaint() { DefWindowProc(WM_PAINT, 0, 0); }

HCURSOR CWnd::OnQueryDragIcon() {
  return reinterpret_cast<HCURSOR>(DefWindowProc(WM_QUERYDRAGICON, 0, 0));
}
