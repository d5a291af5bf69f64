// The framework's insides over Qt, declared once for all of its Qt sources:
// the state behind each window, the conversions, the helpers one file gives
// another, and the widgets of its own. Only the framework's Qt sources and the
// tests that look at real widgets include this; the dialogs never do.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QTextLayout>
#include <QTextOption>
#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QTextCharFormat>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/Afx.h"
#include "framework/AfxWindowState.h"
#include "framework/MenuItems.h"
#include "framework/qt/TranscriptLines.h"
#include "res/DialogTemplate.h"

class QAbstractButton;
class QAccessibleInterface;
class QAction;
class QLineEdit;
class QMenu;
class QPainter;

// --- Text between the framework's UTF-8 and the toolkit's strings ------------

inline QString AfxQ(const char* psz) { return QString::fromUtf8(psz != nullptr ? psz : ""); }
inline QString AfxQ(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline CString AfxS(const QString& s) {
  const QByteArray u = s.toUtf8();
  return CString(std::string(u.constData(), static_cast<std::size_t>(u.size())));
}

// --- The state behind a window ------------------------------------------------

// An icon of the resources: both images, and the big one for drawing.
struct AfxIcon {
  QIcon icon;
  QPixmap big;
  QPixmap small;
};
AfxIcon* AfxIconFromHandle(HICON h);

// The toolkit's part of a window object or control: its widget, followed
// (null once the widget is gone).
struct AfxWindowPart {
  QPointer<QWidget> widget;
  bool HasWindow() const { return !widget.isNull(); }
};

struct AfxControl : AfxControlOf<AfxWindowPart> {};

class CWndPrivate : public AfxWindowState<AfxWindowPart> {
 public:
  QSize clientSize;
  bool bSysMenuMade = false;
  // The dialog's key commands.
  struct KeyCommand {
    int key;
    bool bCtrl;
    UINT nSysCommand;
  };
  std::vector<KeyCommand> keyCommands;
  QPointer<QWidget> focusWhileDisabled;
  bool bEnding = false;
};

// A menu: the framework keeps its items and shows them itself.
class CMenuPrivate {
 public:
  AfxMenuItems items;
};

// A device context: the painter of a window while it paints.
class CDCPrivate {
 public:
  QPainter* painter = nullptr;
  QWidget* widget = nullptr;
};
inline CDCPrivate* AfxDCFromHandle(HDC h) { return reinterpret_cast<CDCPrivate*>(h); }

QWidget* AfxGetWidget(const CWnd* pWnd);

// --- Dialog units (DialogUnits.cpp) -------------------------------------------

// a * b / c, rounded half away from zero, as dialog units are converted.
int AfxMulDiv(int a, int b, int c);
// The dialog font of a template and its base units in pixels.
QFont AfxDialogFont(const DialogTemplate& t);
QSize AfxBaseUnits(const QFont& font);
QRect AfxDialogUnitsToPixels(const QSize& base, int x, int y, int cx, int cy);
// A dialog without a sizing border keeps its client size (bFixed), or may
// grow from it (maximised).
void AfxFixDialogSize(QWidget* w, const QSize& client, bool bFixed);

// --- Building a dialog from its template (DialogBuilder.cpp) ------------------

QDialog* AfxCreateDialogWindow(CDialog* pDlg, const DialogTemplate& t, QWidget* owner);
// Where a dialog opens: centred on its owner or in the work area.
void AfxCentreDialog(QWidget* dlg, QWidget* owner);

// --- The text a window shows (WindowText.cpp) ---------------------------------

// Sets what a control or window shows, as its style wants the text shown.
void AfxSetWidgetText(QWidget* w, const QString& text, DWORD_STYLE dwStyle);

// --- Menus (CMenu.cpp) --------------------------------------------------------

// Adds item to menu as the toolkit shows it: a separator (and gives null), or
// an action with the text before the item's tab, the keys after it as its
// shortcut and the item's id as its data, enabled unless the item is grayed
// or disabled.
QAction* AfxAddMenuItem(QMenu* menu, const AfxMenuItems::Item& item);

// --- The system menu (SystemMenu.cpp) -----------------------------------------

// Shows a window's system menu at a point of the screen; the chosen item
// comes back to the window as WM_SYSCOMMAND. While the window holds its
// input the menu has no loop of its own, only the commands allowed then
// are enabled, and Close asks the window to give up what holds it.
void AfxTrackSystemMenu(CWnd* pWnd, const QPoint& globalPos);
bool AfxAllowedWhileHeld(const CWnd* pWnd, UINT nSysCommand);
// Input that a dialog holding its input still acts on: its key commands
// allowed then, and the keys and the click that open its system menu. True
// when e was taken.
bool AfxHeldInput(CDialog* pDlg, QObject* obj, QEvent* e);

// --- The system's language (Language.cpp) -----------------------------------

// The language the toolkit's own texts and the ownerless boxes' caption
// speak from now on: the system's (the first of its languages for messages)
// from start-up.
void AfxUseLanguage(const QLocale& locale);
// "错误" where that language is Chinese ("錯誤" in its traditional script),
// "Error" elsewhere.
QString AfxDesktopCaption();

// --- Announcements (Announce.cpp) -------------------------------------------

// Sends text as an AT-SPI announcement of window; false when no screen
// reader's bus is there to take it.
bool AfxSendAnnouncement(QWidget* window, const QString& text);

// --- Message boxes (MessageBox.cpp) -------------------------------------------

// Messages for a window's user: the owner may be null.
int AfxShowMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT nType);
// Such a box, made and not yet shown.
QMessageBox* AfxMakeMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT nType);

