/*
 * Puts Qt widgets behind the framework's button, static, edit, combo and rich edit classes. The
 * control classes hold no state here: each call looks up its widget through AfxGetWidget, casts
 * it, and does nothing or reports failure when the kind does not fit. The rich edit gathers
 * appended text in m_pending and inserts it in one go at the next turn of the event loop, so
 * whatever reads or edits the pane must call Flush first. The combo box rearranges Qt's order of
 * events so that its owner hears of a new selection while the field still shows the old text.
 */
#include <QAbstractItemView>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

#include "AfxQt.h"

// --- The transcript's widget ------------------------------------------------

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
  // A bar the style does not ask for is off whatever ES_DISABLENOSCROLL says; the flag only
  // decides whether a wanted bar stays when there is nothing to scroll.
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

// Replaces the whole document by inserting over a full selection, then leaves the caret and the
// view at the start, unlike the other insertions, which end in ShowNewest.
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
  // Text appended earlier has to go in first, or it would land after an insertion that was made
  // later.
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
    // Only the append that finds m_pending empty queues a Flush, so a burst of 500 lines makes one
    // queued call and one insertion. If something flushes sooner, the queued call finds nothing
    // and returns.
    Waiting().append(this);
    QMetaObject::invokeMethod(this, &AfxRichEdit::Flush, Qt::QueuedConnection);
  }
  m_pending += text;
}

void AfxRichEdit::Flush() {
  if (m_pending.isEmpty()) return;
  // The pane can be listed twice: SetAllText empties m_pending but leaves the entry, and the next
  // append adds another. Hence removeAll and not a single removal.
  Waiting().removeAll(this);
  // m_pending is emptied before the insertion, so a Flush reached again through the document's
  // signals returns at once instead of inserting the same text twice.
  const QString text = std::exchange(m_pending, QString());
  // A cursor of its own, since inserting through textCursor() would replace what the user has
  // selected.
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  c.insertText(text, m_format);
  ShowNewest();
}

// Takes the list whole before walking it, because each Flush removes entries from Waiting() and
// would otherwise change the list under the loop.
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

// A scroll area receives its viewport's mouse and wheel events here and not in event(), so both
// overrides are needed. The flush comes before the base class acts, so that a click or a drag
// works on the complete text.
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

// --- Edit fields that hold only what shows ----------------------------------

AfxWidthLimit::AfxWidthLimit(QLineEdit* edit) : QValidator(edit), m_edit(edit) {}

// The width in pixels left for text once the style's frame and the margins are taken off. Contents
// 100 wide with no text margins leave 100 - 4 - 1 = 95.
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

// Input is either Acceptable or Invalid, never Intermediate, so the edit refuses a keystroke that
// would make the text wider than the field. The width is measured in the edit's present font.
QValidator::State AfxWidthLimit::validate(QString& input, int&) const {
  if (!m_edit) return Acceptable;
  return QFontMetrics(m_edit->font()).horizontalAdvance(input) <= Room(m_edit) ? Acceptable : Invalid;
}

// --- Combo boxes -------------------------------------------------------------

AfxComboBox::AfxComboBox(QWidget* parent, DWORD_STYLE dwStyle) : QComboBox(parent), m_dwStyle(dwStyle) {
  // The type is a number in the low two bits, not a set of flags: CBS_DROPDOWNLIST is 3 and
  // contains the bits of both CBS_SIMPLE (1) and CBS_DROPDOWN (2), so it must be compared after
  // masking.
  const DWORD_STYLE type = dwStyle & 0x3;
  setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
  setInsertPolicy(QComboBox::NoInsert);
  setDuplicatesEnabled(true);
  if (QLineEdit* edit = lineEdit()) {
    // An editable Qt combo box brings its own completer, which would finish the user's typing from
    // the list.
    setCompleter(nullptr);
    if ((dwStyle & CBS_AUTOHSCROLL) == 0) edit->setValidator(new AfxWidthLimit(edit));
    // textEdited fires for the user's typing but not for setText, so the field can be rewritten by
    // code without a CBN_EDITCHANGE.
    connect(edit, &QLineEdit::textEdited, this, [this] {
      if (m_notify) m_notify(CBN_EDITCHANGE);
    });
  }
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { OnActivated(index); });
}

