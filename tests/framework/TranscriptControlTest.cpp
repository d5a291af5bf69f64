// The transcript control as its user meets it: the caret and selection keys,
// a pane that takes no typing, copying, the mouse, scrolling, the focus, what
// is painted, what a screen reader is told, and reads right after appends.
// The pane is reached only as a scroll area with a viewport, through the
// framework's calls, the clipboard, the accessibility interface and the
// pixels it paints, so that any widget behind the control can be held to it.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QPalette>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/qt/QtTestSupport.h"

using qtest::Control;
using qtest::ControlAs;
using qtest::RunModal;

namespace {

// Opens a real modal dialog holding a transcript pane between two buttons, drives it with keys,
// mouse and wheel, and checks text, selection, scroll position and pixels. Each test hands
// RunModal a script that runs while the dialog is open, since the pane's widget is looked up from
// the open dialog. Positions are counted in UTF-16 units with one unit for each line break, and At
// turns a line and column into such a position. Pictures are grabbed from the window and measured
// by their dark pixels, so no test needs to know the font's sizes.
constexpr int IDC_BEFORE = 2101;
constexpr int IDC_PANE = 2102;
constexpr int IDC_AFTER = 2103;

constexpr DWORD_STYLE kChild = WS_CHILD | WS_VISIBLE;
// The main window's transcript style.
constexpr DWORD_STYLE kTranscript = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN |
                                    ES_DISABLENOSCROLL | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP;

// The order of the items is the tab order the focus test walks: Before, the pane, After. Before
// comes first and so has the focus when the dialog opens, which keeps the caret out of the pane
// until a test moves the focus there.
const DialogItemTemplate kItems[] = {
    {IDC_BEFORE, WC_BUTTON, "Before", 5, 4, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_PANE, WC_RICHEDIT, "", 0, 22, 200, 80, kChild | kTranscript},
    {IDC_AFTER, WC_BUTTON, "After", 60, 4, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
};

// The item count is taken from the array, so a control added to kItems is picked up without a
// second edit.
const DialogTemplate kTemplate = {
    9101, "Transcript", 0, 0, 200, 104,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, "宋体", 9, 400, false, 1,
    kItems, static_cast<int>(std::size(kItems)), nullptr, 0,
};

// The same pane with bars that come only while there is something to scroll.
const DialogItemTemplate kItemsBarsAsNeeded[] = {
    {IDC_BEFORE, WC_BUTTON, "Before", 5, 4, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_PANE, WC_RICHEDIT, "", 0, 22, 200, 80, kChild | (kTranscript & ~ES_DISABLENOSCROLL)},
};

// This dialog has no After button, so a test that opens it must not look up IDC_AFTER.
const DialogTemplate kTemplateBarsAsNeeded = {
    9102, "Transcript", 0, 0, 200, 104,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, "宋体", 9, 400, false, 1,
    kItemsBarsAsNeeded, static_cast<int>(std::size(kItemsBarsAsNeeded)), nullptr, 0,
};

// Black on white, unless a test asks for another colour.
class CPaneDlg : public CDialog {
 public:
  // The template is a parameter so that the same class can open either pane; a test that gives
  // none gets the one whose bars stay in place.
  explicit CPaneDlg(const DialogTemplate* pTemplate = &kTemplate) : CDialog(0) { InitModalIndirect(pTemplate); }
  CRichEditCtrl m_log;
  // OnInitDialog reads this, so a test that wants another colour must set it before RunModal. The
  // coming-in tests read it again to set the same colour a second time.
  COLORREF m_crText = RGB(0, 0, 0);

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    // Ties m_log to the pane in the template. Everything the tests do through m_log depends on
    // this having run.
    DDX_Control(pDX, IDC_PANE, m_log);
  }
  BOOL OnInitDialog() override {
    // The base class call has to come first, because m_log is used a few lines below and must be
    // attached to its control by then.
    CDialog::OnInitDialog();
    // As the main window sets its transcript.
    CHARFORMAT cf;
    // The structure is cleared before it is filled, so that fields the mask does not name hold
    // zero and not whatever was on the stack.
    std::memset(&cf, 0, sizeof cf);
    cf.cbSize = sizeof cf;
    // The mask says which fields count: size, colour and face. A field filled in below without its
    // flag here would be ignored.
    cf.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE;
    // The height is in twips, twentieths of a point, so 190 is 9.5 points.
    cf.yHeight = 190;
    cf.crTextColor = m_crText;
    std::strcpy(cf.szFaceName, "微软雅黑");
    m_log.SetWordCharFormat(cf);
    return TRUE;
  }
};

// The pane is typed as a plain scroll area, which gives the tests its viewport and scroll bars and
// ties them to no particular text widget.
QAbstractScrollArea* Pane(const CPaneDlg& dlg) { return ControlAs<QAbstractScrollArea>(dlg, IDC_PANE); }

// Reads the text through the control's own call and decodes it from UTF-8, so size() of the result
// counts UTF-16 units as the control's positions do.
QString Text(const CRichEditCtrl& log) {
  CString s;
  log.GetWindowText(s);
  return QString::fromStdString(s);
}

using Sel = std::pair<long, long>;

Sel GetSel(const CRichEditCtrl& log) {
  // Both start at -1, which is no valid position, so a call that filled in nothing would show up
  // as a mismatch and not as a caret at 0.
  long from = -1, to = -1;
  log.GetSel(from, to);
  return {from, to};
}

// The temporary UTF-8 string lives until the whole statement ends, so its pointer stays valid
// during the call.
void SetText(CRichEditCtrl& log, const QString& text) { log.SetWindowText(text.toStdString().c_str()); }

// Breaks go between lines and none follows the last, so the text ends at the last line's end and
// has exactly as many lines as the list. An empty list gives an empty string.
QString Joined(const std::vector<QString>& lines) {
  QString text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
  return text;
}

// Where column col of line k is, in UTF-16 units from the start.
long At(const std::vector<QString>& lines, int k, int col) {
  long at = 0;
  for (int i = 0; i < k; ++i) at += lines[static_cast<std::size_t>(i)].size() + 1;
  return at + col;
}

// What the pane's viewport shows: its part of the window's backing store,
// after a paint.
QImage Painted(const CPaneDlg& dlg) {
  QWidget* window = qtest::Window(dlg);
  QWidget* viewport = Pane(dlg)->viewport();
  // repaint() paints at once, where update() would only queue it. Settle then lets pending events
  // finish before the window is grabbed.
  viewport->repaint();
  qtest::Settle();
  // The grab is taken from the top-level window, so the viewport's corner has to be given in that
  // window's coordinates.
  const QPoint at = viewport->mapTo(window, QPoint(0, 0));
  return window->screen()
      ->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// Lightness runs from 0 to 255. The blue RGB(0, 0, 200) has lightness 100 and counts as ink like
// black does, while the pale edges of smoothed letters do not.
bool IsInk(const QColor& c) { return c.lightness() < 128; }

// The lines of text painted, top to bottom: runs of pixel rows with dark
// pixels in them.
struct InkRow {
  // Counted in image pixels from the top of the viewport, so a row's centre can be used directly
  // as the y of a mouse click there.
  int top;
  int height;
  int centre() const { return top + height / 2; }
};
// One blank pixel row ends a run, so a text line is counted once only if some dark pixel lies in
// each of its pixel rows. A line holding just a colon would count as two, which matters when
// choosing test text.
std::vector<InkRow> InkRows(const QImage& image) {
  std::vector<InkRow> rows;
  bool inRow = false;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x) ink = IsInk(image.pixelColor(x, y));
    // The row is added with height 0 and the next statement counts this pixel row, so the first
    // row of a run is counted like the others.
    if (ink && !inRow) rows.push_back({y, 0});
    if (ink) ++rows.back().height;
    inRow = ink;
  }
  return rows;
}

