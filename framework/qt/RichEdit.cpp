// The transcript's widget: its text, its scroll bars and its painting.
//
// A run writes thousands of lines, and each costs a layout and a paint only
// while it shows: the text waits in one string, and a line is laid out when
// it comes into view and forgotten when it has gone well out of it.
#include <QAccessible>
#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>

#include <cmath>
#include <utility>

#include "framework/qt/AfxQt.h"

namespace {

// The space around the text, as the toolkit's own text panes leave it.
constexpr qreal kMargin = 4;
// The line images kept: a screenful of different texts many times over, yet
// small beside a long transcript. Times that vary from line to line make a
// new text a line, and would otherwise keep an image each.
constexpr qsizetype kShownBytes = 256 * 1024;

// Room beside a line's image for glyphs that reach past their advance.
qreal ImagePad(qreal pitch) { return std::ceil(pitch / 2); }

// The transcripts with appends whose scroll is still to come.
QList<QPointer<AfxRichEdit>>& Waiting() {
  static QList<QPointer<AfxRichEdit>> s_waiting;
  return s_waiting;
}

}  // namespace

AfxRichEdit::AfxRichEdit(QWidget* parent, DWORD_STYLE dwStyle) : QAbstractScrollArea(parent) {
  // Lines never wrap: the templates that make one ask for scrolling sideways.
  m_option.setWrapMode(QTextOption::NoWrap);
  // A line shows from the left whatever its script, as the engine wrote it.
  m_option.setTextDirection(Qt::LeftToRight);
  m_option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  // Tab stops every half inch, as the rich edit control sets them.
  m_option.setTabStopDistance(logicalDpiX() / 2.0);
  if ((dwStyle & WS_BORDER) == 0) setFrameShape(QFrame::NoFrame);
  setContextMenuPolicy(Qt::NoContextMenu);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setCursor(Qt::IBeamCursor);
  setVerticalScrollBar(new AfxScrollBar(Qt::Vertical, this));
  setHorizontalScrollBar(new AfxScrollBar(Qt::Horizontal, this));
  const bool keepBars = (dwStyle & ES_DISABLENOSCROLL) != 0;
  const auto policy = [keepBars](bool wanted) {
    if (!wanted) return Qt::ScrollBarAlwaysOff;
    return keepBars ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
  };
  setVerticalScrollBarPolicy(policy((dwStyle & WS_VSCROLL) != 0));
  setHorizontalScrollBarPolicy(policy((dwStyle & WS_HSCROLL) != 0));
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
    // The area lays its bars out again after every change of a range, and
    // that paints both bars whole: at each frame of a run, the bar that did
    // not move as well as the one that did. Only a bar that comes or goes
    // needs the bars laid out again, and a bar kept in place never does.
    QObject::disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
    connect(bar, &QScrollBar::rangeChanged, this, [this, keepBars, wanted = false](int min, int max) mutable {
      if (keepBars || wanted == (max > min)) return;
      wanted = max > min;
      QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    });
    if (keepBars) {
      // A bar with nothing to scroll stays in place, disabled.
      bar->setEnabled(false);
      connect(bar, &QScrollBar::rangeChanged, bar, [bar](int min, int max) { bar->setEnabled(max > min); });
    }
  }
  // The system's rich edit control is black on white whatever the desktop's
  // colours, and the text's colour is the program's: the pane's background
  // must not follow a dark palette that the text does not follow.
  QPalette pane = palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pane.setColor(group, QPalette::Base, Qt::white);
    pane.setColor(group, QPalette::Text, group == QPalette::Disabled ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black));
  }
  setPalette(pane);
  m_format.setForeground(palette().text());
  UpdateMetrics();
}

AfxRichEdit::~AfxRichEdit() { Waiting().removeAll(this); }

// --- The text --------------------------------------------------------------

void AfxRichEdit::TextChanged(qsizetype nFrom, qsizetype nRemoved, const QString& inserted) {
  if (!QAccessible::isActive()) return;
  if (nRemoved > 0) {
    QAccessibleTextRemoveEvent gone(this, static_cast<int>(nFrom), QString(nRemoved, u' '));
    QAccessible::updateAccessibility(&gone);
  }
  if (!inserted.isEmpty()) {
    QAccessibleTextInsertEvent in(this, static_cast<int>(nFrom), inserted);
    QAccessible::updateAccessibility(&in);
  }
}