int AfxComboBox::EditTextRoom() const { return lineEdit() != nullptr ? AfxWidthLimit::Room(lineEdit()) : 0; }

int AfxComboBox::AddString(const QString& text) {
  int at = count();
  // Without CBS_SORT the item goes last. With it, the scan passes items that compare equal, so
  // adding "pear" to "apple", "Pear", "plum" gives place 2, behind its equal.
  if ((m_dwStyle & CBS_SORT) != 0) {
    at = 0;
    while (at < count() && QString::compare(itemText(at), text, Qt::CaseInsensitive) <= 0) ++at;
  }
  // Adding to the list leaves the edit field and the selection as they are.
  const QString shown = currentText();
  int selected = currentIndex();
  {
    const QSignalBlocker block(this);
    insertItem(at, text);
    // The selection follows its item: with item 1 selected, an insertion at 0 makes it 2. No
    // selection (-1) stays -1, and setting it again undoes Qt's own choice of the first item put
    // into an empty list.
    if (selected >= at) ++selected;
    setCurrentIndex(selected);
    if (isEditable()) {
      // A blocker silences one object only, so the line edit needs its own beside the combo box's.
      const QSignalBlocker blockEdit(lineEdit());
      lineEdit()->setText(shown);
    }
  }
  return at;
}

// Remembers the field's text for OnActivated. By the time Qt emits activated it has already
// written the picked item there, so the popup, key and wheel handlers each take a copy before the
// base class acts.
void AfxComboBox::showPopup() {
  m_strBeforePick = currentText();
  QComboBox::showPopup();
}

void AfxComboBox::keyPressEvent(QKeyEvent* e) {
  m_strBeforePick = currentText();
  QComboBox::keyPressEvent(e);
}

void AfxComboBox::wheelEvent(QWheelEvent* e) {
  m_strBeforePick = currentText();
  QComboBox::wheelEvent(e);
}

void AfxComboBox::OnActivated(int index) {
  // The list's new selection is announced while the edit field still shows
  // the old text; the field takes the item's text only afterwards.
  QLineEdit* edit = lineEdit();
  if (edit != nullptr) {
    const QSignalBlocker block(edit);
    edit->setText(m_strBeforePick);
  }
  // The handler may destroy this combo box, and the line edit with it, so neither is touched
  // afterwards unless the pointer still holds.
  QPointer<AfxComboBox> alive(this);
  if (m_notify) m_notify(CBN_SELCHANGE);
  if (!alive || edit == nullptr) return;
  const QSignalBlocker block(edit);
  // The handler may also have moved the selection, and the field then follows it: if item 2 was
  // picked and the handler selected item 0, the text of item 0 is shown.
  const int now = currentIndex() >= 0 ? currentIndex() : index;
  edit->setText(itemText(now));
  edit->selectAll();
  m_strBeforePick = edit->text();
}

// --- The control classes ------------------------------------------------------