// The runs of columns with ink within a row: [first, last] pairs, left to
// right, with gaps of more than two blank columns between them.
std::vector<std::pair<int, int>> InkRuns(const QImage& image, const InkRow& row) {
  std::vector<std::pair<int, int>> runs;
  // Starts far above the limit of 2 so that the first inked column opens a run. Starting at 0
  // would send it to back() on an empty vector.
  int blank = 1000;
  for (int x = 0; x < image.width(); ++x) {
    bool ink = false;
    for (int y = row.top; y < row.top + row.height && !ink; ++y) ink = IsInk(image.pixelColor(x, y));
    if (!ink) {
      ++blank;
      continue;
    }
    // Gaps of one or two columns are taken as space between letters, wider ones as space between
    // words. Ink in columns 4, 5, 8 and 12 gives [4, 8] and [12, 12]: two blank columns lie before
    // 8, three before 12.
    if (blank > 2)
      runs.push_back({x, x});
    else
      runs.back().second = x;
    blank = 0;
  }
  return runs;
}

void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { qtest::PressKey(key, mods); }

void Wheel(QWidget* viewport, int nNotches) {
  const QPointF at = viewport->rect().center();
  // A notch of an ordinary wheel is 120 units, and a positive angle turns away from the user.
  // Wheel(viewport, -1) therefore scrolls down and a positive count scrolls up.
  QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * nNotches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &e);
  qtest::Settle();
}

// The mouse moves with the left button held.
void Drag(QWidget* viewport, QPoint to) {
  // In a move event Qt reports no button as the cause and lists the held ones separately, hence
  // NoButton followed by LeftButton. Without the held button the move would be plain hovering and
  // select nothing.
  QMouseEvent e(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &e);
}

// The pane with the given text, the focus in it and the selection set.
void Prepare(CPaneDlg& dlg, const QString& text, Sel sel) {
  // The order matters: the selection is set last, so that neither the new text nor the arriving
  // focus can disturb it. sel holds the anchor first and the caret second, and a second value of
  // -1 reaches to the end of the text.
  SetText(dlg.m_log, text);
  Pane(dlg)->setFocus();
  qtest::Settle();
  dlg.m_log.SetSel(sel.first, sel.second);
}

// --- The caret and selection keys ----------------------------------------------

// Lines 0 and 1 read the same up to column 16, so going up or down keeps the
// column whatever the font's widths.
const std::vector<QString> kKeyLines = {
    "alpha beta gamma",
    "alpha beta gamma delta",
    "tab\there",
    QString::fromUtf8("中文 text 字符"),
    QString::fromUtf8("emoji \U0001F600 end"),
    "long " + QString(200, 'x'),
    "last line",
};

struct Pos {
  int line;
  int col;
};
struct KeyPress {
  Qt::Key key;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
};
// anchor and caret are set before the keys are pressed; equal values mean a bare caret. from and
// to are in text order whichever way the selection was made, so ShiftLeftSelectsBackwards expects
// 3 to 5 although the caret ends at 3.
struct KeyCase {
  const char* name;
  Pos anchor;
  Pos caret;
  std::vector<KeyPress> keys;
  Pos from;  // the selection afterwards, as GetSel gives it
  Pos to;
};

// GoogleTest finds this by argument lookup and prints the case by its name in a failure, where it
// would otherwise dump the bytes of the structure.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class TranscriptCaretKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TranscriptCaretKeys, MoveTheCaretAndSelection) {
  const KeyCase& c = GetParam();
  const auto at = [](Pos p) { return At(kKeyLines, p.line, p.col); };
  CPaneDlg dlg;
  // The script runs while the dialog is open. A failed ASSERT inside it returns from the lambda
  // alone, so the dialog is still closed in the ordinary way afterwards.
  RunModal(dlg, [&] {
    Prepare(dlg, Joined(kKeyLines), {at(c.anchor), at(c.caret)});
    // The rest of the test means nothing if the keys go to another widget, so it stops here when
    // the pane did not take the focus.
    ASSERT_TRUE(Pane(dlg)->hasFocus());
    for (const KeyPress& k : c.keys) Key(k.key, k.mods);
    EXPECT_EQ(GetSel(dlg.m_log), Sel(at(c.from), at(c.to)));
    EXPECT_EQ(Text(dlg.m_log), Joined(kKeyLines)) << "a key that moves changes no text";
  });
}

constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