void AfxRichEdit::SetAllText(const QString& text) {
  Waiting().removeAll(this);
  m_bBarsDue = false;
  const qsizetype nOld = m_lines.Length();
  m_lines.Replace(0, nOld, text);
  ForgetLayouts();
  ForgetShown();
  m_widest = 0;
  m_nAnchor = m_nCaret = 0;
  m_xWanted = -1;
  UpdateBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
  TextChanged(0, nOld, m_lines.Text());
}

void AfxRichEdit::InsertAtSelection(const QString& text) {
  const qsizetype from = SelectionStart();
  const qsizetype nRemoved = SelectionEnd() - from;
  const qsizetype n = m_lines.Replace(from, SelectionEnd(), text);
  ForgetLayouts();
  m_nAnchor = m_nCaret = from + n;
  m_xWanted = -1;
  UpdateBars();
  ShowNewest();
  viewport()->update();
  TextChanged(from, nRemoved, m_lines.Text().sliced(from, n));
}

void AfxRichEdit::AppendAtEnd(std::string_view utf8) {
  const qsizetype from = m_lines.Length();
  // A line that was the last one may have been laid out short of its end.
  const int nLast = m_lines.Count() - 1;
  // A run writes thousands of lines of ASCII: they go in as they are,
  // without a string of their own on the way.
  if (!m_lines.AppendAscii(utf8)) m_lines.Append(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  m_layouts.erase(nLast);
  if (m_nChangedFrom < 0 || nLast < m_nChangedFrom) m_nChangedFrom = nLast;
  // Setting the scroll bars and scrolling for every line would cost more
  // than the line does; lines that come faster than a frame share one.
  if (!m_bBarsDue) {
    m_bBarsDue = true;
    Waiting().append(this);
    QMetaObject::invokeMethod(this, &AfxRichEdit::Flush, Qt::QueuedConnection);
  }
  if (QAccessible::isActive()) TextChanged(from, 0, m_lines.Text().sliced(from));
}

void AfxRichEdit::Flush() {
  if (!m_bBarsDue) return;
  m_bBarsDue = false;
  Waiting().removeAll(this);
  UpdateBars();
  ShowNewest();
  // The scroll moved what was painted; what is new is painted from the
  // first line that changed.
  const int nFrom = std::exchange(m_nChangedFrom, -1);
  const qreal top = LineTop(std::max(0, nFrom));
  const int from = static_cast<int>(std::floor(top));
  if (from < viewport()->height()) viewport()->update(QRect(0, from, viewport()->width(), viewport()->height() - from));
}

void AfxRichEdit::FlushAll() {
  // A flush never adds to the list, but a widget may go meanwhile.
  const QList<QPointer<AfxRichEdit>> waiting = std::exchange(Waiting(), {});
  for (const QPointer<AfxRichEdit>& r : waiting)
    if (r) r->Flush();
}

void AfxRichEdit::ShowNewest() {
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  horizontalScrollBar()->setValue(0);
}

void AfxRichEdit::SetSelection(qsizetype nAnchor, qsizetype nCaret) {
  const qsizetype n = m_lines.Length();
  nAnchor = std::clamp<qsizetype>(nAnchor, 0, n);
  nCaret = std::clamp<qsizetype>(nCaret, 0, n);
  if (nAnchor == m_nAnchor && nCaret == m_nCaret) return;
  m_nAnchor = nAnchor;
  m_nCaret = nCaret;
  viewport()->update();
  if (QAccessible::isActive()) {
    if (nAnchor != nCaret) {
      QAccessibleTextSelectionEvent sel(this, static_cast<int>(SelectionStart()), static_cast<int>(SelectionEnd()));
      sel.setCursorPosition(static_cast<int>(nCaret));
      QAccessible::updateAccessibility(&sel);
    } else {
      QAccessibleTextCursorEvent moved(this, static_cast<int>(nCaret));
      QAccessible::updateAccessibility(&moved);
    }
  }
}

QString AfxRichEdit::SelectedText() const {
  return m_lines.Text().sliced(SelectionStart(), SelectionEnd() - SelectionStart());
}

// --- The format ------------------------------------------------------------

QFont AfxRichEdit::TextFont() const { return m_bOwnFont ? m_format.font() : font(); }

void AfxRichEdit::SetFormat(const QTextCharFormat& format) {
  m_format = format;
  m_bOwnFont = true;
  m_bGlyphsDue = true;
  UpdateMetrics();
}

void AfxRichEdit::UpdateMetrics() {
  ForgetLayouts();
  ForgetShown();
  m_widest = 0;
  // The height of a laid-out line of this font, leading included and rounded
  // up, as every line of the pane is.
  QTextLayout probe(QStringLiteral(" "), TextFont());
  probe.setTextOption(m_option);
  probe.beginLayout();
  QTextLine line = probe.createLine();
  line.setLeadingIncluded(true);
  probe.endLayout();
  m_pitch = std::max<qreal>(1, line.height());
  horizontalScrollBar()->setSingleStep(std::max(1, QFontMetrics(TextFont()).averageCharWidth() * 2));
  UpdateBars();
  viewport()->update();
}

void AfxRichEdit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange && !m_bOwnFont) UpdateMetrics();
  QAbstractScrollArea::changeEvent(e);
}