int CButton::GetCheck() const {
  auto* box = qobject_cast<QAbstractButton*>(AfxGetWidget(this));
  return box != nullptr && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// Any value other than BST_CHECKED clears the button, the indeterminate state included.
void CButton::SetCheck(int nCheck) {
  if (auto* box = qobject_cast<QAbstractButton*>(AfxGetWidget(this))) box->setChecked(nCheck == BST_CHECKED);
}

// The handle is kept as a property of the label, because the pixmap alone could not give back the
// previous handle to return.
HICON CStatic::SetIcon(HICON hIcon) {
  auto* label = qobject_cast<QLabel*>(AfxGetWidget(this));
  HICON previous = reinterpret_cast<HICON>(label != nullptr ? label->property("afxIcon").value<void*>() : nullptr);
  if (label != nullptr) {
    label->setProperty("afxIcon", QVariant::fromValue<void*>(hIcon));
    AfxIcon* icon = AfxIconFromHandle(hIcon);
    label->setPixmap(icon != nullptr ? icon->big : QPixmap());
  }
  return previous;
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
  auto* edit = qobject_cast<QLineEdit*>(AfxGetWidget(this));
  if (edit == nullptr) return;
  const int len = static_cast<int>(edit->text().size());
  if (nStartChar < 0) {
    edit->deselect();
    return;
  }
  // An end that is negative or too large means the end of the text. With five characters, (0, -1)
  // selects all five and (2, 9) becomes start 2, length 3.
  const int end = nEndChar < 0 || nEndChar > len ? len : nEndChar;
  const int start = nStartChar > len ? len : nStartChar;
  edit->setSelection(start, end - start);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  nStartChar = nEndChar = 0;
  auto* edit = qobject_cast<QLineEdit*>(AfxGetWidget(this));
  if (edit == nullptr) return;
  if (edit->hasSelectedText()) {
    nStartChar = edit->selectionStart();
    nEndChar = edit->selectionEnd();
  } else {
    // Without a selection Qt gives -1 as its start, so the caret's position is reported for both
    // ends.
    nStartChar = nEndChar = edit->cursorPosition();
  }
}

static AfxComboBox* Combo(const CWnd* p) { return dynamic_cast<AfxComboBox*>(AfxGetWidget(p)); }

int CComboBox::GetCount() const {
  AfxComboBox* c = Combo(this);
  return c != nullptr ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
  AfxComboBox* c = Combo(this);
  return c != nullptr && c->currentIndex() >= 0 ? c->currentIndex() : CB_ERR;
}

// An index out of range clears the selection and returns CB_ERR, so SetCurSel(-1) does its work
// and still gives CB_ERR.
int CComboBox::SetCurSel(int nSelect) {
  AfxComboBox* c = Combo(this);
  if (c == nullptr) return CB_ERR;
  const QSignalBlocker block(c);
  c->setCurrentIndex(nSelect >= 0 && nSelect < c->count() ? nSelect : -1);
  return nSelect >= 0 && nSelect < c->count() ? nSelect : CB_ERR;
}

int CComboBox::AddString(LPCTSTR lpszString) {
  AfxComboBox* c = Combo(this);
  return c != nullptr ? c->AddString(AfxQ(lpszString)) : CB_ERR;
}

// On CB_ERR rString keeps what it held. The length returned is that of the converted CString,
// which GetLBTextLen shares by fetching the text itself.
int CComboBox::GetLBText(int nIndex, CString& rString) const {
  AfxComboBox* c = Combo(this);
  if (c == nullptr || nIndex < 0 || nIndex >= c->count()) return CB_ERR;
  rString = AfxS(c->itemText(nIndex));
  return rString.GetLength();
}

int CComboBox::GetLBTextLen(int nIndex) const {
  CString s;
  return GetLBText(nIndex, s);
}

void CComboBox::SetEditSel(int nStartChar, int nEndChar) {
  AfxComboBox* c = Combo(this);
  if (c == nullptr || c->lineEdit() == nullptr) return;
  QLineEdit* edit = c->lineEdit();
  const int len = static_cast<int>(edit->text().size());
  if (nStartChar < 0) {
    edit->deselect();
    return;
  }
  const int end = nEndChar < 0 || nEndChar > len ? len : nEndChar;
  edit->setSelection(nStartChar > len ? len : nStartChar, end - (nStartChar > len ? len : nStartChar));
}

// Every operation sees, and places the selection in, the whole text.
static AfxRichEdit* Rich(const CWnd* p) {
  auto* r = dynamic_cast<AfxRichEdit*>(AfxGetWidget(p));
  // Because of this, even a query such as GetTextLength can insert waiting text and scroll the
  // pane to its end.
  if (r != nullptr) r->Flush();
  return r;
}

void CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
  AfxRichEdit* r = Rich(this);
  if (r == nullptr) return;
  QTextCursor c = r->textCursor();
  if (nStartChar == -1) {
    // No selection: the caret goes to the end.
    c.movePosition(QTextCursor::End);
  } else {
    QTextCursor end(r->document());
    end.movePosition(QTextCursor::End);
    const long last = end.position();
    const long to = nEndChar < 0 || nEndChar > last ? last : nEndChar;
    // The first call sets both anchor and caret, and the second moves only the caret. In a text of
    // 12 characters (0, -1) anchors at 0 and extends to 12.
    c.setPosition(static_cast<int>(nStartChar > last ? last : nStartChar));
    c.setPosition(static_cast<int>(to), QTextCursor::KeepAnchor);
  }
  r->setTextCursor(c);
}

