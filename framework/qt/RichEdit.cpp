// The transcript's widget: a read-only pane whose appends go in once a frame.
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

#include "framework/qt/AfxQt.h"

AfxRichEdit::AfxRichEdit(QWidget* parent, DWORD_STYLE dwStyle) : QPlainTextEdit(parent) {
  setUndoRedoEnabled(false);
  setReadOnly((dwStyle & ES_READONLY) != 0);
  if ((dwStyle & ES_READONLY) != 0)
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode((dwStyle & ES_AUTOHSCROLL) != 0 ? QPlainTextEdit::NoWrap
                                                  : QPlainTextEdit::WidgetWidth);
  setTabChangesFocus(true);
  setContextMenuPolicy(Qt::NoContextMenu);
  if ((dwStyle & WS_BORDER) == 0) setFrameShape(QFrame::NoFrame);
  // Tab stops every half inch, as the rich edit control sets them.
  setTabStopDistance(logicalDpiX() / 2.0);
  const bool keepBars = (dwStyle & ES_DISABLENOSCROLL) != 0;
  const auto policy = [keepBars](bool wanted) {
    if (!wanted) return Qt::ScrollBarAlwaysOff;
    return keepBars ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
  };
  setVerticalScrollBarPolicy(policy((dwStyle & WS_VSCROLL) != 0));
  setHorizontalScrollBarPolicy(policy((dwStyle & WS_HSCROLL) != 0));
  if (keepBars) {
    // A bar with nothing to scroll stays in place, disabled.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
      bar->setEnabled(false);
      connect(bar, &QScrollBar::rangeChanged, bar,
              [bar](int min, int max) { bar->setEnabled(max > min); });
    }
  }
  m_format.setForeground(palette().text());
}

void AfxRichEdit::SetAllText(const QString& text) {
  // What was waiting would have been replaced with the rest.
  m_pending.clear();
  QTextCursor c(document());
  c.select(QTextCursor::Document);
  c.insertText(text, m_format);
  c.movePosition(QTextCursor::Start);
  setTextCursor(c);
  horizontalScrollBar()->setValue(0);
}

void AfxRichEdit::InsertAtSelection(const QString& text) {
  Flush();
  QTextCursor c = textCursor();
  c.insertText(text, m_format);
  setTextCursor(c);
  ShowNewest();
}

namespace {
// The transcripts with text waiting to go in.
QList<QPointer<AfxRichEdit>>& Waiting() {
  static QList<QPointer<AfxRichEdit>> s_waiting;
  return s_waiting;
}
}  // namespace

void AfxRichEdit::AppendAtEnd(const QString& text) {
  if (text.isEmpty()) {
    Flush();
    ShowNewest();
    return;
  }
  // Each insertion lays out and scrolls the pane, which costs many times what
  // the line itself does; lines that come faster than a frame go in together.
  if (m_pending.isEmpty()) {
    Waiting().append(this);
    QMetaObject::invokeMethod(this, &AfxRichEdit::Flush, Qt::QueuedConnection);
  }
  m_pending += text;
}

void AfxRichEdit::Flush() {
  if (m_pending.isEmpty()) return;
  Waiting().removeAll(this);
  const QString text = std::exchange(m_pending, QString());
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  c.insertText(text, m_format);
  ShowNewest();
}

void AfxRichEdit::FlushAll() {
  // A flush never adds to the list, but a widget may go meanwhile.
  const QList<QPointer<AfxRichEdit>> waiting = std::exchange(Waiting(), {});
  for (const QPointer<AfxRichEdit>& r : waiting)
    if (r) r->Flush();
}

// What the user does to the pane acts on all of its text.
bool AfxRichEdit::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::FocusIn: Flush(); break;
    default: break;
  }
  return QPlainTextEdit::event(e);
}

bool AfxRichEdit::viewportEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu: Flush(); break;
    default: break;
  }
  return QPlainTextEdit::viewportEvent(e);
}

void AfxRichEdit::ShowNewest() {
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  horizontalScrollBar()->setValue(0);
}