// --- Lines, laid out -------------------------------------------------------

QTextLayout* AfxRichEdit::Layout(int nLine) {
  auto& slot = m_layouts[nLine];
  if (slot) return slot.get();
  slot = std::make_unique<QTextLayout>(m_lines.Line(nLine).toString(), TextFont());
  slot->setTextOption(m_option);
  slot->setCacheEnabled(true);
  slot->beginLayout();
  QTextLine line = slot->createLine();
  line.setLeadingIncluded(true);
  line.setLineWidth(1e6);
  line.setPosition(QPointF(0, 0));
  slot->endLayout();
  NoteWidth(line.naturalTextWidth() + 2 * kMargin);
  return slot.get();
}

void AfxRichEdit::NoteWidth(qreal width) {
  if (width <= m_widest) return;
  m_widest = width;
  // The bar follows once the paint that found the width is over.
  QMetaObject::invokeMethod(this, &AfxRichEdit::UpdateBars, Qt::QueuedConnection);
}

void AfxRichEdit::ForgetLayouts() {
  m_layouts.clear();
  m_nChangedFrom = -1;
}

void AfxRichEdit::KeepLayoutsNear(int nFirst, int nLast) {
  const int room = nLast - nFirst + 1;
  if (static_cast<int>(m_layouts.size()) <= 4 * room) return;
  for (auto it = m_layouts.begin(); it != m_layouts.end();) {
    if (it->first < nFirst - room || it->first > nLast + room)
      it = m_layouts.erase(it);
    else
      ++it;
  }
}

AfxRichEdit::Shown& AfxRichEdit::ShownLine(int nLine) {
  // A run's lines are few different texts; the cache is only ever as large
  // as a screenful of different ones, or a few.
  if (m_shown.size() > 512 || m_nShownBytes > kShownBytes) ForgetShown();
  const QString text = m_lines.Line(nLine).toString();
  auto it = m_shown.find(text);
  if (it == m_shown.end()) {
    Shown shown;
    shown.width = Layout(nLine)->lineAt(0).naturalTextWidth() + 2 * kMargin;
    it = m_shown.insert(text, shown);
  }
  NoteWidth(it->width);
  return *it;
}

const QImage* AfxRichEdit::LineImage(int nLine, QPainter& p) {
  // The image is a copy of what drawing the line gives only on a plain
  // background, on the same kind of surface, in the same colours.
  const QBrush base = viewport()->palette().brush(viewport()->backgroundRole());
  QPaintDevice* device = p.paintEngine() != nullptr ? p.paintEngine()->paintDevice() : nullptr;
  if (base.style() != Qt::SolidPattern || device == nullptr || device->devType() != QInternal::Image) return nullptr;
  const QImage::Format format = static_cast<QImage*>(device)->format();
  const QRgb pen = m_format.foreground().color().rgba();
  const qreal ratio = viewport()->devicePixelRatioF();
  if (format != m_shownFormat || base.color().rgba() != m_shownBase || pen != m_shownPen || ratio != m_shownRatio) {
    ForgetShown();
    m_bGlyphsDue = true;
    m_shownFormat = format;
    m_shownBase = base.color().rgba();
    m_shownPen = pen;
    m_shownRatio = ratio;
  }
  // Rasterising a glyph the first time costs far more than drawing it
  // again: a run's replies and statistics would pay for that in the run's
  // frames. It is done once the window is idle instead.
  if (std::exchange(m_bGlyphsDue, false)) QTimer::singleShot(0, this, &AfxRichEdit::LoadGlyphs);
  Shown& shown = ShownLine(nLine);
  if (!shown.image.isNull()) return &shown.image;
  QTextLayout* layout = Layout(nLine);
  // A line that needs a taller font than the pane's would be cut off.
  if (layout->lineAt(0).height() > m_pitch) return nullptr;
  const qreal pad = ImagePad(m_pitch);
  const QSizeF size(shown.width - 2 * kMargin + 2 * pad, m_pitch);
  QImage image((size * ratio).toSize(), format);
  image.setDevicePixelRatio(ratio);
  image.fill(base.color());
  QPainter draw(&image);
  draw.setPen(m_format.foreground().color());
  layout->draw(&draw, QPointF(pad, 0));
  draw.end();
  m_nShownBytes += image.sizeInBytes();
  shown.image = std::move(image);
  return &shown.image;
}