void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
  nStartChar = nEndChar = 0;
  if (AfxRichEdit* r = Rich(this)) {
    nStartChar = r->textCursor().selectionStart();
    nEndChar = r->textCursor().selectionEnd();
  }
}

void CRichEditCtrl::ReplaceSel(LPCTSTR lpszNewText, BOOL) {
  if (AfxRichEdit* r = Rich(this)) r->InsertAtSelection(AfxQ(lpszNewText));
}

BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT& cf) {
  AfxRichEdit* r = Rich(this);
  if (r == nullptr || cf.cbSize != sizeof(CHARFORMAT)) return FALSE;
  // A reference to the format that later insertions use, so what is set here also governs text
  // appended afterwards.
  QTextCharFormat& f = r->m_format;
  // Starting from the document's font keeps every attribute that dwMask does not name.
  QFont font = r->document()->defaultFont();
  if ((cf.dwMask & CFM_FACE) != 0) {
    // The face name may fill its array without a terminating zero, so the length is bounded by the
    // array.
    const std::size_t n = strnlen(cf.szFaceName, sizeof cf.szFaceName);
    font.setFamily(QString::fromUtf8(cf.szFaceName, static_cast<qsizetype>(n)));
  }
  // yHeight is in twentieths of a point: 200 gives 10 points.
  if ((cf.dwMask & CFM_SIZE) != 0 && cf.yHeight > 0) font.setPointSizeF(cf.yHeight / 20.0);
  if ((cf.dwMask & CFM_BOLD) != 0) font.setBold((cf.dwEffects & CFE_BOLD) != 0);
  if ((cf.dwMask & CFM_ITALIC) != 0) font.setItalic((cf.dwEffects & CFE_ITALIC) != 0);
  f.setFont(font);
  // The colour holds red in its lowest byte, then green, then blue, so 0x0000FF is pure red.
  if ((cf.dwMask & CFM_COLOR) != 0) {
    if ((cf.dwEffects & CFE_AUTOCOLOR) != 0)
      f.setForeground(r->palette().text());
    else
      f.setForeground(QColor(cf.crTextColor & 0xFF, (cf.crTextColor >> 8) & 0xFF, (cf.crTextColor >> 16) & 0xFF));
  }
  // The transcript is written in one format throughout; the document's own
  // font sets its line spacing.
  r->document()->setDefaultFont(font);
  QTextCursor c = r->textCursor();
  c.mergeCharFormat(f);
  r->setCurrentCharFormat(f);
  return TRUE;
}

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& cf) const {
  AfxRichEdit* r = Rich(this);
  if (r == nullptr) return 0;
  // The answer comes from the pane's one format and not from the selected characters.
  const QTextCharFormat& f = r->m_format;
  cf = CHARFORMAT{};
  cf.cbSize = sizeof(CHARFORMAT);
  cf.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR;
  const QFont font = f.font();
  // Adding a half rounds to the nearest twentieth: 8.25 points give 165.
  cf.yHeight = static_cast<LONG>(font.pointSizeF() * 20.0 + 0.5);
  const QColor colour = f.foreground().color();
  cf.crTextColor = RGB(static_cast<BYTE>(colour.red()), static_cast<BYTE>(colour.green()),
                       static_cast<BYTE>(colour.blue()));
  const QByteArray face = font.family().toUtf8();
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(face.size()), sizeof cf.szFaceName - 1);
  // A name too long for the array is cut before a whole UTF-8 character. If the first byte left
  // out is a continuation byte, n steps back to that character's lead byte, which is then left out
  // too.
  while (n > 0 && n < static_cast<std::size_t>(face.size()) &&
         (static_cast<unsigned char>(face[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
    --n;
  std::memcpy(cf.szFaceName, face.constData(), n);
  cf.szFaceName[n] = '\0';
  return cf.dwMask;
}

long CRichEditCtrl::GetTextLength() const {
  // Qt counts the closing paragraph separator that every document has, so an empty one has a count
  // of 1 and a length of 0.
  AfxRichEdit* r = Rich(this);
  return r != nullptr ? static_cast<long>(r->document()->characterCount() - 1) : 0;
}