// --- What the toolkit writes (ToolkitMessages.cpp) ----------------------------

// From now on, a toolkit message repeated at once is written once.
void AfxFilterToolkitMessages();
// Once the application is made: a lost X11 display ends the program with
// one line on standard error, however the toolkit learns of it.
void AfxOneLineOnDisplayLoss();

// --- The event pump (EventPump.cpp) -------------------------------------------

// Repaints what is pending, at most about once a frame unless forced; user
// input stays out, and is dropped while a window holds it.
enum class AfxPaint {
  Force,       // now
  Frame,       // when a frame's time has passed since the last repaint
  WithinBudget // the same, and when repainting has taken less than a tenth of the time since
};
void AfxPumpPaint(AfxPaint when);
inline void AfxPumpPaint(bool bForce = false) { AfxPumpPaint(bForce ? AfxPaint::Force : AfxPaint::WithinBudget); }
bool AfxInputHeld();

// --- What a screen reader is told (Accessibility.cpp) -------------------------

// Runs once a dialog's controls are built, before it shows: a control with no
// text of its own is named by the label beside it on the screen and related
// to it both ways, a group box holds the controls it frames, the program's
// icon bears the program's name. base gives the dialog's base units (a line
// of its text is one base unit high).
void AfxMakeAccessible(QWidget* dlg, std::vector<AfxControl>& controls, const QSize& base);
// The text a label widget is given for what it shows: once the label names
// a control, the toolkit would take an '&' in it for a mark, so it is
// written doubled and still shows as one.
QString AfxLabelWidgetText(const QLabel* label, const QString& shown);
// A control's text as a screen reader reads it, and as a label shows it:
// "&" before a character only marks it, "&&" is one "&".
QString AfxWithoutMnemonics(const QString& text);

// --- The widgets of the framework's own ---------------------------------------

