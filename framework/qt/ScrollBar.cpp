// A scroll bar that paints as the style's own, a piece at a time.
//
// The toolkit fills an area taller than about a hundred rows on several
// threads and waits for them: a tall bar's gradients cost far more in waking
// and waiting than in painting, and more again on a busy machine, where the
// transcript's bar repaints every frame of a run. Bands of fewer rows are
// filled where they are painted, and so are pieces of fewer columns.
#include <QPainter>
#include <QPaintEvent>
#include <QStyleOptionSlider>

#include "framework/qt/AfxQt.h"

namespace {

constexpr int kBand = 95;

}  // namespace

AfxScrollBar::AfxScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

void AfxScrollBar::paintEvent(QPaintEvent* e) {
  // Under the mouse or held, the bar shows parts lit or pressed, which only
  // the toolkit's own painting knows of.
  if (underMouse() || isSliderDown()) {
    QScrollBar::paintEvent(e);
    return;
  }
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  opt.subControls = QStyle::SC_All;
  opt.activeSubControls = QStyle::SC_None;
  QPainter p(this);
  const QRect area = e->rect();
  // Lines are filled a pixel at a time: a long bar is painted in pieces
  // across as well as down.
  for (int top = area.top(); top <= area.bottom(); top += kBand) {
    for (int left = area.left(); left <= area.right(); left += kBand) {
      p.setClipRect(QRect(left, top, std::min(kBand, area.right() + 1 - left), std::min(kBand, area.bottom() + 1 - top)));
      style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
    }
  }
}
