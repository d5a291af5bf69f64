// Dialog units: the dialog font, its base units, and pixels from units.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "framework/qt/AfxQt.h"

// Sizes the dialog font in pixels and scales template coordinates by that font's base units. Both
// go through AfxMulDiv, which multiplies in 64 bits and rounds to the nearest, halves away from
// zero: 10 units at a base width of 7 give (70 + 2) / 4 = 18. Its divisor must be positive.
int AfxMulDiv(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

QFont AfxDialogFont(const DialogTemplate& t) {
  QFont font(AfxQ(t.pszFontFace));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int dpi = screen != nullptr ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 96;
  font.setPixelSize(AfxMulDiv(t.nPointSize, dpi, 72));
  font.setWeight(t.nWeight >= 700 ? QFont::Bold : QFont::Normal);
  font.setItalic(t.bItalic);
  return font;
}

QSize AfxBaseUnits(const QFont& font) {
  // The average width of the Latin letters, rounded, and the font's height.
  const QFontMetrics fm(font);
  const int cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // There are 52 letters, so cx / 26 is twice the average: 390 gives 15, then (15 + 1) / 2 = 8.
  return QSize((cx / 26 + 1) / 2, fm.height());
}

QRect AfxDialogUnitsToPixels(const QSize& base, int x, int y, int cx, int cy) {
  return QRect(AfxMulDiv(x, base.width(), 4), AfxMulDiv(y, base.height(), 8), AfxMulDiv(cx, base.width(), 4),
               AfxMulDiv(cy, base.height(), 8));
}

void AfxFixDialogSize(QWidget* w, const QSize& client, bool bFixed) {
  if (bFixed) {
    w->setFixedSize(client);
  } else {
    w->setMinimumSize(client);
    // Lifts the maximum that an earlier fixed size would have left.
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}