void AfxRichEdit::LoadGlyphs() {
  if (m_shownFormat == QImage::Format_Invalid) return;
  QString ascii;
  for (char16_t c = u' '; c <= u'~'; ++c) ascii += QChar(c);
  QTextLayout layout(ascii, TextFont());
  layout.setTextOption(m_option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLeadingIncluded(true);
  line.setLineWidth(1e6);
  layout.endLayout();
  QImage image((QSizeF(line.naturalTextWidth() + 2, m_pitch) * m_shownRatio).toSize(), m_shownFormat);
  image.setDevicePixelRatio(m_shownRatio);
  image.fill(QColor::fromRgba(m_shownBase));
  QPainter draw(&image);
  draw.setPen(QColor::fromRgba(m_shownPen));
  // A glyph is rasterised again for each quarter of a pixel it may start at.
  for (int quarter = 0; quarter < 4; ++quarter) layout.draw(&draw, QPointF(quarter / 4.0, 0));
}

void AfxRichEdit::ForgetShown() {
  m_shown.clear();
  m_nShownBytes = 0;
}

// --- Scrolling: the vertical bar counts lines, the horizontal one pixels --

int AfxRichEdit::RowsThatFit() const {
  return std::max(0, static_cast<int>(std::floor((viewport()->height() - kMargin - 1) / m_pitch)));
}

qreal AfxRichEdit::LineTop(int nLine) const {
  const int top = verticalScrollBar()->value();
  // The margin above the text shows only with the first line at the top.
  return (nLine - top) * m_pitch + (top == 0 ? kMargin : 0);
}

int AfxRichEdit::LineAtY(qreal y) const {
  const int top = verticalScrollBar()->value();
  const qreal from = y - (top == 0 ? kMargin : 0);
  return top + static_cast<int>(std::floor(from / m_pitch));
}

void AfxRichEdit::UpdateBars() {
  const int nRows = RowsThatFit();
  const int nLines = m_lines.Count();
  // The lines that show at the bottom are as wide as any the bar must reach.
  if (isVisible())
    for (int i = std::max(0, nLines - nRows); i < nLines; ++i) (void)ShownLine(i);
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, std::max(0, nLines - nRows));
  v->setPageStep(std::max(1, nRows));
  v->setSingleStep(1);
  QScrollBar* h = horizontalScrollBar();
  const int width = viewport()->width();
  h->setRange(0, std::max(0, static_cast<int>(std::ceil(m_widest)) - width));
  h->setPageStep(std::max(1, width));
}

void AfxRichEdit::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateBars();
}

void AfxRichEdit::scrollContentsBy(int dx, int dy) {
  // What was painted moves with the text, and only what comes into view is
  // painted: for a slow host that is one line a reply.
  const int nNewTop = verticalScrollBar()->value();
  const int nOldTop = nNewTop + dy;
  const qreal shift = dy * m_pitch + (nNewTop == 0 ? kMargin : 0) - (nOldTop == 0 ? kMargin : 0);
  const qreal whole = std::round(shift);
  if (whole != shift || std::abs(whole) >= viewport()->height())
    viewport()->update();
  else
    viewport()->scroll(dx, static_cast<int>(whole));
}

QRectF AfxRichEdit::CaretRect(qsizetype nPos) {
  const int nLine = m_lines.LineOf(nPos);
  QTextLayout* layout = Layout(nLine);
  const QTextLine line = layout->lineAt(0);
  const qreal x = line.cursorToX(static_cast<int>(nPos - m_lines.Start(nLine)));
  return QRectF(kMargin - horizontalScrollBar()->value() + x, LineTop(nLine), 1, m_pitch);
}