INSTANTIATE_TEST_SUITE_P(
    Keys, TranscriptCaretKeys,
    ::testing::Values(
        KeyCase{"RightOneUnit", {0, 0}, {0, 0}, {{Qt::Key_Right}}, {0, 1}, {0, 1}},
        KeyCase{"LeftAtTheStartStays", {0, 0}, {0, 0}, {{Qt::Key_Left}}, {0, 0}, {0, 0}},
        KeyCase{"RightAtTheEndStays", {6, 9}, {6, 9}, {{Qt::Key_Right}}, {6, 9}, {6, 9}},
        KeyCase{"RightAtALinesEndGoesToTheNextLine", {0, 16}, {0, 16}, {{Qt::Key_Right}}, {1, 0}, {1, 0}},
        KeyCase{"LeftAtALinesStartGoesToThePreviousEnd", {1, 0}, {1, 0}, {{Qt::Key_Left}}, {0, 16}, {0, 16}},
        KeyCase{"RightOverATabIsOneUnit", {2, 3}, {2, 3}, {{Qt::Key_Right}}, {2, 4}, {2, 4}},
        KeyCase{"RightOverAChineseCharacterIsOneUnit", {3, 0}, {3, 0}, {{Qt::Key_Right}}, {3, 1}, {3, 1}},
        KeyCase{"RightOverASurrogatePairIsTwoUnits", {4, 6}, {4, 6}, {{Qt::Key_Right}}, {4, 8}, {4, 8}},
        KeyCase{"LeftOverASurrogatePairIsTwoUnits", {4, 8}, {4, 8}, {{Qt::Key_Left}}, {4, 6}, {4, 6}},
        KeyCase{"ShiftRightSelects", {0, 0}, {0, 0}, {{Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}},
                {0, 0}, {0, 3}},
        KeyCase{"ShiftLeftSelectsBackwards", {0, 5}, {0, 5}, {{Qt::Key_Left, kShift}, {Qt::Key_Left, kShift}}, {0, 3}, {0, 5}},
        KeyCase{"ShiftRightTakesTheWholeSurrogatePair", {4, 6}, {4, 6}, {{Qt::Key_Right, kShift}}, {4, 6}, {4, 8}},
        KeyCase{"ShiftLeftUndoesShiftRight", {0, 2}, {0, 2}, {{Qt::Key_Right, kShift}, {Qt::Key_Left, kShift}}, {0, 2}, {0, 2}},
        KeyCase{"RightCollapsesASelectionToItsEnd", {0, 2}, {0, 5}, {{Qt::Key_Right}}, {0, 5}, {0, 5}},
        KeyCase{"LeftCollapsesASelectionToItsStart", {0, 2}, {0, 5}, {{Qt::Key_Left}}, {0, 2}, {0, 2}},
        KeyCase{"Home", {1, 7}, {1, 7}, {{Qt::Key_Home}}, {1, 0}, {1, 0}},
        KeyCase{"End", {1, 7}, {1, 7}, {{Qt::Key_End}}, {1, 22}, {1, 22}},
        // The long line is one line however wide the pane.
        KeyCase{"EndOfALongLine", {5, 0}, {5, 0}, {{Qt::Key_End}}, {5, 205}, {5, 205}},
        KeyCase{"HomeOfALongLine", {5, 205}, {5, 205}, {{Qt::Key_Home}}, {5, 0}, {5, 0}},
        KeyCase{"DownFromALongLinesEnd", {5, 205}, {5, 205}, {{Qt::Key_Down}}, {6, 9}, {6, 9}},
        KeyCase{"ShiftHome", {1, 7}, {1, 7}, {{Qt::Key_Home, kShift}}, {1, 0}, {1, 7}},
        KeyCase{"ShiftEnd", {1, 7}, {1, 7}, {{Qt::Key_End, kShift}}, {1, 7}, {1, 22}},
        KeyCase{"DownKeepsTheColumn", {0, 7}, {0, 7}, {{Qt::Key_Down}}, {1, 7}, {1, 7}},
        KeyCase{"UpKeepsTheColumn", {1, 13}, {1, 13}, {{Qt::Key_Up}}, {0, 13}, {0, 13}},
        KeyCase{"UpFromPastTheShorterLinesEndGoesToItsEnd", {1, 20}, {1, 20}, {{Qt::Key_Up}}, {0, 16}, {0, 16}},
        KeyCase{"ShiftDownSelectsToTheSameColumn", {0, 4}, {0, 4}, {{Qt::Key_Down, kShift}}, {0, 4}, {1, 4}},
        KeyCase{"UpOnTheFirstLineStays", {0, 7}, {0, 7}, {{Qt::Key_Up}}, {0, 7}, {0, 7}},
        KeyCase{"DownOnTheLastLineStays", {6, 3}, {6, 3}, {{Qt::Key_Down}}, {6, 3}, {6, 3}},
        KeyCase{"CtrlHome", {3, 2}, {3, 2}, {{Qt::Key_Home, kCtrl}}, {0, 0}, {0, 0}},
        KeyCase{"CtrlEnd", {3, 2}, {3, 2}, {{Qt::Key_End, kCtrl}}, {6, 9}, {6, 9}},
        KeyCase{"CtrlShiftEnd", {3, 2}, {3, 2}, {{Qt::Key_End, kCtrlShift}}, {3, 2}, {6, 9}},
        KeyCase{"CtrlShiftHome", {3, 2}, {3, 2}, {{Qt::Key_Home, kCtrlShift}}, {0, 0}, {3, 2}},
        KeyCase{"CtrlASelectsAll", {3, 2}, {3, 2}, {{Qt::Key_A, kCtrl}}, {0, 0}, {6, 9}},
        KeyCase{"CtrlRightGoesToTheNextWordsStart", {0, 0}, {0, 0}, {{Qt::Key_Right, kCtrl}}, {0, 6}, {0, 6}},
        KeyCase{"CtrlRightTwice", {0, 0}, {0, 0}, {{Qt::Key_Right, kCtrl}, {Qt::Key_Right, kCtrl}}, {0, 11}, {0, 11}},
        KeyCase{"CtrlRightFromAWordsMiddle", {0, 2}, {0, 2}, {{Qt::Key_Right, kCtrl}}, {0, 6}, {0, 6}},
        KeyCase{"CtrlLeftFromAWordsMiddleGoesToItsStart", {0, 8}, {0, 8}, {{Qt::Key_Left, kCtrl}}, {0, 6}, {0, 6}},
        KeyCase{"CtrlLeftFromAWordsStartGoesToThePrevious", {0, 6}, {0, 6}, {{Qt::Key_Left, kCtrl}}, {0, 0}, {0, 0}},
        KeyCase{"CtrlShiftRightSelectsAWord", {0, 0}, {0, 0}, {{Qt::Key_Right, kCtrlShift}}, {0, 0}, {0, 6}}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// Lines of one width: a page down moves the caret by more than a line.
TEST(TranscriptPageKeys, PageDownAndUpMoveByPagesAndStopAtTheEnds) {
  std::vector<QString> lines;
  // Numbers are padded to two digits, as in "row 07", so each line has 6 units and a break, and
  // line k starts at 7 * k.
  for (int i = 0; i < 40; ++i) lines.push_back(QString("row %1").arg(i, 2, 10, QChar('0')));
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    Prepare(dlg, Joined(lines), {0, 0});
    Key(Qt::Key_PageDown);
    const long afterOne = GetSel(dlg.m_log).second;
    EXPECT_EQ(GetSel(dlg.m_log).first, afterOne);
    EXPECT_GE(afterOne, At(lines, 2, 0)) << "one page is more than one line";
    EXPECT_LT(afterOne, At(lines, 39, 0));
    // A page was just shown to be more than one line, so 40 of them pass the end of 40 lines
    // wherever the caret was. The surplus presses check that it stays there.
    for (int i = 0; i < 40; ++i) Key(Qt::Key_PageDown);
    const Sel end = GetSel(dlg.m_log);
    EXPECT_EQ(end.first, end.second);
    EXPECT_GE(end.second, At(lines, 39, 0)) << "pages down reach the last line";
    EXPECT_LE(end.second, dlg.m_log.GetTextLength());
    Key(Qt::Key_PageUp);
    EXPECT_LT(GetSel(dlg.m_log).second, At(lines, 38, 0));
    EXPECT_GE(GetSel(dlg.m_log).second, 0);
    for (int i = 0; i < 40; ++i) Key(Qt::Key_PageUp);
    // Position 6 is the end of the first line. The column is left open, because the check is about
    // which line the caret reaches.
    EXPECT_LE(GetSel(dlg.m_log).second, At(lines, 0, 6)) << "pages up reach the first line";
    // Taken as the anchor for the next step: a shifted page has to keep this end in place and move
    // the other one.
    const long top = GetSel(dlg.m_log).second;
    Key(Qt::Key_PageDown, kShift);
    const Sel selected = GetSel(dlg.m_log);
    EXPECT_EQ(selected.first, top);
    EXPECT_GT(selected.second, At(lines, 1, 0)) << "Shift with a page selects it";
  });
}

// --- A pane that takes no typing ---------------------------------------------------

struct ReadOnlyCase {
  const char* name;
  std::vector<KeyPress> keys;
  // Typed after the keys have been pressed; empty means nothing is typed.
  QString typed;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class TranscriptReadOnly : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(TranscriptReadOnly, KeysChangeNoTextAndNothingShown) {
  const ReadOnlyCase& c = GetParam();
  const QString text = Joined({"first line", "second line", "third"});
  // The blink time belongs to the whole application, so it is kept here and put back after the
  // dialog closes, or later tests would run with a caret that does not blink.
  const int flash = QApplication::cursorFlashTime();
  // A caret that does not blink, so that two paints can be compared.
  QApplication::setCursorFlashTime(0);
  // Gives the paste keys something to insert. With an empty clipboard those cases would pass even
  // in a pane that accepts a paste.
  QGuiApplication::clipboard()->setText("pasted");
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    // A selection that is not empty, "rst l" of "first line", gives Delete, Backspace and Cut
    // something they could remove.
    Prepare(dlg, text, {2, 7});
    // Taken after the selection is set, so the later comparison covers the highlight and the caret
    // as well as the text.
    const QImage before = Painted(dlg);
    for (const KeyPress& k : c.keys) Key(k.key, k.mods);
    if (!c.typed.isEmpty()) qtest::TypeText(c.typed);
    EXPECT_EQ(Text(dlg.m_log), text);
    EXPECT_EQ(dlg.m_log.GetTextLength(), text.size());
    EXPECT_EQ(GetSel(dlg.m_log), Sel(2, 7));
    EXPECT_EQ(Painted(dlg), before) << "the pane looks as it did";
  });
  QApplication::setCursorFlashTime(flash);
}

// The Undo case presses Ctrl+X first, so that a pane which did cut would have a change for Ctrl+Z
// to work on.
INSTANTIATE_TEST_SUITE_P(
    Keys, TranscriptReadOnly,
    ::testing::Values(ReadOnlyCase{"Letters", {}, "xyz"},
                      ReadOnlyCase{"Backspace", {{Qt::Key_Backspace}}, ""},
                      ReadOnlyCase{"Delete", {{Qt::Key_Delete}}, ""}, ReadOnlyCase{"Return", {{Qt::Key_Return}}, ""},
                      ReadOnlyCase{"CtrlTab", {{Qt::Key_Tab, kCtrl}}, ""},
                      ReadOnlyCase{"Paste", {{Qt::Key_V, kCtrl}}, ""},
                      ReadOnlyCase{"ShiftInsert", {{Qt::Key_Insert, kShift}}, ""},
                      ReadOnlyCase{"Cut", {{Qt::Key_X, kCtrl}}, ""},
                      ReadOnlyCase{"ShiftDelete", {{Qt::Key_Delete, kShift}}, ""},
                      ReadOnlyCase{"Undo", {{Qt::Key_X, kCtrl}, {Qt::Key_Z, kCtrl}}, ""},
                      ReadOnlyCase{"CtrlBackspace", {{Qt::Key_Backspace, kCtrl}}, ""}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& i) { return std::string(i.param.name); });

