// CDC and CPaintDC: drawing on a window while it paints.
#include <QPainter>

#include "framework/qt/AfxQt.h"

// Draws on a widget through a QPainter that lives no longer than a CPaintDC made while the window
// paints. A plain CDC starts without a painter, and its drawing calls then do nothing.
CDC::CDC() : m_pImpl(new CDCPrivate) {}

CDC::~CDC() { delete m_pImpl; }

HDC CDC::GetSafeHdc() const {
  return m_pImpl->painter != nullptr ? reinterpret_cast<HDC>(m_pImpl) : nullptr;
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) {
  AfxIcon* icon = AfxIconFromHandle(hIcon);
  if (m_pImpl->painter == nullptr || icon == nullptr) return FALSE;
  m_pImpl->painter->drawPixmap(x, y, icon->big);
  return TRUE;
}

void CDC::FillSolidRect(const RECT& rect, COLORREF color) {
  if (m_pImpl->painter == nullptr) return;
  // The right and bottom edges are outside the fill: left 10 and right 30 paint 20 pixels. Red is
  // the colour's low byte.
  m_pImpl->painter->fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                             QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
}

CPaintDC::CPaintDC(CWnd* pWnd) {
  QWidget* w = AfxGetWidget(pWnd);
  // Painting on a window is only possible while it paints.
  if (w != nullptr && pWnd->Impl().bInPaint) {
    m_pImpl->widget = w;
    m_pImpl->painter = new QPainter(w);
  }
}

CPaintDC::~CPaintDC() {
  // The painter goes before the base destructor deletes the object holding it.
  delete m_pImpl->painter;
  m_pImpl->painter = nullptr;
}
