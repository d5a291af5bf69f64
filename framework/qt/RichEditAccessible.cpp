// What a screen reader is told of the transcript: a read-only multi-line
// text, its selection and its caret, and where each character shows.
#include <QAccessibleWidget>
#include <QScrollBar>

#include "framework/qt/AfxQt.h"

namespace {

// Presents an AfxRichEdit to assistive tools by answering Qt's widget and text accessibility
// queries straight from the pane. Nothing is cached here: text, caret and anchor are read through
// Pane() when asked for, and requests to select or move the caret go back through the pane's
// SetSelection. interface_cast is what lets Qt reach the text half of the object. Offsets count
// QString units, and there is at most one selection, index 0.
class AfxAccessibleTranscript : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit AfxAccessibleTranscript(AfxRichEdit* pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.editable = false;
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Pane()->Text();
    return QAccessibleWidget::text(t);
  }

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    // With nothing selected, or an index other than 0, both ends stay 0.
    if (selectionIndex != 0 || Pane()->Anchor() == Pane()->Caret()) return;
    *startOffset = static_cast<int>(Pane()->SelectionStart());
    *endOffset = static_cast<int>(Pane()->SelectionEnd());
  }
  int selectionCount() const override { return Pane()->Anchor() != Pane()->Caret() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int selectionIndex) override {
    // Collapsing onto the caret drops the selection without moving the caret.
    if (selectionIndex == 0) Pane()->SetSelection(Pane()->Caret(), Pane()->Caret());
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex == 0) Pane()->SetSelection(startOffset, endOffset);
  }
  int cursorPosition() const override { return static_cast<int>(Pane()->Caret()); }
  void setCursorPosition(int position) override { Pane()->SetSelection(position, position); }
  QString text(int startOffset, int endOffset) const override {
    const QString& all = Pane()->Text();
    const qsizetype from = std::clamp<qsizetype>(startOffset, 0, all.size());
    // The end is clamped against the clamped start, so sliced() stays within its bounds: in a
    // 10-character text, 8 to 50 gives the last two characters and 7 to 3 gives none.
    const qsizetype to = std::clamp<qsizetype>(endOffset, from, all.size());
    return all.sliced(from, to - from);
  }
  int characterCount() const override { return static_cast<int>(Pane()->Text().size()); }
  QRect characterRect(int offset) const override {
    // An offset equal to the length is accepted, being the caret's place after the last character.
    if (offset < 0 || offset > characterCount()) return {};
    const QRectF at = Pane()->CaretRect(offset);
    const QPoint origin = Pane()->viewport()->mapToGlobal(QPoint(0, 0));
    return at.toAlignedRect().translated(origin);
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = Pane()->viewport()->mapFromGlobal(point);
    if (!Pane()->viewport()->rect().contains(local)) return -1;
    return static_cast<int>(Pane()->PositionAt(local));
  }
  void scrollToSubstring(int startIndex, int) override {
    // EnsureCaretVisible works on the caret, so the caret visits startIndex and is then put back.
    // Anchor and caret are kept apart, so that a backward selection stays backward.
    const qsizetype caret = Pane()->Caret(), anchor = Pane()->Anchor();
    Pane()->SetSelection(startIndex, startIndex);
    Pane()->EnsureCaretVisible();
    Pane()->SetSelection(anchor, caret);
  }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    (void)offset;
    return {};
  }

 private:
  AfxRichEdit* Pane() const { return static_cast<AfxRichEdit*>(widget()); }
};

}  // namespace

QAccessibleInterface* AfxAccessibleRichEdit(AfxRichEdit* pane) { return new AfxAccessibleTranscript(pane); }