// Chinese comes from the input method, committed in one go, to a focus that
// says it takes input: a pane that said so would let Chinese typed into it
// replace its selection.
TEST(TranscriptReadOnlyInput, TheInputMethodsTextDoesNotGoIn) {
  const QString text = Joined({"first line", "second line"});
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    Prepare(dlg, text, {2, 7});
    // The text is sent only if the focused widget says it accepts input. If it says no, nothing is
    // sent and the checks below hold on the untouched pane, so either answer can pass as long as
    // no text gets in.
    if (QInputMethod::queryFocusObject(Qt::ImEnabled, QVariant()).toBool()) {
      QInputMethodEvent e;
      e.setCommitString(QString::fromUtf8("中文"));
      // sendEvent delivers before it returns, so the event can live on the stack and the text can
      // be read straight afterwards.
      QApplication::sendEvent(QApplication::focusWidget(), &e);
    }
    EXPECT_EQ(Text(dlg.m_log), text);
    EXPECT_EQ(GetSel(dlg.m_log), Sel(2, 7));
  });
}

// --- Copying --------------------------------------------------------------------------

const std::vector<QString> kCopyLines = {"one", QString::fromUtf8("二 \U0001F600 three"), "four\tfive"};

// sel is an anchor and a caret counted from the start of the joined text, not a line and column as
// in the key cases.
struct CopyCase {
  const char* name;
  KeyPress key;
  Sel sel;
  QString expected;  // in the clipboard afterwards
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class TranscriptCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(TranscriptCopy, PutsExactlyTheSelectionInTheClipboard) {
  const CopyCase& c = GetParam();
  // A known text is put there first. The cases with nothing selected expect to find it again, and
  // in the others it shows that the copy did not happen.
  QGuiApplication::clipboard()->setText("left as it was");
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    Prepare(dlg, Joined(kCopyLines), c.sel);
    Key(c.key.key, c.key.mods);
    qtest::Settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.expected);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TranscriptCopy,
    ::testing::Values(
        CopyCase{"CtrlCAll", {Qt::Key_C, kCtrl}, {0, -1}, Joined(kCopyLines)},
        CopyCase{"CtrlInsertAll", {Qt::Key_Insert, kCtrl}, {0, -1}, Joined(kCopyLines)},
        // From inside the first line to inside the last, across the emoji.
        CopyCase{"CtrlCAcrossLines", {Qt::Key_C, kCtrl}, {1, 19}, QString::fromUtf8("ne\n二 \U0001F600 three\nfour")},
        CopyCase{"CtrlCTheEmoji", {Qt::Key_C, kCtrl}, {6, 8}, QString::fromUtf8("\U0001F600")},
        CopyCase{"CtrlCTheTab", {Qt::Key_C, kCtrl}, {18, 21}, "r\tf"},
        CopyCase{"CtrlCNothingSelected", {Qt::Key_C, kCtrl}, {3, 3}, "left as it was"},
        CopyCase{"CtrlInsertNothingSelected", {Qt::Key_Insert, kCtrl}, {5, 5}, "left as it was"}),
    [](const ::testing::TestParamInfo<CopyCase>& i) { return std::string(i.param.name); });

// --- The mouse ---------------------------------------------------------------------------

const std::vector<QString> kMouseLines = {"alpha beta", "short", "gamma delta epsilon", "zeta eta", "last"};

class TranscriptMouse : public ::testing::Test {
 protected:
  // Opens the pane with kMouseLines, finds where they are painted (before
  // the pane has the focus, so that no caret is in the picture), then runs
  // script.
  void Run(const std::function<void()>& script) {
    RunModal(dlg, [&] {
      SetText(dlg.m_log, Joined(kMouseLines));
      Control(dlg, IDC_BEFORE)->setFocus();
      image = Painted(dlg);
      rows = InkRows(image);
      // The helpers index rows by line number, which is right only if each line was found as one
      // row. If the count differs, the script is not run.
      ASSERT_EQ(rows.size(), kMouseLines.size());
      // viewport, image and rows are filled here, so the helpers below may be used only from
      // inside a script.
      viewport = Pane(dlg)->viewport();
      script();
    });
  }
  // Two pixels from the viewport's left edge and halfway down the line's ink, so the click falls
  // on that line and before the middle of its first letter.
  QPoint LeftOf(int k) const { return {2, rows[static_cast<std::size_t>(k)].centre()}; }
  // Ten pixels in from the right edge. This is past the end of the text as long as the lines in
  // kMouseLines stay shorter than the pane is wide.
  QPoint RightOf(int k) const { return {viewport->width() - 10, rows[static_cast<std::size_t>(k)].centre()}; }
  long At(int k, int col) const { return ::At(kMouseLines, k, col); }
  long EndOf(int k) const { return At(k, static_cast<int>(kMouseLines[static_cast<std::size_t>(k)].size())); }

  CPaneDlg dlg;
  QImage image;
  std::vector<InkRow> rows;
  QWidget* viewport = nullptr;
};

TEST_F(TranscriptMouse, AClickAtALinesLeftPutsTheCaretAtItsStart) {
  Run([&] {
    // The lines are clicked from top to bottom without a reset, so each click has to move the
    // caret away from where the one before left it.
    for (int k = 0; k < static_cast<int>(kMouseLines.size()); ++k) {
      QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, LeftOf(k));
      EXPECT_EQ(GetSel(dlg.m_log), Sel(At(k, 0), At(k, 0))) << "line " << k;
    }
  });
}

TEST_F(TranscriptMouse, AClickRightOfALinesEndPutsTheCaretAtItsEnd) {
  Run([&] {
    for (int k = 0; k < static_cast<int>(kMouseLines.size()); ++k) {
      QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, RightOf(k));
      EXPECT_EQ(GetSel(dlg.m_log), Sel(EndOf(k), EndOf(k))) << "line " << k;
    }
  });
}

TEST_F(TranscriptMouse, AClickGivesThePaneTheFocus) {
  Run([&] {
    // Run leaves the focus on the Before button. Checking that first shows that the click is what
    // brings the focus over.
    ASSERT_FALSE(Pane(dlg)->hasFocus());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, LeftOf(1));
    EXPECT_TRUE(Pane(dlg)->hasFocus());
  });
}

TEST_F(TranscriptMouse, ADragSelectsFromThePressToTheRelease) {
  Run([&] {
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, LeftOf(0));
    Drag(viewport, LeftOf(1));
    Drag(viewport, LeftOf(2));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, LeftOf(2));
    // From 0 to 17, which is the first two lines with their breaks: 11 units and 6.
    EXPECT_EQ(GetSel(dlg.m_log), Sel(0, At(2, 0)));
    // Upwards, from a line's end.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, RightOf(3));
    Drag(viewport, LeftOf(1));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, LeftOf(1));
    // Press and release came in the opposite order to the text, at 45 and then 11, but the
    // selection is reported from the smaller to the larger.
    EXPECT_EQ(GetSel(dlg.m_log), Sel(At(1, 0), EndOf(3)));
  });
}

TEST_F(TranscriptMouse, AShiftClickExtendsFromTheCaret) {
  Run([&] {
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, LeftOf(1));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, RightOf(3));
    // The first click put the anchor at 11, and the shifted one takes the caret to 45.
    EXPECT_EQ(GetSel(dlg.m_log), Sel(At(1, 0), EndOf(3)));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, LeftOf(0));
    // The caret crosses to the other side of the anchor, so the range turns from 11 to 45 into 0
    // to 11. Extending the old range would have given 0 to 45.
    EXPECT_EQ(GetSel(dlg.m_log), Sel(0, At(1, 0))) << "the anchor stays where the first click put it";
  });
}

TEST_F(TranscriptMouse, ADoubleClickSelectsTheWordUnderIt) {
  Run([&] {
    // Line 2 is "gamma delta epsilon": inside its first and last letters.
    const std::vector<std::pair<int, int>> runs = InkRuns(image, rows[2]);
    // The clicks below take run 1 for "delta". That holds while the letters of a word lie at most
    // two blank columns apart; a wider gap would split a word and shift the index.
    ASSERT_GE(runs.size(), 3u) << "three words with spaces between";
    const int y = rows[2].centre();
    // Two columns inside the first ink, so the point lies on the word and not in the margin before
    // it.
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, {runs.front().first + 2, y});
    EXPECT_EQ(GetSel(dlg.m_log), Sel(At(2, 0), At(2, 5)));
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, {(runs[1].first + runs[1].second) / 2, y});
    EXPECT_EQ(GetSel(dlg.m_log), Sel(At(2, 6), At(2, 11)));
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, {runs.back().second - 1, y});
    EXPECT_EQ(GetSel(dlg.m_log), Sel(At(2, 12), EndOf(2)));
  });
}

