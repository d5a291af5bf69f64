// Group boxes with their title on the frame line.
#include <QPainter>
#include <QStyle>

#include <algorithm>

#include "framework/qt/AfxQt.h"

// A group box as the dialogs expect it: the frame's top line runs through
// the middle of the title, which sits on it near the left end. The toolkit's
// own puts the title above the frame, which then starts a line lower and
// crowds what it frames.
void AfxGroupBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFontMetrics fm(font());
  const QRect frame = rect().adjusted(0, fm.height() / 2, 0, 0);
  // An etched line: its shadow, and its light one pixel in.
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(frame.adjusted(0, 0, -2, -2));
  p.setPen(palette().color(QPalette::Light));
  p.drawRect(frame.adjusted(1, 1, -1, -1));
  const QString text = title();
  if (text.isEmpty()) return;
  const int gap = std::max(1, fm.height() / 6);
  const QRect shown = fm.boundingRect(QRect(0, 0, width(), fm.height()), Qt::TextShowMnemonic, text);
  const QRect behind(fm.height() * 2 / 3 - gap, 0, shown.width() + 2 * gap, fm.height());
  p.fillRect(behind, palette().window());
  style()->drawItemText(&p, behind, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), text,
                        QPalette::WindowText);
}
