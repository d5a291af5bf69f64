// What the user does to the transcript: moving the caret, selecting with the
// keyboard and the mouse, copying. The text itself is read-only.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>

#include <cmath>

#include "framework/qt/AfxQt.h"

// Turns keys and mouse events into caret positions, kept as offsets into the whole text. A
// selection is the pair m_nAnchor and m_nCaret, empty when they are equal; extending it moves only
// the caret. Key movement and plain clicks pass through this method, while drags and word or line
// selection call SetSelection themselves. m_xWanted is the x that vertical movement aims for, with
// -1 for none, and horizontal movement resets it. Pressing, double-clicking, moving and releasing
// share m_bDragging and the two timers.
void AfxRichEdit::MoveCaret(qsizetype nPos, bool bKeepAnchor, bool bKeepX) {
  if (!bKeepX) m_xWanted = -1;
  SetSelection(bKeepAnchor ? m_nAnchor : nPos, nPos);
  EnsureCaretVisible();
  RestartBlink();
}

namespace {

enum class Step { None, CharBack, CharOn, WordBack, WordOn, LineStart, LineEnd, Up, Down, PageUp, PageDown, Top, Bottom };

struct KeyStep {
  QKeySequence::StandardKey move;
  QKeySequence::StandardKey select;
  Step step;
};

// MoveByKey takes the first row that matches. The block rows share the line steps, because a block
// here is one line of m_lines.
constexpr KeyStep kKeySteps[] = {
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Step::CharBack},
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Step::CharOn},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Step::WordBack},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Step::WordOn},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Step::LineStart},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Step::LineEnd},
    {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, Step::LineStart},
    {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, Step::LineEnd},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Step::Up},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Step::Down},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Step::PageUp},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Step::PageDown},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Step::Top},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Step::Bottom},
};

}  // namespace

// Returns false only when the key is no movement, so that keyPressEvent can pass it on; a movement
// that leads nowhere still counts as handled.
bool AfxRichEdit::MoveByKey(QKeyEvent* e) {
  Step step = Step::None;
  bool bSelect = false;
  for (const KeyStep& k : kKeySteps) {
    if (e->matches(k.move)) step = k.step;
    if (e->matches(k.select)) step = k.step, bSelect = true;
    if (step != Step::None) break;
  }
  if (step == Step::None) return false;

  const int nLine = m_lines.LineOf(m_nCaret);
  const qsizetype start = m_lines.Start(nLine);
  // Layouts count from the start of their line: caret 25 in a line starting at 20 is 5.
  const int inLine = static_cast<int>(m_nCaret - start);
  const bool bSelection = m_nAnchor != m_nCaret;
  qsizetype to = m_nCaret;
  switch (step) {
    case Step::CharBack:
    case Step::CharOn: {
      const bool back = step == Step::CharBack;
      if (bSelection && !bSelect) {
        // An arrow ends a selection at its side, as text panes do.
        to = back ? SelectionStart() : SelectionEnd();
      } else if (back) {
        // Within a line the layout chooses the stop, so the caret does not land inside a combined
        // character. At the line's start there is nothing before it in this layout, so one offset
        // back leads to the previous line, or stays at 0.
        to = inLine > 0 ? start + Layout(nLine)->previousCursorPosition(inLine) : std::max<qsizetype>(0, m_nCaret - 1);
      } else {
        to = m_nCaret < m_lines.End(nLine) ? start + Layout(nLine)->nextCursorPosition(inLine)
                                            : std::min(m_lines.Length(), m_nCaret + 1);
      }
      break;
    }
    case Step::WordBack:
      // A word step at the line's start only crosses to the previous line; the next press moves by
      // a word there.
      to = inLine > 0 ? start + Layout(nLine)->previousCursorPosition(inLine, QTextLayout::SkipWords)
                      : std::max<qsizetype>(0, m_nCaret - 1);
      break;
    case Step::WordOn:
      to = m_nCaret < m_lines.End(nLine) ? start + Layout(nLine)->nextCursorPosition(inLine, QTextLayout::SkipWords)
                                          : std::min(m_lines.Length(), m_nCaret + 1);
      break;
    case Step::LineStart: to = start; break;
    case Step::LineEnd: to = m_lines.End(nLine); break;
    case Step::Top: to = 0; break;
    case Step::Bottom: to = m_lines.Length(); break;
    case Step::Up:
    case Step::Down:
    case Step::PageUp:
    case Step::PageDown: {
      // At least one row, so that the page keys still move in a pane too low to show a whole one.
      const int page = std::max(1, RowsThatFit());
      const int delta = step == Step::Up ? -1 : step == Step::Down ? 1 : step == Step::PageUp ? -page : page;
      const int target = std::clamp(nLine + delta, 0, m_lines.Count() - 1);
      if (target == nLine && (step == Step::Up || step == Step::Down)) {
        // Nowhere further to go; the caret stays, and so does the selection.
        return true;
      }
      // Taken only at the first of a series of vertical steps. Passing through a short line
      // therefore does not lose the column the caret started from.
      if (m_xWanted < 0) m_xWanted = Layout(nLine)->lineAt(0).cursorToX(inLine);
      if (step == Step::PageUp || step == Step::PageDown) {
        QScrollBar* v = verticalScrollBar();
        // The view scrolls by as many lines as the caret moves, so the caret keeps its row on the
        // screen where the bar's range allows.
        v->setValue(v->value() + (target - nLine));
      }
      // Only page keys arrive here with no line left to go to: they finish at the very start or
      // end of the text, and the common MoveCaret below forgets the wanted x.
      if (target == nLine) {
        to = step == Step::PageUp ? 0 : m_lines.Length();
        break;
      }
      to = m_lines.Start(target) + Layout(target)->lineAt(0).xToCursor(m_xWanted);
      // The last argument keeps m_xWanted for the next vertical step.
      MoveCaret(to, bSelect, true);
      return true;
    }
    case Step::None: break;
  }
  MoveCaret(to, bSelect);
  return true;
}

