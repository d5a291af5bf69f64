// A scroll bar that paints as the style's own, and again only where its
// slider changed.
//
// The toolkit fills an area taller than about a hundred rows on several
// threads and waits for them: repainting a whole tall bar costs far more in
// waking and waiting than in painting, and more again on a busy machine,
// where the transcript's bar changes at every frame of a run. What the
// style draws of the groove and the arrows does not depend on where the
// slider is, so only the rows the slider left and the rows it came to are
// painted again, by the style's own painting of the whole bar, clipped.
#include <QEvent>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>

#include <utility>

#include "framework/qt/AfxQt.h"

namespace {

// The style draws the slider's edges a pixel or two outside its rectangle.
constexpr int kEdge = 2;

}  // namespace

AfxScrollBar::AfxScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

QRect AfxScrollBar::SliderRect() const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  return style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
}

void AfxScrollBar::sliderChange(SliderChange change) {
  const QRect was = std::exchange(m_slider, SliderRect());
  // A bar under the pointer or held shows parts lit or pressed, and a style
  // whose bars come and go paints them otherwise: those paint whole.
  const bool bWhole = change == SliderOrientationChange || was.isNull() || m_slider.isNull() || underMouse() ||
                      isSliderDown() || style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this) != 0;
  if (bWhole) {
    QScrollBar::sliderChange(change);
    return;
  }
  if (was == m_slider) return;
  const QMargins edge(kEdge, kEdge, kEdge, kEdge);
  update(QRegion(was.marginsAdded(edge)) | QRegion(m_slider.marginsAdded(edge)));
}

void AfxScrollBar::resizeEvent(QResizeEvent* e) {
  QScrollBar::resizeEvent(e);
  m_slider = SliderRect();
}

void AfxScrollBar::changeEvent(QEvent* e) {
  // A new style, font or state repaints the bar whole, wherever its slider.
  QScrollBar::changeEvent(e);
  m_slider = SliderRect();
}
