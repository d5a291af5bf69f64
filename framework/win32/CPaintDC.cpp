// Drawing on a window while it paints, over the system's device context.
#include "framework/win32/AfxWin32.h"

class CDCPrivate {
 public:
  afxw::Hdc hdc = nullptr;
  afxw::Hwnd hWnd = nullptr;
  afxw::PaintState ps{};
};

CDC::CDC() : m_pImpl(new CDCPrivate) {}

CDC::~CDC() { delete m_pImpl; }

HDC CDC::GetSafeHdc() const { return static_cast<HDC>(m_pImpl->hdc); }

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) {
  if (m_pImpl->hdc == nullptr || hIcon == nullptr) return FALSE;
  return afxw::DrawIcon(m_pImpl->hdc, x, y, hIcon) ? TRUE : FALSE;
}

void CDC::FillSolidRect(const RECT& rect, COLORREF color) {
  if (m_pImpl->hdc != nullptr) afxw::FillRect(m_pImpl->hdc, rect.left, rect.top, rect.right, rect.bottom, color);
}

CPaintDC::CPaintDC(CWnd* pWnd) {
  // Painting on a window is only possible while it paints.
  if (pWnd != nullptr && pWnd->Impl().hWnd != nullptr && pWnd->Impl().bInPaint) {
    m_pImpl->hWnd = pWnd->Impl().hWnd;
    m_pImpl->hdc = afxw::BeginPaint(m_pImpl->hWnd, m_pImpl->ps);
  }
}

CPaintDC::~CPaintDC() {
  if (m_pImpl->hdc != nullptr) afxw::EndPaint(m_pImpl->hWnd, m_pImpl->ps);
  m_pImpl->hdc = nullptr;
}