void AfxRichEdit::CopySelection(QClipboard::Mode mode) const {
  // An empty selection leaves the clipboard's present content alone.
  if (m_nAnchor == m_nCaret) return;
  QClipboard* clip = QGuiApplication::clipboard();
  if (mode == QClipboard::Selection && !clip->supportsSelection()) return;
  clip->setText(SelectedText(), mode);
}

void AfxRichEdit::keyPressEvent(QKeyEvent* e) {
  // Comes before anything below reads the caret or the lines.
  Flush();
  if (e->matches(QKeySequence::Copy)) {
    CopySelection(QClipboard::Clipboard);
    e->accept();
    return;
  }
  if (e->matches(QKeySequence::SelectAll)) {
    SetSelection(0, m_lines.Length());
    CopySelection(QClipboard::Selection);
    e->accept();
    return;
  }
  if (MoveByKey(e)) {
    e->accept();
    return;
  }
  // Typing into a read-only pane does nothing, and the rest is the dialog's.
  e->ignore();
}

bool AfxRichEdit::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Keys the pane uses itself are not shortcuts while it has the focus.
    auto* key = static_cast<QKeyEvent*>(e);
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press, which then
    // reaches keyPressEvent instead of triggering a shortcut of the window.
    bool mine = key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll);
    for (const auto& k : {QKeySequence::MoveToPreviousChar, QKeySequence::MoveToNextChar,
                          QKeySequence::MoveToPreviousLine, QKeySequence::MoveToNextLine,
                          QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine,
                          QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument})
      mine = mine || key->matches(k);
    if (mine) {
      e->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

// --- The mouse -------------------------------------------------------------

void AfxRichEdit::SelectUnitAt(qsizetype nPos, bool bWholeLine) {
  const int nLine = m_lines.LineOf(nPos);
  const qsizetype start = m_lines.Start(nLine);
  if (bWholeLine) {
    // With its break, so that a copy of it is a whole line.
    SetSelection(start, nLine + 1 < m_lines.Count() ? m_lines.Start(nLine + 1) : m_lines.End(nLine));
    return;
  }
  const QString text = m_lines.Line(nLine).toString();
  if (text.isEmpty()) {
    SetSelection(start, start);
    return;
  }
  // A position after the last character counts as that character: offset 5 in a five-letter line
  // becomes 4.
  const qsizetype at = std::min<qsizetype>(nPos - start, text.size() - 1);
  QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
  words.setPosition(at);
  // A character that begins a word is its own start. In "one two", offset 5 goes back to 4 and on
  // to 7, which selects "two".
  const qsizetype from = words.isAtBoundary() ? at : std::max<qsizetype>(0, words.toPreviousBoundary());
  // The search backwards moved the finder, so it is set on the character again before searching
  // forwards.
  words.setPosition(at);
  const qsizetype to = words.toNextBoundary();
  SetSelection(start + from, start + (to < 0 ? text.size() : to));
}

// Flushes before the base class hands the event on, so the mouse handlers work out positions
// afterwards.
bool AfxRichEdit::viewportEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: Flush(); break;
    default: break;
  }
  return QAbstractScrollArea::viewportEvent(e);
}

