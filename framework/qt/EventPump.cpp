// The event pump: repaints during a run, and the input a window holds off.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "framework/qt/AfxQt.h"

namespace {

int g_nInputHeld = 0;

}  // namespace

bool AfxInputHeld() { return g_nInputHeld > 0; }

void AfxPumpPaint(bool bForce) {
  if (QCoreApplication::instance() == nullptr) return;
  // A repaint costs far more than a line of text: lines that come faster
  // than the screen can show them share one.
  static QElapsedTimer s_since;
  if (!bForce && s_since.isValid() && s_since.elapsed() < 15) return;
  AfxRichEdit::FlushAll();
  // While a window holds its input, whatever the user sends it is dropped
  // rather than kept for later, so nothing typed during a run acts after it.
  QCoreApplication::processEvents(AfxInputHeld() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  s_since.start();
}

// Still at most once a frame: a fast host's run waits a little for every
// reply.
void AfxPaintPending() { AfxPumpPaint(); }

void CWnd::UpdateWindow() {
  // Paints what is out of date, as the desktop's UpdateWindow does; a control
  // whose text changed has marked itself already, and repainting the whole
  // window for each transcript line painted every control again each frame.
  AfxPumpPaint();
}

void CWnd::BeginModalState() {
  ++m_pImpl->nInputHold;
  ++g_nInputHeld;
}

void CWnd::EndModalState() {
  if (m_pImpl->nInputHold == 0) return;
  // What the user sent meanwhile is dropped now, before input flows again.
  if (m_pImpl->nInputHold == 1) AfxPumpPaint(true);
  --m_pImpl->nInputHold;
  --g_nInputHeld;
}

void CWnd::OnCancelWhileHeld(BOOL) {}
