// Edit fields that hold only what shows in their width.
#include <QLineEdit>
#include <QStyleOptionFrame>

#include "framework/qt/AfxQt.h"

AfxWidthLimit::AfxWidthLimit(QLineEdit* edit) : QValidator(edit), m_edit(edit) {}

int AfxWidthLimit::Room(const QLineEdit* edit) {
  QStyleOptionFrame opt;
  opt.initFrom(edit);
  opt.rect = edit->rect();
  opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
  const QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
  const QMargins m = edit->textMargins();
  // The edit's own margin on each side, and a pixel for the caret.
  return r.width() - m.left() - m.right() - 2 * 2 - 1;
}

QValidator::State AfxWidthLimit::validate(QString& input, int&) const {
  if (!m_edit) return Acceptable;
  return QFontMetrics(m_edit->font()).horizontalAdvance(input) <= Room(m_edit) ? Acceptable : Invalid;
}