// The dialog's window: turns the toolkit's events into the dialog's messages
// and gives it the keyboard of a dialog box (DialogWidget.cpp).
class AfxDialogWidget : public QDialog {
 public:
  AfxDialogWidget(CDialog* pDlg, QWidget* owner);
  bool eventFilter(QObject* obj, QEvent* e) override;
  void End(int nResult);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  void accept() override;
  void paintEvent(QPaintEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  bool OnKey(QKeyEvent* e);
  void KeyboardContextMenu();
  CDialog* m_pDlg;
};

// A static control: its text shows with the '&' of a mnemonic taken as a
// label takes it, and is kept as it was set; or it shows an icon.
class AfxLabel : public QLabel {
 public:
  explicit AfxLabel(QWidget* parent) : QLabel(parent) {}
  QString m_strText;
  HICON m_hIcon = nullptr;
};

// A check box with the box and the gap of the desktop the dialogs were laid
// out for; a multi-line one breaks its label where its room ends, and keeps
// the text as it was set (CheckBox.cpp).
class AfxCheckBox : public QCheckBox {
 public:
  explicit AfxCheckBox(QWidget* parent);
  void SetLabel(const QString& text, bool bMultiLine);
  QString m_strText;
};

// A group box with its title on the frame line (GroupBox.cpp).
class AfxGroupBox : public QGroupBox {
 public:
  explicit AfxGroupBox(QWidget* parent) : QGroupBox(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// A scroll bar that paints again only where its slider was and is when the
// slider moves or changes its length, as a run's lines come in
// (ScrollBar.cpp).
class AfxScrollBar : public QScrollBar {
 public:
  AfxScrollBar(Qt::Orientation orientation, QWidget* parent);

 protected:
  void sliderChange(SliderChange change) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QRect SliderRect() const;
  // Where the slider is as the last painting asked for shows it.
  QRect m_slider;
};

// The transcript's widget: a read-only pane that keeps its text in a store of
// its own and lays out only the lines that show (RichEdit.cpp; what the user
// does to it, RichEditInput.cpp).
class AfxRichEdit : public QAbstractScrollArea {
 public:
  AfxRichEdit(QWidget* parent, DWORD_STYLE dwStyle);
  ~AfxRichEdit() override;

  // The text, one '\n' between lines whatever break it was written with;
  // positions count UTF-16 units, a break as one.
  const QString& Text() const { return m_lines.Text(); }
  int LineCount() const { return m_lines.Count(); }
  QStringView Line(int nLine) const { return m_lines.Line(nLine); }
  void SetAllText(const QString& text);
  void InsertAtSelection(const QString& text);
  // Text appended at the end goes into the store at once; the scroll bars
  // and the scroll to the newest line follow once a frame (Flush), before the
  // next repaint, or when anything looks at the pane.
  void AppendAtEnd(std::string_view utf8);
  void ShowNewest();
  void Flush();
  // Flush for every transcript with appends not yet shown.
  static void FlushAll();

  // The selection runs from the anchor to the caret.
  void SetSelection(qsizetype nAnchor, qsizetype nCaret);
  qsizetype Anchor() const { return m_nAnchor; }
  qsizetype Caret() const { return m_nCaret; }
  qsizetype SelectionStart() const { return std::min(m_nAnchor, m_nCaret); }
  qsizetype SelectionEnd() const { return std::max(m_nAnchor, m_nCaret); }
  QString SelectedText() const;

  // All of the text is written in one format: the font and the colour.
  void SetFormat(const QTextCharFormat& format);
  QFont TextFont() const;
  QTextCharFormat m_format;

  // Where a position shows, in the viewport's coordinates, and the position
  // nearest a point of the viewport.
  QRectF CaretRect(qsizetype nPos);
  qsizetype PositionAt(const QPointF& at, QTextLine::CursorPosition how = QTextLine::CursorBetweenCharacters);
  void EnsureCaretVisible();

 protected:
  bool event(QEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // The laid-out line, kept while it is on the screen or near it.
  QTextLayout* Layout(int nLine);
  // A line of text as it was last painted, for any line with that text: a
  // transcript repeats its lines, and a copy costs far less than drawing the
  // glyphs again. The image is made at the first paint.
  struct Shown {
    qreal width = 0;  // margins included
    QImage image;
  };
  Shown& ShownLine(int nLine);
  const QImage* LineImage(int nLine, QPainter& p);
  // Draws every printable ASCII character once, as a line is drawn, so that
  // the first lines of a run find their glyphs ready.
  void LoadGlyphs();
  void ForgetShown();
  void ForgetLayouts();
  void NoteWidth(qreal width);
  void KeepLayoutsNear(int nFirst, int nLast);
  void TextChanged(qsizetype nFrom, qsizetype nRemoved, const QString& inserted);
  void UpdateMetrics();
  void UpdateBars();
  int RowsThatFit() const;
  qreal LineTop(int nLine) const;
  int LineAtY(qreal y) const;
  void MoveCaret(qsizetype nPos, bool bKeepAnchor, bool bKeepX = false);
  bool MoveByKey(QKeyEvent* e);
  // The word that holds the character at nPos, or the line with its break.
  void SelectUnitAt(qsizetype nPos, bool bWholeLine);
  void CopySelection(QClipboard::Mode mode) const;
  void RestartBlink();
  void DragScroll();

  AfxTranscriptLines m_lines;
  std::unordered_map<int, std::unique_ptr<QTextLayout>> m_layouts;
  QHash<QString, Shown> m_shown;
  qsizetype m_nShownBytes = 0;  // of the images in m_shown
  // What the images were made for: a change of any makes them again.
  QImage::Format m_shownFormat = QImage::Format_Invalid;
  QRgb m_shownBase = 0;
  QRgb m_shownPen = 0;
  qreal m_shownRatio = 0;
  // Whether LoadGlyphs is to run for a new font or surface.
  bool m_bGlyphsDue = true;
  int m_nChangedFrom = -1;  // the first line appended to since the last flush
  QTextOption m_option;
  bool m_bOwnFont = false;
  qreal m_pitch = 1;
  qreal m_widest = 0;  // the widest line laid out so far, margins included
  qsizetype m_nAnchor = 0;
  qsizetype m_nCaret = 0;
  qreal m_xWanted = -1;  // the column that Up and Down keep, or none
  bool m_bBarsDue = false;
  bool m_bCaretShown = false;
  bool m_bDragging = false;
  QBasicTimer m_blink;
  QBasicTimer m_dragScroll;
  QBasicTimer m_tripleClick;
  QPointF m_dragAt;
  QPointF m_doubleClickAt;
};

// The screen reader's view of a transcript (RichEditAccessible.cpp).
QAccessibleInterface* AfxAccessibleRichEdit(AfxRichEdit* pane);

// A combo box that announces its changes as the dialogs expect them
// (ComboBox.cpp).
class AfxComboBox : public QComboBox {
 public:
  AfxComboBox(QWidget* parent, DWORD_STYLE dwStyle);
  int AddString(const QString& text);
  // The width that typed text may take without scrolling.
  int EditTextRoom() const;

  std::function<void(UINT)> m_notify;

 protected:
  void showPopup() override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void OnActivated(int index);
  QString m_strBeforePick;
  DWORD_STYLE m_dwStyle;
};

// Keeps an edit field's text within what shows in its width (WidthLimit.cpp).
class AfxWidthLimit : public QValidator {
 public:
  explicit AfxWidthLimit(QLineEdit* edit);
  State validate(QString& input, int& pos) const override;
  static int Room(const QLineEdit* edit);

 private:
  QPointer<QLineEdit> m_edit;
};
