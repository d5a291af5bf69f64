// Check boxes: the desktop's box and gap, labels broken where lines may break.
#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTextLayout>

#include "framework/qt/AfxQt.h"

namespace {

// Check boxes with the box and the gap of the desktop the dialogs were laid
// out for: a 13-pixel box and 4 pixels before the label. The toolkit's own
// box and gap are wider, and a label that fills its template width, as many
// do, would lose its last character.
class AfxCheckBoxStyle : public QProxyStyle {
 public:
  explicit AfxCheckBoxStyle(QStyle* base) : QProxyStyle(base) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight: return Scaled(13, widget);
      case PM_CheckBoxLabelSpacing: return Scaled(4, widget);
      default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }

 private:
  static int Scaled(int n, const QWidget* widget) {
    const int dpi = widget != nullptr ? widget->logicalDpiY() : 96;
    return AfxMulDiv(n, dpi, 96);
  }
};

QStyle* CheckBoxStyle() {
  // One for every check box, going with the application.
  static QPointer<QStyle> s_style;
  if (!s_style) {
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    s_style = new AfxCheckBoxStyle(base);
    s_style->setParent(qApp);
  }
  return s_style.data();
}

// The label broken into the lines it shows: at the places where a line may
// break (between words, between ideographs, never before closing
// punctuation), each line as long as the label's room allows.
QString WrapLabel(QCheckBox* box, const QString& text) {
  QStyleOptionButton opt;
  opt.initFrom(box);
  opt.rect = box->rect();
  const int room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).width();
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, box->font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(room);
      // The blank where a line breaks does not show.
      QString part = paragraph.mid(line.textStart(), line.textLength());
      while (part.size() > 1 && part.back() == QLatin1Char(' ')) part.chop(1);
      lines << part;
    }
    layout.endLayout();
    if (paragraph.isEmpty()) lines << QString();
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

AfxCheckBox::AfxCheckBox(QWidget* parent) : QCheckBox(parent) { setStyle(CheckBoxStyle()); }

void AfxCheckBox::SetLabel(const QString& text, bool bMultiLine) {
  m_strText = text;
  // A check box's label does not wrap by itself: break it where its room
  // ends, as a multi-line button does.
  setText(bMultiLine ? WrapLabel(this, text) : text);
  // The breaks are for the eye; the name is read as one line.
  if (bMultiLine) setAccessibleName(AfxWithoutMnemonics(text));
}