// With the line's end, so that a copy of it is a whole line.
TEST_F(TranscriptMouse, ATripleClickSelectsTheLineAndItsEnd) {
  Run([&] {
    const QPoint at = {(InkRuns(image, rows[2])[1].first + InkRuns(image, rows[2])[1].second) / 2,
                       rows[2].centre()};
    // A triple click is a double click followed by one more press at the same point within the
    // system's double-click time, so nothing slow may be put between these two calls.
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(GetSel(dlg.m_log), Sel(At(2, 0), At(3, 0)));
  });
}

TEST_F(TranscriptMouse, AClickBelowTheLastLinePutsTheCaretAtTheEnd) {
  Run([&] {
    // Two line heights under the ink of the last line, which is clear of that line wherever its
    // baseline lies.
    const int below = rows.back().top + rows.back().height + 2 * rows.back().height;
    // A point outside the viewport would not test a click in the empty part, so the pane must be
    // taller than its text here.
    ASSERT_LT(below, viewport->height());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, {2, below});
    EXPECT_EQ(GetSel(dlg.m_log), Sel(EndOf(4), EndOf(4)));
    // Moves the caret away from the end, so that the next click cannot pass by leaving it where it
    // was.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, LeftOf(1));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, {viewport->width() - 10, below});
    EXPECT_EQ(GetSel(dlg.m_log), Sel(EndOf(4), EndOf(4)));
  });
}

TEST_F(TranscriptMouse, ASelectionMadeByTheMouseIsThePrimarySelection) {
  // X11 has a second clipboard that a mouse selection fills by itself. On platforms without one
  // the test is skipped, not passed.
  if (!QGuiApplication::clipboard()->supportsSelection()) GTEST_SKIP() << "this platform has no primary selection";
  Run([&] {
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, LeftOf(0));
    Drag(viewport, LeftOf(2));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, LeftOf(2));
    // Read without any copy key having been pressed. The drag covers 0 to 17, so both line breaks
    // are part of the text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), "alpha beta\nshort\n");
  });
}

// --- Scrolling -------------------------------------------------------------------------

class TranscriptScrolling : public ::testing::Test {
 protected:
  void Run(const std::function<void()>& script) {
    RunModal(dlg, [&] {
      for (int i = 0; i < 200; ++i) dlg.m_log.AppendText(("line " + std::to_string(i) + "\n").c_str());
      qtest::Settle();
      Pane(dlg)->setFocus();
      qtest::Settle();
      script();
    });
  }
  // The bars are asked for at each use, because the pane exists only while the dialog is open.
  QScrollBar* V() const { return Pane(dlg)->verticalScrollBar(); }
  QScrollBar* H() const { return Pane(dlg)->horizontalScrollBar(); }
  CPaneDlg dlg;
};

TEST_F(TranscriptScrolling, AppendedLinesShowTheNewest) {
  Run([&] {
    EXPECT_GT(V()->maximum(), 0);
    // Nothing has scrolled the pane by hand, so the appends themselves must have brought the view
    // to the bottom.
    EXPECT_EQ(V()->value(), V()->maximum());
    EXPECT_EQ(H()->value(), 0);
  });
}

TEST_F(TranscriptScrolling, TheWheelMovesTheViewAndLeavesTheSelection) {
  Run([&] {
    dlg.m_log.SetSel(10, 14);
    Key(Qt::Key_Home, kCtrl);
    // Ctrl+Home dropped the selection when it moved the caret, so it is set again. Positions 10 to
    // 14 lie in the second and third lines, which are in view at the top, so this does not scroll.
    dlg.m_log.SetSel(10, 14);
    ASSERT_EQ(V()->value(), 0);
    Wheel(Pane(dlg)->viewport(), -1);
    const int down = V()->value();
    EXPECT_GT(down, 0);
    EXPECT_EQ(GetSel(dlg.m_log), Sel(10, 14));
    Wheel(Pane(dlg)->viewport(), -2);
    EXPECT_GT(V()->value(), down);
    Wheel(Pane(dlg)->viewport(), 1);
    EXPECT_LT(V()->value(), V()->maximum());
    // The view is two notches down at this point. Turning ten back goes past the top, and the bar
    // has to stop at 0.
    Wheel(Pane(dlg)->viewport(), 10);
    EXPECT_EQ(V()->value(), 0);
    EXPECT_EQ(GetSel(dlg.m_log), Sel(10, 14));
  });
}

TEST_F(TranscriptScrolling, CtrlHomeAndCtrlEndScrollToTheEnds) {
  Run([&] {
    // The pane starts scrolled to the bottom, so the check for 0 sees a real move.
    Key(Qt::Key_Home, kCtrl);
    EXPECT_EQ(V()->value(), 0);
    Key(Qt::Key_End, kCtrl);
    // The caret's empty last line may show only in part, one step short of
    // where the appends leave the view.
    EXPECT_GE(V()->value(), V()->maximum() - 1);
    EXPECT_GT(V()->value(), 0);
  });
}

TEST_F(TranscriptScrolling, DownPastTheLastVisibleRowScrollsByWhatIsNeeded) {
  Run([&] {
    Key(Qt::Key_Home, kCtrl);
    ASSERT_EQ(V()->value(), 0);
    // The pane shows fewer than 20 lines; the caret goes to line 30.
    for (int i = 0; i < 30; ++i) Key(Qt::Key_Down);
    // "line 0\n" to "line 9\n" are 7 units each, the next ones 8.
    EXPECT_EQ(GetSel(dlg.m_log), Sel(10 * 7 + 20 * 8, 10 * 7 + 20 * 8));
    const int at30 = V()->value();
    // The exact value depends on the pane's height and the font, so the test asks for a place
    // between the ends: scrolled, but not thrown to the bottom.
    EXPECT_GT(at30, 0);
    EXPECT_LT(at30, V()->maximum());
    Key(Qt::Key_Down);
    EXPECT_GT(V()->value(), at30);
    const int at31 = V()->value();
    Key(Qt::Key_Up);
    EXPECT_EQ(V()->value(), at31) << "a move within the view does not scroll";
  });
}

TEST(TranscriptSideScrolling, EndOnALongLineScrollsSidewaysAndHomeBack) {
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    // Position 6 is the start of the long line, after "short" and its break. The line has 5 + 300
    // units, so End has to land at 311.
    Prepare(dlg, Joined({"short", "long " + QString(300, 'x'), "short"}), {6, 6});
    QScrollBar* h = Pane(dlg)->horizontalScrollBar();
    EXPECT_TRUE(h->isEnabled());
    EXPECT_EQ(h->value(), 0);
    Key(Qt::Key_End);
    EXPECT_EQ(GetSel(dlg.m_log), Sel(311, 311));
    EXPECT_GT(h->value(), 0);
    Key(Qt::Key_Home);
    EXPECT_EQ(h->value(), 0);
  });
}

TEST(TranscriptBarsAsNeeded, ABarShowsWhileThereIsSomethingToScroll) {
  CPaneDlg dlg(&kTemplateBarsAsNeeded);
  RunModal(dlg, [&] {
    QScrollBar* v = Pane(dlg)->verticalScrollBar();
    QScrollBar* h = Pane(dlg)->horizontalScrollBar();
    // This first state has a break at the end and so an empty second line, which must not be
    // enough to bring up a bar.
    SetText(dlg.m_log, "one line\n");
    qtest::Settle();
    EXPECT_FALSE(v->isVisible());
    EXPECT_FALSE(h->isVisible());
    for (int i = 0; i < 40; ++i) dlg.m_log.AppendText(("line " + std::to_string(i) + "\n").c_str());
    qtest::Settle();
    EXPECT_TRUE(v->isVisible()) << "more lines than the pane shows";
    EXPECT_FALSE(h->isVisible());
    // The vertical bar has just appeared and taken its range; the view must still be at the newest
    // line.
    EXPECT_EQ(v->value(), v->maximum());
    dlg.m_log.AppendText(("long " + std::string(300, 'x') + "\n").c_str());
    qtest::Settle();
    EXPECT_TRUE(h->isVisible()) << "a line wider than the pane";
    // Replaces the whole text, which takes away both the many lines and the wide one.
    SetText(dlg.m_log, "one line\n");
    qtest::Settle();
    EXPECT_FALSE(v->isVisible()) << "after the text went";
  });
}