void AfxRichEdit::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  const qsizetype at = PositionAt(e->position());
  // Qt has no triple-click event. A press counts as one while the timer started by the double
  // click runs and the pointer has hardly moved.
  if (m_tripleClick.isActive() &&
      (e->position() - m_doubleClickAt).manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) {
    m_tripleClick.stop();
    SelectUnitAt(at, true);
    // With dragging off, a small movement before the release does not replace the selected line.
    m_bDragging = false;
  } else {
    // Shift keeps the old anchor and so extends the selection; a plain press sets the anchor where
    // a drag will start.
    MoveCaret(at, (e->modifiers() & Qt::ShiftModifier) != 0);
    m_bDragging = true;
  }
  RestartBlink();
  e->accept();
}

void AfxRichEdit::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  // Asks for the character under the pointer, not the nearest gap between two, so the right half
  // of a word's last letter still selects that word.
  SelectUnitAt(PositionAt(e->position(), QTextLine::CursorOnCharacter), false);
  m_bDragging = false;
  m_doubleClickAt = e->position();
  m_tripleClick.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
  e->accept();
}

// Works from the stored m_dragAt, not from an event, so the selection can grow while the pointer
// is held still. One call scrolls by at most one step.
void AfxRichEdit::DragScroll() {
  if (!m_bDragging) {
    m_dragScroll.stop();
    return;
  }
  QScrollBar* v = verticalScrollBar();
  if (m_dragAt.y() < 0) v->setValue(v->value() - 1);
  if (m_dragAt.y() > viewport()->height()) v->setValue(v->value() + 1);
  // Read after scrolling, since the same point now lies over other text.
  const qsizetype at = PositionAt(m_dragAt);
  SetSelection(m_nAnchor, at);
  m_xWanted = -1;
}

void AfxRichEdit::mouseMoveEvent(QMouseEvent* e) {
  if (!m_bDragging || (e->buttons() & Qt::LeftButton) == 0) {
    e->ignore();
    return;
  }
  m_dragAt = e->position();
  SetSelection(m_nAnchor, PositionAt(m_dragAt));
  m_xWanted = -1;
  const bool outside = m_dragAt.y() < 0 || m_dragAt.y() > viewport()->height() || m_dragAt.x() < 0 ||
                       m_dragAt.x() > viewport()->width();
  // Held outside the pane, the selection goes on growing as the text scrolls.
  if (outside && !m_dragScroll.isActive())
    m_dragScroll.start(50, this);
  else if (!outside)
    m_dragScroll.stop();
  if (outside) EnsureCaretVisible();
  e->accept();
}

void AfxRichEdit::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  m_bDragging = false;
  m_dragScroll.stop();
  // Offers the finished selection for middle-click pasting on platforms that have a separate
  // selection clipboard.
  CopySelection(QClipboard::Selection);
  e->accept();
}