qsizetype AfxRichEdit::PositionAt(const QPointF& at, QTextLine::CursorPosition how) {
  const int nAt = LineAtY(at.y());
  // Below the text is its end, wherever across.
  if (nAt >= m_lines.Count()) return m_lines.Length();
  const int nLine = std::max(0, nAt);
  const QTextLine line = Layout(nLine)->lineAt(0);
  const qreal x = at.x() - kMargin + horizontalScrollBar()->value();
  return m_lines.Start(nLine) + line.xToCursor(x, how);
}

void AfxRichEdit::EnsureCaretVisible() {
  const int nLine = m_lines.LineOf(m_nCaret);
  QScrollBar* v = verticalScrollBar();
  const int nRows = std::max(1, RowsThatFit());
  if (nLine < v->value())
    v->setValue(nLine);
  else if (nLine >= v->value() + nRows)
    v->setValue(nLine - nRows + 1);
  QScrollBar* h = horizontalScrollBar();
  const QRectF caret = CaretRect(m_nCaret);
  const int width = viewport()->width();
  if (caret.left() < 0)
    h->setValue(h->value() + static_cast<int>(std::floor(caret.left())) - width / 4);
  else if (caret.right() > width)
    h->setValue(h->value() + static_cast<int>(std::ceil(caret.right())) - width + width / 4);
}

// --- Painting --------------------------------------------------------------

void AfxRichEdit::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  const QRect area = e->rect();
  const int nFirst = std::max(0, LineAtY(area.top()));
  const int nLast = std::min(m_lines.Count() - 1, LineAtY(area.bottom()));
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  QTextLayout::FormatRange selected;
  selected.format.setBackground(palette().brush(group, QPalette::Highlight));
  selected.format.setForeground(palette().brush(group, QPalette::HighlightedText));
  const qsizetype from = SelectionStart();
  const qsizetype to = SelectionEnd();
  const qreal x = kMargin - horizontalScrollBar()->value();
  for (int i = nFirst; i <= nLast; ++i) {
    const QPointF at(x, LineTop(i));
    const qsizetype start = m_lines.Start(i);
    QTextLayout* layout = nullptr;
    QList<QTextLayout::FormatRange> selections;
    // A selection that runs on past the line's end takes its break too.
    if (to > start && from <= m_lines.End(i) && from != to) {
      selected.start = static_cast<int>(std::max(from, start) - start);
      selected.length = static_cast<int>(to - start) - selected.start;
      selections.append(selected);
    }
    const bool bCaretHere = m_bCaretShown && hasFocus() && m_lines.LineOf(m_nCaret) == i;
    if (selections.isEmpty() && !bCaretHere) {
      if (const QImage* image = LineImage(i, p)) {
        p.drawImage(at - QPointF(ImagePad(m_pitch), 0), *image);
        continue;
      }
    }
    layout = Layout(i);
    p.setPen(m_format.foreground().color());
    layout->draw(&p, at, selections, area);
    if (bCaretHere) {
      p.setPen(palette().color(group, QPalette::Text));
      layout->drawCursor(&p, at, static_cast<int>(m_nCaret - start), 1);
    }
  }
  KeepLayoutsNear(nFirst, nLast);
}

// --- The caret's blinking --------------------------------------------------

void AfxRichEdit::RestartBlink() {
  m_bCaretShown = hasFocus();
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash >= 2)
    m_blink.start(flash / 2, this);
  else
    m_blink.stop();
  viewport()->update();
}

void AfxRichEdit::focusInEvent(QFocusEvent* e) {
  Flush();
  QAbstractScrollArea::focusInEvent(e);
  RestartBlink();
}

void AfxRichEdit::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  RestartBlink();
}

void AfxRichEdit::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_blink.timerId()) {
    m_bCaretShown = !m_bCaretShown;
    viewport()->update(CaretRect(m_nCaret).toAlignedRect().adjusted(-1, 0, 1, 0));
  } else if (e->timerId() == m_dragScroll.timerId()) {
    DragScroll();
  } else if (e->timerId() == m_tripleClick.timerId()) {
    m_tripleClick.stop();
  } else {
    QAbstractScrollArea::timerEvent(e);
  }
}