// --- The focus --------------------------------------------------------------------------

TEST(TranscriptFocus, TabGoesThroughThePaneWhichDoesNotKeepIt) {
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    SetText(dlg.m_log, "some text");
    QWidget* before = Control(dlg, IDC_BEFORE);
    QWidget* pane = Pane(dlg);
    QWidget* after = Control(dlg, IDC_AFTER);
    EXPECT_EQ(QApplication::focusWidget(), before) << "the first tab stop has the focus";
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), pane);
    // A pane that took Tab as a character would keep the focus here.
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    // Shift+Tab reaches Qt as a key of its own, Backtab, with Shift still held.
    Key(Qt::Key_Backtab, kShift);
    EXPECT_EQ(QApplication::focusWidget(), pane);
    Key(Qt::Key_Backtab, kShift);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_EQ(Text(dlg.m_log), "some text");
  });
}

// --- What is painted --------------------------------------------------------------------

TEST(TranscriptPainting, TextIsInTheFormatsColour) {
  CPaneDlg dlg;
  // Set before RunModal, because the format is applied while the dialog is being opened.
  dlg.m_crText = RGB(0, 0, 200);
  RunModal(dlg, [&] {
    SetText(dlg.m_log, "blue text\nMORE BLUE TEXT");
    const QImage image = Painted(dlg);
    // A smoothed edge halfway between the blue and white is about (127, 127, 227): red equals
    // green and blue stands 100 above, so it is not counted as another hue. A mid grey such as
    // (100, 100, 100) fails the margin of 40 and is counted.
    int blue = 0, other = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c == QColor(0, 0, 200)) ++blue;
        // Ink of another hue: neither the blue, nor white blended with it.
        else if (c.lightness() < 200 && (c.red() != c.green() || c.blue() < c.red() + 40)) ++other;
      }
    }
    // Only pixels of the exact colour count here, so the bound is low: enough to show that solid
    // strokes were painted, whatever the font.
    EXPECT_GT(blue, 50);
    EXPECT_EQ(other, 0);
  });
}

// A desktop in a dark theme, as the GTK platform theme gives Adwaita:dark.
QPalette DarkPalette() {
  // Setting a role without naming a group sets it for active, inactive and disabled alike, so the
  // pane's focus does not change which colours apply.
  QPalette dark;
  const QColor window(0x30, 0x30, 0x30), base(0x24, 0x24, 0x24), light(0xEE, 0xEE, 0xEE);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, light);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::Text, light);
  dark.setColor(QPalette::Button, window);
  dark.setColor(QPalette::ButtonText, light);
  dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  return dark;
}

// Sets the application's palette while it lives.
class PaletteInForce {
 public:
  // The old palette is copied in the initializer, before the body replaces it. The destructor puts
  // it back even when a test ends early on a failed assertion.
  explicit PaletteInForce(const QPalette& p) : m_old(QApplication::palette()) { QApplication::setPalette(p); }
  ~PaletteInForce() { QApplication::setPalette(m_old); }
  // A copy would put the old palette back a second time, at the end of its own life, so copying is
  // ruled out.
  PaletteInForce(const PaletteInForce&) = delete;
  PaletteInForce& operator=(const PaletteInForce&) = delete;

 private:
  QPalette m_old;
};

// The transcript is black on white as the system's rich edit control is,
// whatever the desktop's colours; the dialog around it follows them. The
// palette comes before the dialog, as the desktop's does, and changes again
// while it is open, as when the user switches themes.
TEST(TranscriptPainting, BlackTextOnWhiteUnderADarkPaletteWhileTheDialogFollowsIt) {
  // Declared before the dialog and so destroyed after it: the dialog lives its whole life under
  // the dark palette.
  const PaletteInForce dark(DarkPalette());
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    SetText(dlg.m_log, "Reply from 127.0.0.1: time=0ms\nPing statistics for 127.0.0.1:");
    for (const bool bSwitched : {false, true}) {
      SCOPED_TRACE(bSwitched ? "after a palette change" : "as opened");
      if (bSwitched) {
        QPalette darker = DarkPalette();
        darker.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
        darker.setColor(QPalette::Text, Qt::white);
        // Set directly and without a guard of its own. The guard above still restores the palette
        // from before the test, because it keeps that one and not the dark one.
        QApplication::setPalette(darker);
        qtest::Settle();
      }
      const QImage image = Painted(dlg);
      // Counts how often each colour occurs. Text covers a small part of the pane, so the most
      // frequent colour is its background.
      std::map<QRgb, int> counts;
      int darkest = 255;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          ++counts[c.rgb()];
          darkest = std::min(darkest, c.lightness());
        }
      const auto most = std::max_element(counts.begin(), counts.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
      EXPECT_EQ(QColor(most->first).name().toStdString(), "#ffffff") << "the background, read from the grab";
      // A bound and not exact black, because smoothing can leave thin strokes a little lighter
      // than the text colour.
      EXPECT_LT(darkest, 40) << "the text's darkest pixels, read from the grab, are black";
      EXPECT_EQ(InkRows(image).size(), 2u);

      // The dialog's own background, left of the first button.
      QWidget* window = qtest::Window(dlg);
      // grab() renders the whole window again, so this picture shows the dialog under the palette
      // now in force.
      const QImage whole = window->grab().toImage();
      EXPECT_EQ(whole.pixelColor(2, 2).name().toStdString(),
                QApplication::palette().color(QPalette::Window).name().toStdString());
    }
  });
}

TEST(TranscriptPainting, ASelectionIsPaintedInTheHighlightColour) {
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    SetText(dlg.m_log, "first line\nsecond\nthird line of text");
    Control(dlg, IDC_BEFORE)->setFocus();
    // The rows are measured with nothing selected and the focus elsewhere. Afterwards the
    // highlight and the caret would add dark pixels and blur where the rows begin and end.
    const std::vector<InkRow> rows = InkRows(Painted(dlg));
    ASSERT_EQ(rows.size(), 3u);
    Pane(dlg)->setFocus();
    // The colour for the active state is read, since the pane has been given the focus and its
    // window is the one in front.
    const QColor highlight = Pane(dlg)->palette().color(QPalette::Active, QPalette::Highlight);
    // Counts the pixels of one row that have exactly the highlight colour. Letters cover some of
    // the selected area, so the check asks for more than ten and not for the whole width.
    const auto highlighted = [&](const QImage& image, int y) {
      int n = 0;
      for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == highlight ? 1 : 0;
      return n;
    };
    dlg.m_log.SetSel(0, -1);
    const QImage all = Painted(dlg);
    for (const InkRow& r : rows) EXPECT_GT(highlighted(all, r.centre()), 10) << "row at " << r.top;
    dlg.m_log.SetSel(3, 3);
    const QImage none = Painted(dlg);
    // Every pixel row is checked, not just the centres, so a strip of highlight left between two
    // lines would be found.
    for (int y = 0; y < none.height(); ++y) ASSERT_EQ(highlighted(none, y), 0) << "pixel row " << y;
  });
}

TEST(TranscriptPainting, AnEmptyPaneHasNoInk) {
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    SetText(dlg.m_log, "something\nto clear");
    // Shows first that the text did leave ink. Without this, a pane that paints nothing at all
    // would pass the check for an empty one.
    ASSERT_EQ(InkRows(Painted(dlg)).size(), 2u);
    SetText(dlg.m_log, "");
    EXPECT_TRUE(InkRows(Painted(dlg)).empty());
  });
}

