// The event pump: repaints during a run, and the input a window holds off.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

#include "framework/qt/AfxQt.h"

namespace {

int g_nInputHeld = 0;

}  // namespace

bool AfxInputHeld() { return g_nInputHeld > 0; }

void AfxPumpPaint(AfxPaint when) {
  if (QCoreApplication::instance() == nullptr) return;
  // A repaint costs far more than a line of text: lines that come faster
  // than the screen can show them share one. On a busy machine a repaint
  // can take several times as long, and a run as long again, with as many
  // more frames: there the repaints keep to a tenth of the time, up to a
  // tenth of a second apart.
  constexpr qint64 kFrameNs = 15'000'000;
  constexpr qint64 kSlowestNs = 100'000'000;
  static QElapsedTimer s_since;
  static qint64 s_nLastPaintNs = 0;
  if (when != AfxPaint::Force && s_since.isValid()) {
    const qint64 gap = when == AfxPaint::Frame ? kFrameNs : std::clamp(10 * s_nLastPaintNs, kFrameNs, kSlowestNs);
    if (s_since.nsecsElapsed() < gap) return;
  }
  AfxRichEdit::FlushAll();
  QElapsedTimer paint;
  paint.start();
  // While a window holds its input, whatever the user sends it is dropped
  // rather than kept for later, so nothing typed during a run acts after it.
  QCoreApplication::processEvents(AfxInputHeld() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  s_nLastPaintNs = paint.nsecsElapsed();
  s_since.start();
}

// Still at most once a frame: a fast host's run waits a little for every
// reply.
void AfxPaintPending() { AfxPumpPaint(AfxPaint::Frame); }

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
  if (m_pImpl->nInputHold == 0) AfxStartEscapeGrace(m_pImpl->esc);
}

void CWnd::OnCancelWhileHeld(BOOL) {}