TEST(TranscriptPainting, TheSameLineLooksTheSameOnEveryRowAndRowsAreEvenlySpaced) {
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    // Mixes Latin text with a Chinese character, which may come from another font with other
    // heights, so uneven line heights would show.
    const QString line = QString::fromUtf8("Reply from 127.0.0.1: time=5ms 字");
    SetText(dlg.m_log, Joined({line, line, line, line, line}));
    const QImage image = Painted(dlg);
    const std::vector<InkRow> rows = InkRows(image);
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t r = 1; r < rows.size(); ++r) {
      // Checked before the pictures are compared, since cut-outs of different heights could never
      // be equal and the failure would say less.
      ASSERT_EQ(rows[r].height, rows[0].height);
      EXPECT_EQ(image.copy(0, rows[r].top, image.width(), rows[r].height),
                image.copy(0, rows[0].top, image.width(), rows[0].height))
          << "row " << r;
      // Each distance between neighbouring rows is held to the first one, so a rounding error that
      // grows down the pane would be seen.
      EXPECT_EQ(rows[r].top - rows[r - 1].top, rows[1].top - rows[0].top) << "row " << r;
    }
  });
}

// Tab stops every half inch: after "a" and after "aaaa" the next text starts
// at the same place, half an inch from the line's start.
TEST(TranscriptPainting, TabsGoToTheSameStop) {
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    SetText(dlg.m_log, "a\tb\naaaa\tb");
    const QImage image = Painted(dlg);
    const std::vector<InkRow> rows = InkRows(image);
    ASSERT_EQ(rows.size(), 2u);
    // Each line has to give two runs: the letters before the tab and the "b" after it. The tab's
    // gap is wider than two columns, while the four letters in "aaaa" must lie closer together
    // than that.
    const std::vector<std::pair<int, int>> one = InkRuns(image, rows[0]);
    const std::vector<std::pair<int, int>> four = InkRuns(image, rows[1]);
    ASSERT_EQ(one.size(), 2u);
    ASSERT_EQ(four.size(), 2u);
    EXPECT_EQ(one.back().first, four.back().first);
    // At 96 dots per inch this is 48 pixels. The tolerance of 3 below allows for the blank edge
    // each letter has beside its ink, since ink is measured and not the letters' own positions.
    const int halfInch = Pane(dlg)->logicalDpiX() / 2;
    EXPECT_NEAR(one.back().first - one.front().first, halfInch, 3);
  });
}

// --- What a screen reader is told ---------------------------------------------------------

TEST(TranscriptAccessibility, ThePaneIsAReadOnlyMultiLineTextWithItsSelection) {
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    SetText(dlg.m_log, Joined(kCopyLines));
    // Put in through the other way of writing, so that the interface has to report appended text
    // as well as text set whole.
    dlg.m_log.AppendText("appended\n");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Pane(dlg));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_TRUE(a->state().readOnly);
    EXPECT_TRUE(a->state().multiLine);
    EXPECT_TRUE(a->state().focusable);
    QAccessibleTextInterface* t = a->textInterface();
    ASSERT_NE(t, nullptr);
    const QString text = Text(dlg.m_log);
    // Three counts have to agree: the interface's, the control's and the decoded string's. A
    // reader that counted the emoji or a break differently would have all its later positions off.
    EXPECT_EQ(t->characterCount(), dlg.m_log.GetTextLength());
    EXPECT_EQ(t->characterCount(), text.size());
    EXPECT_EQ(t->text(0, t->characterCount()), text);
    // The ranges cover one across a line break, one around the emoji alone, and the whole text by
    // way of -1.
    for (const Sel& s : {Sel(1, 13), Sel(6, 8), Sel(0, -1)}) {
      dlg.m_log.SetSel(s.first, s.second);
      ASSERT_EQ(t->selectionCount(), 1);
      int from = -1, to = -1;
      t->selection(0, &from, &to);
      EXPECT_EQ(Sel(from, to), GetSel(dlg.m_log));
      // These are selected forwards, so the caret stands at the larger end.
      EXPECT_EQ(t->cursorPosition(), GetSel(dlg.m_log).second);
    }
    // Selected backwards: the caret is at the selection's start.
    dlg.m_log.SetSel(9, 4);
    EXPECT_EQ(GetSel(dlg.m_log), Sel(4, 9));
    // GetSel puts the ends in order and so hides the direction; the cursor position is where it
    // shows.
    EXPECT_EQ(t->cursorPosition(), 4);
    dlg.m_log.SetSel(5, 5);
    // A bare caret has to be reported as no selection, not as one of length 0.
    EXPECT_EQ(t->selectionCount(), 0);
    EXPECT_EQ(t->cursorPosition(), 5);
  });
}

// --- Reads right after appends ---------------------------------------------------------------

TEST(TranscriptReads, SeeAppendedTextAtOnce) {
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    SetText(dlg.m_log, "start\n");
    dlg.m_log.AppendText("one\n");
    dlg.m_log.AppendText(QString::fromUtf8("二 \U0001F600\n").toStdString().c_str());
    const QString expected = QString::fromUtf8("start\none\n二 \U0001F600\n");
    EXPECT_EQ(Text(dlg.m_log), expected);
    CString item;
    // Reads the same text by the dialog's call, a second route that must see the appends too.
    dlg.GetDlgItemText(IDC_PANE, item);
    EXPECT_EQ(QString::fromStdString(item), expected);
    // Each line's end counts one; the emoji two.
    EXPECT_EQ(dlg.m_log.GetTextLength(), 6 + 4 + 5);
    dlg.m_log.AppendText("more");
    // 15 units before and 4 more now. The last piece has no break, so a line not yet ended has to
    // count as well.
    EXPECT_EQ(dlg.m_log.GetTextLength(), 6 + 4 + 5 + 4);
  });
}

TEST(TranscriptReads, ReplaceSelReplacesTheSelectionWithTextAppendedBefore) {
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    SetText(dlg.m_log, "keep\n");
    dlg.m_log.AppendText("old line\n");
    // "keep" and its break take 5 units, so 5 to 8 is the word "old" in the appended line. No
    // event is let through between the append and this selection.
    dlg.m_log.SetSel(5, 8);
    dlg.m_log.ReplaceSel("new");
    EXPECT_EQ(Text(dlg.m_log), "keep\nnew line\n");
    EXPECT_EQ(GetSel(dlg.m_log), Sel(8, 8)) << "the caret follows the new text";
    dlg.m_log.AppendText("tail");
    // -1 for both ends puts a bare caret at the end of the text. That is 5 + 9 units from before
    // and 4 from "tail", which makes 18.
    dlg.m_log.SetSel(-1, -1);
    EXPECT_EQ(GetSel(dlg.m_log), Sel(18, 18)) << "the end is after what was appended";
  });
}

// --- What the pane leaves on the screen as lines come in -----------------------------
//
// The pane moves what it painted when it scrolls, paints only what comes into
// view, and copies a line it painted before from its image. What a run leaves
// on the screen must be what the pane shows once it has laid out and painted
// all of it afresh.

// A widget's part of the backing store as the last paints left it.
QImage LeftOnScreen(const CPaneDlg& dlg, QWidget* w) {
  // Unlike Painted, this asks for no repaint. It waits for the paints already due and then takes
  // the picture as it stands, which is what makes the two worth comparing.
  qtest::Settle();
  QWidget* window = qtest::Window(dlg);
  const QPoint at = w->mapTo(window, QPoint(0, 0));
  return window->screen()
      ->grabWindow(window->winId(), at.x(), at.y(), w->width(), w->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}
// The viewport alone, without the bars and the frame, to match the area that Painted returns.
QImage LeftOnScreen(const CPaneDlg& dlg) { return LeftOnScreen(dlg, Pane(dlg)->viewport()); }

struct ComingInCase {
  const char* name;
  // Chosen so that the pane is short of full, nearly full or already scrolling when the first
  // piece arrives.
  int nFirst;                       // lines there before
  std::vector<const char*> pieces;  // then written one at a time, each shown
};
void PrintTo(const ComingInCase& c, std::ostream* os) { *os << c.name; }

class TranscriptComingIn : public ::testing::TestWithParam<ComingInCase> {};

TEST_P(TranscriptComingIn, EachStepShowsWhatAWholeRepaintShows) {
  const ComingInCase& c = GetParam();
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    // No caret to blink in the pictures.
    qtest::Control(dlg, IDC_BEFORE)->setFocus();
    QString first;
    // The remainders vary the lines in a fixed pattern, so some are alike and others differ: for i
    // = 4 the line ends in ".1: time=4ms".
    for (int i = 0; i < c.nFirst; ++i) first += QString("Reply from 127.0.0.%1: time=%2ms\n").arg(i % 3).arg(i % 7);
    SetText(dlg.m_log, first);
    (void)Painted(dlg);
    int step = 0;
    for (const char* piece : c.pieces) {
      // Pieces are checked one by one, because a fault in one step could be painted over by the
      // next.
      dlg.m_log.AppendText(piece);
      ++step;
      // Both pictures have to be taken before the repaint below, which would replace what the
      // append left.
      const QImage left = LeftOnScreen(dlg);
      // The scroll bars and the frame too, as a repaint of the whole pane
      // leaves them.
      const QImage paneLeft = LeftOnScreen(dlg, Pane(dlg));
      Pane(dlg)->repaint();
      ASSERT_EQ(paneLeft, LeftOnScreen(dlg, Pane(dlg))) << "the pane's bars after piece " << step;
      // Setting the format again lays every line out afresh.
      CHARFORMAT cf{};
      cf.cbSize = sizeof cf;
      // Only the colour is named, and it is the one already in use, so the picture ought not to
      // change.
      cf.dwMask = CFM_COLOR;
      cf.crTextColor = dlg.m_crText;
      ASSERT_TRUE(dlg.m_log.SetWordCharFormat(cf));
      // Compared with the picture taken before the format was set, so it shows whether moving and
      // copying pixels gave the same result as painting everything.
      const QImage fresh = Painted(dlg);
      ASSERT_EQ(left, fresh) << "after piece " << step << " (\"" << piece << "\")";
      // Two blank pictures would be equal as well, so the pane must also show some text.
      ASSERT_FALSE(InkRows(fresh).empty());
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranscriptComingIn,
    ::testing::Values(
        // The first line to go off the top takes the margin above the text with it.
        ComingInCase{"FromAFullPaneOnwards", 4,
                     {"Reply from 127.0.0.1: time=0ms\n", "Reply from 127.0.0.1: time=0ms\n",
                      "Reply from 127.0.0.1: time=1ms\n", "Reply from 127.0.0.1: time=0ms\n",
                      "Reply from 127.0.0.1: time=0ms\n"}},
        // A line that shows half written, then whole, with the same text as one above.
        ComingInCase{"ALineInPieces", 30,
                     {"Reply from ", "127.0.0.1: ", "time=0ms\n", "Reply from 127.0.0.1: time=0ms\n", "\n",
                      "Ping statistics for 127.0.0.1:\n"}},
        // A line a frame: the slider moves a little each time and shrinks.
        ComingInCase{"ALineAFrame", 12,
                     {"Reply from 127.0.0.1: time=0ms\n", "Reply from 127.0.0.1: time=0ms\n",
                      "Reply from 127.0.0.1: time=1ms\n", "Reply from 127.0.0.1: time=0ms\n",
                      "Reply from 127.0.0.1: time=0ms\n", "Reply from 127.0.0.1: time=2ms\n",
                      "Reply from 127.0.0.1: time=0ms\n", "Reply from 127.0.0.1: time=0ms\n"}},
        // A line wider than the pane: the horizontal bar gets a range.
        ComingInCase{"AWideLine", 3,
                     {"Reply from 127.0.0.1: time=0ms\n",
                      "Ping statistics for 127.0.0.1: Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),\n",
                      "Reply from 127.0.0.1: time=0ms\n"}},
        // Many lines a frame, as a fast host gives them.
        ComingInCase{"ManyAtOnce", 2,
                     {"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\np\nq\nr\ns\nt\nu\nv\nw\nx\ny\nz\n",
                      "Reply from 127.0.0.1: time=0ms\nReply from 127.0.0.1: time=0ms\n"}}),
    [](const ::testing::TestParamInfo<ComingInCase>& i) { return std::string(i.param.name); });

TEST(TranscriptPainting, ANewColourRepaintsLinesPaintedInTheOldOne) {
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    // Three equal lines, so that a line copied from an earlier picture would be noticed here. They
    // are painted once in black before the colour changes.
    SetText(dlg.m_log, "same line\nsame line\nsame line\n");
    (void)Painted(dlg);
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = RGB(0, 0, 200);
    ASSERT_TRUE(dlg.m_log.SetWordCharFormat(cf));
    const QImage image = Painted(dlg);
    // Ink is blue, or white blended with blue; none is grey, as black would be.
    int blue = 0, grey = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor px = image.pixelColor(x, y);
        // Leaves out the background and the palest edges, whose hue is too weak to judge.
        if (px.lightness() >= 200) continue;
        if (px.blue() > px.red() + 40 && px.red() == px.green()) ++blue;
        else ++grey;
      }
    }
    EXPECT_GT(blue, 50);
    EXPECT_EQ(grey, 0);
  });
}

// --- Reading lines ---------------------------------------------------------------

struct LinesCase {
  // The text is set whole and then appended to, so a case can reach the line reading by either way
  // of writing or by both. lines is what GetLine must give, in UTF-8 and without breaks.
  const char* name;
  const char* text;    // put in whole
  const char* appended;  // then appended, as a run writes
  std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class TranscriptLinesRead : public ::testing::TestWithParam<LinesCase> {};

TEST_P(TranscriptLinesRead, EachLineWithoutItsBreakAndNothingPastTheLast) {
  const LinesCase& c = GetParam();
  CPaneDlg dlg;
  RunModal(dlg, [&] {
    dlg.m_log.SetWindowText(c.text);
    dlg.m_log.AppendText(c.appended);
    // A break at the end opens one more, empty line: "one\ntwo\n" has three. The check stops the
    // test on a wrong count, as the loop below relies on it.
    ASSERT_EQ(dlg.m_log.GetLineCount(), static_cast<int>(c.lines.size()));
    char buf[64];
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const int n = dlg.m_log.GetLine(static_cast<int>(i), buf, static_cast<int>(sizeof buf));
      // The string is built from the returned length, so the test does not depend on a terminating
      // zero in the buffer.
      EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), c.lines[i]) << "line " << i;
    }
    // The index just past the last line and a negative one both have to give a length of 0.
    EXPECT_EQ(dlg.m_log.GetLine(static_cast<int>(c.lines.size()), buf, static_cast<int>(sizeof buf)), 0);
    EXPECT_EQ(dlg.m_log.GetLine(-1, buf, static_cast<int>(sizeof buf)), 0);
    // A line longer than the room given is cut to the room.
    const int nCut = dlg.m_log.GetLine(0, buf, 2);
    // The room is counted in bytes, so "only" is cut to "on". In the cases that start with a
    // character of three bytes, the cut falls inside it, and the expected text is cut at the same
    // byte.
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(nCut)), c.lines[0].substr(0, 2));
  });
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TranscriptLinesRead,
    ::testing::Values(LinesCase{"OneLine", "only", "", {"only"}},
                      LinesCase{"EndsWithABreak", "one\ntwo\n", "", {"one", "two", ""}},
                      LinesCase{"EveryKindOfBreak", "a\r\nb\rc\u2028d", "", {"a", "b", "c", "d"}},
                      LinesCase{"AppendedAfterText", "banner\n", "reply 1\nreply 2\n", {"banner", "reply 1", "reply 2", ""}},
                      LinesCase{"AppendedWithReturns", "banner\n", "a\r\nb\rc\n", {"banner", "a", "b", "c", ""}},
                      LinesCase{"AppendedWithSeparators", "", "a\u2028b\u2029c", {"a", "b", "c"}},
                      LinesCase{"AppendedNotAscii", "", "\u4e8c\n\u4e09", {"\u4e8c", "\u4e09"}},
                      LinesCase{"NotAscii", "\u2606Tessaly\u2606\n\u6e05\u7a7a", "", {"\u2606Tessaly\u2606", "\u6e05\u7a7a"}}),
    [](const ::testing::TestParamInfo<LinesCase>& i) { return std::string(i.param.name); });

}  // namespace
