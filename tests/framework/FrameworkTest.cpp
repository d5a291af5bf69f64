// The dialog framework, driven as a user drives a dialog: templates laid out
// in dialog units, the tab order, the dialog keyboard, message maps, the
// numeric exchange, combo boxes, the transcript control, system menus and
// message boxes.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ctime>
#include <string>

#include "framework/NumberText.h"
#include "res/resource.h"
#include "tests/support/qt/QtTestSupport.h"

using qtest::BoxCatcher;
using qtest::Control;
using qtest::ControlAs;
using qtest::PressKey;
using qtest::RunModal;

namespace {

// The tests open a small dialog built from static templates, act on it through key presses, clicks
// and messages inside a callback that runs while it is modal, and then compare what it recorded
// with what was expected. One dialog class serves both templates: its handlers append to event
// lists, and its exchange fills number members that start at known values, so an untouched member
// can be told from a saved one. Checks on live controls belong inside the callback, since the
// window is gone once a closing action has ended it. The application's language is shared by the
// whole process, so the tests that change it put English back afterwards.
constexpr int IDC_FIRST = 2001;
constexpr int IDC_SECOND = 2002;
constexpr int IDC_TICK = 2003;
constexpr int IDC_ACT = 2004;
constexpr int IDC_NOSTOP = 2005;
constexpr int IDC_LIST = 2006;
constexpr int IDC_DEF = 2007;
constexpr int IDC_TEXT = 2008;
constexpr int IDC_INSIDE = 2009;
constexpr int IDC_ICON = 2010;

constexpr DWORD_STYLE kChild = WS_CHILD | WS_VISIBLE;

// The order of the rows matters: it is the tab order and the stacking order. IDC_NOSTOP and
// IDC_INSIDE lack WS_TABSTOP on purpose, so that Tab can be seen to skip them, and the group box
// comes after the check box it surrounds, so that it would take that box's clicks if it were
// stacked above it.
const DialogItemTemplate kItems[] = {
    {IDC_STATIC, WC_STATIC, "数字:", 10, 10, 40, 8, kChild | SS_LEFT | WS_GROUP},
    {IDC_FIRST, WC_EDIT, "", 60, 8, 50, 12, kChild | ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {IDC_SECOND, WC_EDIT, "", 60, 24, 50, 12, kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {IDC_TICK, WC_BUTTON, "勾选", 10, 40, 60, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
    {IDC_ACT, WC_BUTTON, "Act", 120, 8, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_NOSTOP, WC_BUTTON, "NoStop", 120, 24, 50, 14, kChild | BS_PUSHBUTTON},
    {IDC_LIST, WC_COMBOBOX, "", 10, 56, 60, 60, kChild | CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
    {IDC_INSIDE, WC_BUTTON, "显示回应的平均、最大、最小时间", 80, 74, 60, 20,
     kChild | BS_AUTOCHECKBOX | BS_MULTILINE},
    {IDC_STATIC, WC_BUTTON, "框", 5, 70, 170, 30, kChild | BS_GROUPBOX},
    {IDC_ICON, WC_STATIC, "", 180, 40, 21, 21, kChild | SS_ICON, 0, IDR_MAINFRAME},
    {IDC_TEXT, WC_RICHEDIT, "", 0, 104, 200, 60,
     kChild | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN |
         ES_DISABLENOSCROLL | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
};

// Here the first tab stop is an edit field and IDC_DEF carries BS_DEFPUSHBUTTON, so Enter pressed
// in the field has a default button to go to. The first template has no such button, and Enter
// there reaches OnOK.
const DialogItemTemplate kItemsWithDefault[] = {
    {IDC_FIRST, WC_EDIT, "", 60, 8, 50, 12, kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {IDC_ACT, WC_BUTTON, "Act", 120, 8, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_DEF, WC_BUTTON, "Def", 120, 24, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// Given out of order, so that a list reading Alpha, beta, gamma shows that CBS_SORT was obeyed.
const DialogInitString kInit[] = {
    {IDC_LIST, "beta"},
    {IDC_LIST, "Alpha"},
    {IDC_LIST, "gamma"},
};

constexpr DWORD_STYLE kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                     WS_MAXIMIZEBOX | DS_MODALFRAME | DS_SETFONT;

// The layout test's pixel values follow from the 200 by 170 size and the 9 point font; change
// either and those numbers change too.
const DialogTemplate kTemplate = {
    9001, "测试", 0, 0, 200, 170, kDialogStyle, 0, "宋体", 9, 400, false, 1,
    kItems, static_cast<int>(std::size(kItems)), kInit, static_cast<int>(std::size(kInit)),
};

// There are no initial strings, since this template has no combo box: a null table goes with a
// count of 0.
const DialogTemplate kTemplateWithDefault = {
    9002, "默认", 0, 0, 180, 50,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, "宋体", 9, 400, false, 1,
    kItemsWithDefault, static_cast<int>(std::size(kItemsWithDefault)), nullptr, 0,
};

class CTestDlg : public CDialog {
 public:
  // The template is handed over by address, and DoDataExchange later compares that address, so a
  // copy of kTemplate would not be recognised as the same dialog.
  explicit CTestDlg(const DialogTemplate& t = kTemplate) : CDialog(0) { InitModalIndirect(&t); }

  // The starting values 5 and 6 are within range and differ from what the exchange cases type, so
  // finding them afterwards means the field was never stored.
  UINT m_nFirst = 5;
  UINT m_nSecond = 6;
  int m_bTick = 0;
  bool m_bExchangeNumbers = true;
  // Button, list and OK notifications in the order they arrived; the tests compare the whole
  // sequence, so an extra or missing one fails as well.
  std::vector<std::string> events;
  // Seen while CBN_SELCHANGE was handled.
  CString m_strEditAtSel, m_strItemAtSel;
  // Kept apart from events, so that opening or closing by the system menu does not disturb the
  // sequences compared there.
  std::vector<UINT> sysCommands;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    // The second template has neither IDC_SECOND nor IDC_TICK, so exchanging with it would ask for
    // controls that do not exist.
    if (Impl().pTemplate != &kTemplate || !m_bExchangeNumbers) return;
    DDX_Check(pDX, IDC_TICK, m_bTick);
    // Each range check directly follows the read of its own field, because a refusal puts the
    // focus on the field exchanged last. A refusal also ends the exchange: with 3001 in the first
    // field the second is not read, and m_nSecond stays 6.
    DDX_Text(pDX, IDC_FIRST, m_nFirst);
    DDV_MinMaxUInt(pDX, m_nFirst, 0, 3000);
    DDX_Text(pDX, IDC_SECOND, m_nSecond);
    DDV_MinMaxUInt(pDX, m_nSecond, 1, 5000);
  }
  // The base class is not called, so OK does not end the dialog and a test can press Enter several
  // times in one run.
  void OnOK() override { events.push_back("OnOK"); }
  afx_msg void OnAct() { events.push_back("Act"); }
  afx_msg void OnDef() { events.push_back("Def"); }
  afx_msg void OnListEdit() { events.push_back("EditChange"); }
  // Reads the field and the chosen item at the moment of the notification. The two differ then,
  // because the field still holds the old text; a handler that needs the new choice has to take it
  // from the list.
  afx_msg void OnListSel() {
    events.push_back("SelChange");
    auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_LIST));
    list->GetWindowText(m_strEditAtSel);
    list->GetLBText(list->GetCurSel(), m_strItemAtSel);
  }
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam) {
    sysCommands.push_back(nID);
    // Recording alone would swallow the command: the base class is what carries out SC_CLOSE,
    // SC_MAXIMIZE and SC_RESTORE.
    CDialog::OnSysCommand(nID, lParam);
  }

  DECLARE_MESSAGE_MAP()
};

// One map serves both templates. An entry for a control that the open template lacks, such as
// IDC_DEF in the first, simply never fires.
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_BN_CLICKED(IDC_ACT, OnAct)
  ON_BN_CLICKED(IDC_DEF, OnDef)
  ON_CBN_EDITCHANGE(IDC_LIST, OnListEdit)
  ON_CBN_SELCHANGE(IDC_LIST, OnListSel)
END_MESSAGE_MAP()

QWidget* Focus() { return QApplication::focusWidget(); }

// Reads by control id through the dialog, which gives a second view of a control that a test also
// holds as an object.
std::string ItemText(const CWnd& dlg, int nID) {
  CString text;
  dlg.GetDlgItemText(nID, text);
  return text;
}

// --- Reading numbers --------------------------------------------------------

struct NumberCase {
  const char* text;
  bool ok;
  unsigned value;
};

// GoogleTest finds this by argument-dependent lookup and shows the text of a failing case instead
// of the raw bytes of the struct.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// A test name from the case's index and its text, letters and digits kept
// and every other character spelt out, so that names stay the same from
// build to build and say which text failed.
std::string CaseName(std::size_t index, const std::string& text) {
  // The index keeps names unique even when two texts agree in their first 16 bytes. The text "+7"
  // at index 5 becomes Case5_Plus7, and the empty text at index 10 becomes Case10_Empty.
  std::string name = "Case" + std::to_string(index) + "_";
  for (const char ch : text.substr(0, 16)) {
    // The cast is needed because the bytes of a UTF-8 text can be negative as char, and passing a
    // negative value other than EOF to isalnum is undefined.
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    else if (ch == ' ') name += "Sp";
    else if (ch == '\t') name += "Tab";
    else if (ch == '+') name += "Plus";
    else if (ch == '-') name += "Minus";
    else name += "X";
  }
  return text.empty() ? name + "Empty" : name;
}

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextTest, ReadsAsTheFieldRuleSays) {
  const NumberCase& c = GetParam();
  // No case expects 777, so finding it after a refusal proves that the caller's variable was left
  // alone.
  unsigned value = 777;
  EXPECT_EQ(ReadUnsignedText(c.text, value), c.ok) << '"' << c.text << '"';
  EXPECT_EQ(value, c.ok ? c.value : 777u) << '"' << c.text << '"';
}

// A number too large is held at 4294967295 and not refused or wrapped: 4294967296 would wrap to 0.
// Spaces and tabs may surround the digits and one plus sign may touch them, but a newline, a minus
// sign, a gap inside the number or a full-width digit makes the text no number.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberTextTest,
    ::testing::Values(NumberCase{"0", true, 0}, NumberCase{"4294967295", true, 4294967295u},
                      NumberCase{"4294967296", true, 4294967295u},
                      NumberCase{"123456789012345678901234567890", true, 4294967295u},
                      NumberCase{" \t 42 \t", true, 42}, NumberCase{"+7", true, 7},
                      NumberCase{"+0", true, 0}, NumberCase{"007", true, 7},
                      // Only the first 31 characters are read.
                      NumberCase{"                               5", false, 0},
                      NumberCase{"0000000000000000000000000000001x", true, 1},
                      NumberCase{"", false, 0}, NumberCase{"   ", false, 0}, NumberCase{"+", false, 0},
                      NumberCase{"abc", false, 0}, NumberCase{"-5", false, 0}, NumberCase{"12x", false, 0},
                      NumberCase{"1 2", false, 0}, NumberCase{"++1", false, 0}, NumberCase{"+ 1", false, 0},
                      NumberCase{"\n5", false, 0}, NumberCase{"%s%n", false, 0},
                      NumberCase{"５", false, 0}),
    [](const ::testing::TestParamInfo<NumberCase>& i) { return CaseName(i.index, i.param.text); });

// --- Layout -------------------------------------------------------------------

TEST(DialogLayout, DialogUnitsBecomePixelsWithTheFontsBaseUnits) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    const QSize base = AfxBaseUnits(AfxDialogFont(kTemplate));
    // "宋体" at 9 points on a 96 dpi screen.
    EXPECT_EQ(base, QSize(6, 12));
    // Horizontal units are quarters of the base width and vertical ones eighths of the base
    // height: 200 * 6 / 4 = 300 and 170 * 12 / 8 = 255.
    EXPECT_EQ(qtest::Window(dlg)->size(), QSize(300, 255));
    struct Expect {
      int nID;
      QRect rect;
    };
    // Both factors come to 1.5 with this font, so IDC_FIRST at 60, 8 sized 50 by 12 lands at 90,
    // 12 sized 75 by 18.
    for (const Expect& e : {Expect{IDC_FIRST, QRect(90, 12, 75, 18)}, Expect{IDC_SECOND, QRect(90, 36, 75, 18)},
                            Expect{IDC_TICK, QRect(15, 60, 90, 15)}, Expect{IDC_ACT, QRect(180, 12, 75, 21)},
                            Expect{IDC_TEXT, QRect(0, 156, 300, 90)}}) {
      EXPECT_EQ(Control(dlg, e.nID)->geometry(), e.rect) << "control " << e.nID;
    }
    // A combo box's template height includes its dropped list.
    EXPECT_EQ(Control(dlg, IDC_LIST)->geometry().topLeft(), QPoint(15, 84));
    // The template's 60 units would be 90 pixels; the closed box must be lower than that, or it
    // would cover the controls beneath it.
    EXPECT_LT(Control(dlg, IDC_LIST)->height(), 90);
  });
}

// QFontInfo tells which family was really picked, while QFont would only repeat the name asked
// for. The pixel sizes in the layout test rest on this substitute's measures, so another font on
// the machine can make both tests fail.
TEST(DialogLayout, FontsAreTheStandInsForTheNamesAsked) {
  EXPECT_EQ(QFontInfo(AfxDialogFont(kTemplate)).family(), "AR PL UMing CN");
  EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8("微软雅黑"))).family(), "WenQuanYi Micro Hei");
}

TEST(DialogLayout, GroupBoxesLieUnderWhatTheyFrameAndIconsShowTheirImage) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    auto* inside = ControlAs<QCheckBox>(dlg, IDC_INSIDE);
    // A real click at the widget is used, because setting the state directly would succeed even
    // with the frame lying on top.
    qtest::Click(inside);
    EXPECT_TRUE(inside->isChecked()) << "the frame over it took the click";
    // A multi-line check box wraps its label and keeps its text as given.
    EXPECT_TRUE(inside->text().contains(QLatin1Char('\n')));
    CString text;
    dlg.GetDlgItem(IDC_INSIDE)->GetWindowText(text);
    EXPECT_EQ(text, "显示回应的平均、最大、最小时间");
    auto* icon = ControlAs<QLabel>(dlg, IDC_ICON);
    // 21 units come to 31.5 pixels, but the label has to be exactly as large as the 32 pixel
    // image, or the icon would be cut.
    EXPECT_EQ(icon->size(), QSize(32, 32));
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(icon->focusPolicy(), Qt::NoFocus);
  });
}

TEST(DialogLayout, OwnerlessDialogOpensCentredInTheWorkArea) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    // The available geometry leaves out panels and docks. Integer centres of odd and even sizes
    // can be one pixel apart, hence the tolerance below.
    const QRect area = qtest::Window(dlg)->screen()->availableGeometry();
    const QPoint centre = qtest::Window(dlg)->frameGeometry().center();
    EXPECT_LE(std::abs(centre.x() - area.center().x()), 1);
    EXPECT_LE(std::abs(centre.y() - area.center().y()), 1);
  });
}

TEST(DialogLayout, TemplateOrderIsTheTabOrder) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    // The first tab stop has the focus when the dialog opens.
    EXPECT_EQ(Focus(), Control(dlg, IDC_FIRST));
    // IDC_NOSTOP and IDC_INSIDE are absent because they are no tab stops. The step from IDC_TEXT
    // back to IDC_FIRST shows two things: Tab leaves the multi-line field instead of being typed
    // into it, and the order wraps round.
    const int order[] = {IDC_SECOND, IDC_TICK, IDC_ACT, IDC_LIST, IDC_TEXT, IDC_FIRST};
    for (int nID : order) {
      PressKey(Qt::Key_Tab);
      QWidget* f = Focus();
      QWidget* expected = Control(dlg, nID);
      // A compound control such as the combo box may give the focus to a widget inside it, so a
      // descendant counts too.
      EXPECT_TRUE(f == expected || expected->isAncestorOf(f)) << "expected control " << nID;
    }
  });
}

TEST(DialogLayout, InitialStringsFillTheSortedListAndLeaveTheFieldEmpty) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    auto* list = static_cast<CComboBox*>(dlg.GetDlgItem(IDC_LIST));
    ASSERT_EQ(list->GetCount(), 3);
    const char* sorted[] = {"Alpha", "beta", "gamma"};
    for (int i = 0; i < 3; ++i) {
      CString s;
      list->GetLBText(i, s);
      EXPECT_EQ(s, sorted[i]);
    }
    CString shown;
    list->GetWindowText(shown);
    EXPECT_EQ(shown, "");
    // The strings fill the list without choosing one, which is why the field is empty as well.
    EXPECT_EQ(list->GetCurSel(), CB_ERR);
  });
}

// --- The dialog keyboard --------------------------------------------------------

TEST(DialogKeyboard, EnterSendsOkUnlessAPushButtonHasTheFocus) {
  CTestDlg dlg;
  dlg.m_bExchangeNumbers = false;
  const INT_PTR result = RunModal(dlg, [&] {
    PressKey(Qt::Key_Return);  // in the first field
    Control(dlg, IDC_ACT)->setFocus();
    PressKey(Qt::Key_Return);
    Control(dlg, IDC_TICK)->setFocus();
    // Qt reports the keypad's Enter as a key of its own, so the dialog has to treat Key_Enter and
    // Key_Return alike. A check box is a button but no push button, and so the key still means OK
    // here.
    PressKey(Qt::Key_Enter, Qt::KeypadModifier);
    // A multi-line field that wants Enter keeps it.
    Control(dlg, IDC_TEXT)->setFocus();
    PressKey(Qt::Key_Return);
  });
  EXPECT_EQ(result, qtest::kLeftOpen);
  // Four presses leave three events: the one in the transcript control adds nothing. The dialog is
  // still open at the end because OnOK here does not close it.
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"OnOK", "Act", "OnOK"}));
}

// The focus starts in the edit field, so the first Enter goes to the default button. A push button
// with the focus takes precedence over it, and a disabled default does not fall back to OnOK,
// which would show as a third event.
TEST(DialogKeyboard, TheDefaultPushButtonTakesEnter) {
  CTestDlg dlg(kTemplateWithDefault);
  RunModal(dlg, [&] {
    PressKey(Qt::Key_Return);
    Control(dlg, IDC_ACT)->setFocus();
    PressKey(Qt::Key_Return);
    Control(dlg, IDC_FIRST)->setFocus();
    dlg.GetDlgItem(IDC_DEF)->EnableWindow(FALSE);
    PressKey(Qt::Key_Return);  // a disabled default button: nothing
  });
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"Def", "Act"}));
}

struct EndCase {
  const char* name;
  std::function<void(CTestDlg&)> act;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// The three ways enter the framework at different points, a key, the window's own close and a
// system command, yet have to meet in the same result.
class DialogEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DialogEnd, EndsDoModalWithCancel) {
  CTestDlg dlg;
  const INT_PTR result = RunModal(dlg, [&] { GetParam().act(dlg); });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(dlg.IsWindowCreated());
  // Cancelling must not pass through OnOK or a button handler on its way out.
  EXPECT_TRUE(dlg.events.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DialogEnd,
    ::testing::Values(EndCase{"Escape", [](CTestDlg&) { PressKey(Qt::Key_Escape); }},
                      EndCase{"CloseBox", [](CTestDlg& d) { qtest::Window(d)->close(); }},
                      EndCase{"SystemClose", [](CTestDlg& d) { d.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

// --- The numeric exchange ---------------------------------------------------------

struct ExchangeCase {
  const char* first;
  const char* second;
  bool ok;
  // After the exchange; a number out of range is read before it is judged,
  // so its member holds it, and the caller keeps nothing of a failed save.
  UINT nFirst;
  // When the first field is refused this stays at the starting 6, since the second field is never
  // reached.
  UINT nSecond;
  const char* message;  // the one box, if any
  int nFocus;           // the field with the focus afterwards, if any
};

// The quotation marks are part of the message. The limits in the two range texts repeat those in
// DoDataExchange, so changing one means changing the other.
constexpr const char* kNotANumber = "“请填入一个正整数。”";
constexpr const char* kFirstRange = "“请填入一个在0和3000之间的整数。”";
constexpr const char* kSecondRange = "“请填入一个在1和5000之间的整数。”";

void PrintTo(const ExchangeCase& c, std::ostream* os) {
  *os << '"' << c.first << "\", \"" << c.second << '"';
}

class NumericExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(NumericExchange, SavesOrRefusesTheFirstBadField) {
  const ExchangeCase& c = GetParam();
  CTestDlg dlg;
  RunModal(dlg, [&] {
    // Setting the text from the program bypasses the digits-only rule for typing, and so even "x"
    // can be put into the first field and reach the reader.
    ControlAs<QLineEdit>(dlg, IDC_FIRST)->setText(QString::fromUtf8(c.first));
    ControlAs<QLineEdit>(dlg, IDC_SECOND)->setText(QString::fromUtf8(c.second));
    ControlAs<QCheckBox>(dlg, IDC_TICK)->setChecked(true);
    // The focus is moved away from both fields, so that finding it in one of them later proves
    // that the refusal put it there.
    Control(dlg, IDC_ACT)->setFocus();
    // The catcher has to exist before the exchange starts, because a message box is modal and
    // would otherwise hold up the test.
    BoxCatcher boxes;
    EXPECT_EQ(dlg.UpdateData(TRUE), c.ok ? TRUE : FALSE);
    EXPECT_EQ(dlg.m_nFirst, c.nFirst);
    EXPECT_EQ(dlg.m_nSecond, c.nSecond);
    EXPECT_EQ(dlg.m_bTick, 1) << "the check box comes before the numbers";
    if (c.message == nullptr) {
      EXPECT_TRUE(boxes.boxes.empty());
      return;
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const qtest::BoxSeen& box = boxes.boxes[0];
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.caption, AfxGetAppName());
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.owner, qtest::Window(dlg));
    EXPECT_EQ(box.nButtons, 1);
    auto* field = ControlAs<QLineEdit>(dlg, c.nFocus);
    // This asks the window which child it remembers as focused, which holds even if the window has
    // not become active again after the box. Selecting the whole text lets the next key replace
    // the bad entry.
    EXPECT_EQ(qtest::Window(dlg)->focusWidget(), field);
    EXPECT_EQ(field->selectedText(), field->text());
  });
}

// The refused values differ by cause. "3001" is a number, so the member becomes 3001 before the
// range check fails, while an empty text is none and leaves 5. Twenty nines are first held at
// 4294967295 and then refused by range, not as a non-number.
INSTANTIATE_TEST_SUITE_P(
    Fields, NumericExchange,
    ::testing::Values(ExchangeCase{"0", "1", true, 0, 1, nullptr, 0},
                      ExchangeCase{"3000", "5000", true, 3000, 5000, nullptr, 0},
                      ExchangeCase{" \t12\t ", "+7", true, 12, 7, nullptr, 0},
                      ExchangeCase{"3001", "9", false, 3001, 6, kFirstRange, IDC_FIRST},
                      ExchangeCase{"99999999999999999999", "9", false, 4294967295u, 6, kFirstRange, IDC_FIRST},
                      ExchangeCase{"", "9", false, 5, 6, kNotANumber, IDC_FIRST},
                      // The first field is good: it keeps its new value.
                      ExchangeCase{"10", "0", false, 10, 0, kSecondRange, IDC_SECOND},
                      ExchangeCase{"10", "5001", false, 10, 5001, kSecondRange, IDC_SECOND},
                      ExchangeCase{"10", "-5", false, 10, 6, kNotANumber, IDC_SECOND},
                      ExchangeCase{"10", "abc", false, 10, 6, kNotANumber, IDC_SECOND},
                      ExchangeCase{"10", "12 x", false, 10, 6, kNotANumber, IDC_SECOND},
                      ExchangeCase{"10", "%1%2%s%n", false, 10, 6, kNotANumber, IDC_SECOND},
                      // Both bad: only the first is reported.
                      ExchangeCase{"x", "y", false, 5, 6, kNotANumber, IDC_FIRST}),
    [](const ::testing::TestParamInfo<ExchangeCase>& i) {
      // The joined text is never empty because of the underscore, which itself becomes X: an empty
      // first field with "9" in the second gives Case5_X9.
      return CaseName(i.index, std::string(i.param.first) + "_" + i.param.second);
    });

TEST(NumericExchange, LoadingWritesDecimalAndTicksForOne) {
  CTestDlg dlg;
  // Set before the dialog opens, because opening it loads the fields. Both numbers are outside
  // their limits, 4294967295 above 3000 and 0 below 1, yet are shown as they are: a value is
  // refused when saving, not when loading.
  dlg.m_nFirst = 4294967295u;
  dlg.m_nSecond = 0;
  dlg.m_bTick = 1;
  RunModal(dlg, [&] {
    EXPECT_EQ(ControlAs<QLineEdit>(dlg, IDC_FIRST)->text(), "4294967295");
    EXPECT_EQ(ControlAs<QLineEdit>(dlg, IDC_SECOND)->text(), "0");
    EXPECT_TRUE(ControlAs<QCheckBox>(dlg, IDC_TICK)->isChecked());
    dlg.m_bTick = 2;  // only 1 ticks the box
    dlg.UpdateData(FALSE);
    EXPECT_FALSE(ControlAs<QCheckBox>(dlg, IDC_TICK)->isChecked());
  });
}

TEST(NumericExchange, DigitsOnlyFieldRefusesTypedNonDigits) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    auto* field = ControlAs<QLineEdit>(dlg, IDC_FIRST);
    field->clear();
    field->setFocus();
    // Sent key by key, since the filter acts on typing. It is stricter than the reader: a plus
    // sign is accepted in a saved text such as "+7" but cannot be typed into this field.
    qtest::TypeText("1a-2+3 ");
    EXPECT_EQ(field->text(), "123");
  });
}

// --- Combo boxes ---------------------------------------------------------------------

TEST(ComboBox, TypedTextStopsWhereTheFieldsWidthEnds) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    auto* combo = ControlAs<AfxComboBox>(dlg, IDC_LIST);
    combo->setFocus();
    qtest::TypeText("abc");
    EXPECT_EQ(combo->currentText(), "abc");
    // Together with "abc" this would make 63 characters, far more than the field has room for, so
    // some have to be refused.
    const QString longText(60, QLatin1Char('w'));
    qtest::TypeText(longText);
    const QString shown = combo->currentText();
    EXPECT_TRUE(shown.startsWith("abcw"));
    EXPECT_LT(shown.size(), 63);
    // The two checks pin the limit from both sides: what was accepted fits the room, and one more
    // "w" would not. The limit is a width in pixels, so the number of characters depends on the
    // font.
    EXPECT_LE(QFontMetrics(combo->lineEdit()->font()).horizontalAdvance(shown), combo->EditTextRoom());
    EXPECT_GT(QFontMetrics(combo->lineEdit()->font()).horizontalAdvance(shown + "w"), combo->EditTextRoom());
  });
}

TEST(ComboBox, TypingNotifiesEditChangeAndPickingNotifiesSelChangeBeforeTheFieldShowsIt) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    auto* combo = ControlAs<QComboBox>(dlg, IDC_LIST);
    combo->setFocus();
    qtest::TypeText("zz");
    qtest::PickFromList(combo, "gamma");
    // The handler still saw "zz" in the field although "gamma" was already the current item in the
    // list.
    EXPECT_EQ(dlg.m_strEditAtSel, "zz");
    EXPECT_EQ(dlg.m_strItemAtSel, "gamma");
    EXPECT_EQ(combo->currentText(), "gamma");
    EXPECT_EQ(combo->count(), 3) << "typed text is never added to the list";
  });
  // Two typed letters give two edit notices, and the pick gives just the selection notice,
  // although it changes the field's text too.
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"EditChange", "EditChange", "SelChange"}));
}

TEST(ComboBox, AddStringKeepsTheListSortedAndTheFieldAsItWas) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    auto* list = static_cast<CComboBox*>(dlg.GetDlgItem(IDC_LIST));
    list->SetWindowText("typed");
    // The order ignores case: Delta goes between beta and gamma at 2, where a comparison by byte
    // value would put it at 1, before the lower-case names. For the same reason aardvark comes
    // before Alpha at 0.
    EXPECT_EQ(list->AddString("Delta"), 2);
    EXPECT_EQ(list->AddString("aardvark"), 0);
    CString s;
    list->GetWindowText(s);
    EXPECT_EQ(s, "typed");
    EXPECT_EQ(list->GetCurSel(), CB_ERR);
  });
}

// --- The transcript control ---------------------------------------------------------

TEST(RichEdit, EndInsertionAppendsAndWindowTextReplaces) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    CRichEditCtrl log;
    CDataExchange dx(&dlg, FALSE);
    // Binding makes log the object for the control that the template already created; until then
    // it has no window and its calls would reach nothing.
    DDX_Control(&dx, IDC_TEXT, log);
    ASSERT_TRUE(log.IsWindowCreated());
    EXPECT_EQ(dlg.GetDlgItem(IDC_TEXT), &log) << "the bound object stands for the control";
    log.SetWindowText("one\n");
    log.SetSel(0, 2);  // a selection elsewhere does not matter to an end insertion
    // ReplaceSel overwrites what is selected, so without this step the "on" of "one" would be
    // lost. With -1, -1 the insertion point goes to the end.
    log.SetSel(-1, -1);
    log.ReplaceSel("two\t☆\n", FALSE);
    CString text;
    log.GetWindowText(text);
    EXPECT_EQ(text, "one\ntwo\t☆\n");
    EXPECT_EQ(ItemText(dlg, IDC_TEXT), "one\ntwo\t☆\n");
    log.SetSel(0, 2);
    // No SetSel comes first: AppendText finds the end by itself, so a reader's selection survives
    // new lines arriving.
    log.AppendText("three");
    EXPECT_EQ(ItemText(dlg, IDC_TEXT), "one\ntwo\t☆\nthree");
    long from = -1, to = -1;
    log.GetSel(from, to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 2) << "an append leaves the selection alone";
    log.SetWindowText("all new");
    EXPECT_EQ(ItemText(dlg, IDC_TEXT), "all new");
  });
}

TEST(RichEdit, CharacterFormatSetsFaceSizeAndColour) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    auto* log = static_cast<CRichEditCtrl*>(dlg.GetDlgItem(IDC_TEXT));
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE;
    // The height is in twentieths of a point, so 190 is 9.5 points.
    cf.yHeight = 190;
    cf.crTextColor = RGB(0x12, 0x34, 0x56);
    // The name is stored as UTF-8 in a fixed array: these four characters take 12 bytes and the
    // terminator one more.
    std::strcpy(cf.szFaceName, "微软雅黑");
    EXPECT_TRUE(log->SetWordCharFormat(cf));
    // The format is set first because the text inserted afterwards has to take it, and the
    // read-back below looks at that insertion point.
    log->ReplaceSel("x");
    CHARFORMAT back{};
    log->GetSelectionCharFormat(back);
    EXPECT_STREQ(back.szFaceName, "微软雅黑");
    EXPECT_EQ(back.yHeight, 190);
    EXPECT_EQ(back.crTextColor, RGB(0x12, 0x34, 0x56));
    // The substitute is a real font with Chinese glyphs.
    const QFont f = ControlAs<AfxRichEdit>(dlg, IDC_TEXT)->m_format.font();
    EXPECT_EQ(QFontInfo(f).family(), "WenQuanYi Micro Hei");
    cf.cbSize = 40;
    EXPECT_FALSE(log->SetWordCharFormat(cf)) << "a format of another size is refused";
  });
}

TEST(RichEdit, ScrollBarsStayDisabledUntilNeededThenTheNewestLineShows) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    auto* w = ControlAs<AfxRichEdit>(dlg, IDC_TEXT);
    qtest::Settle();
    // ES_DISABLENOSCROLL keeps a bar in view and greys it when there is nothing to scroll, so the
    // text area does not change size when the bar comes into use.
    EXPECT_TRUE(w->verticalScrollBar()->isVisible());
    EXPECT_FALSE(w->verticalScrollBar()->isEnabled());
    EXPECT_FALSE(w->horizontalScrollBar()->isEnabled());
    auto* log = static_cast<CRichEditCtrl*>(dlg.GetDlgItem(IDC_TEXT));
    for (int i = 0; i < 200; ++i)
      log->AppendText(("line " + std::to_string(i) + " " + std::string(100, 'x') + "\n").c_str());
    qtest::Settle();
    EXPECT_TRUE(w->verticalScrollBar()->isEnabled());
    EXPECT_TRUE(w->horizontalScrollBar()->isEnabled());
    // Appending follows the text downwards but not sideways: the lines are wider than the control,
    // and their beginnings must stay in view.
    EXPECT_EQ(w->verticalScrollBar()->value(), w->verticalScrollBar()->maximum());
    EXPECT_EQ(w->horizontalScrollBar()->value(), 0);
    // Each of the 200 lines ends in a newline, so an empty last line follows them.
    EXPECT_EQ(w->LineCount(), 201);
  });
}

// --- System menu ------------------------------------------------------------------------

// Picks the item with text from the menu that is open now.
void ChooseFromOpenMenu(const QString& text, std::vector<QString>* pSeen = nullptr) {
  // Call this before opening the menu. An open menu runs its own event loop and the opening call
  // returns only once it closes, so the choice has to come from a timer firing inside that loop.
  // The text is captured by value because this function has returned by then; the vector behind
  // pSeen has to live until the timer has run.
  QTimer::singleShot(50, [text, pSeen] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu is open";
    for (QAction* a : menu->actions()) {
      if (pSeen != nullptr && !a->isSeparator()) pSeen->push_back(a->text());
    }
    for (QAction* a : menu->actions()) {
      if (a->text() == text) {
        menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    }
    // The menu is closed before the failure is reported, or its loop would go on and the test
    // would hang.
    menu->close();
    FAIL() << "no item " << text.toStdString();
  });
}

TEST(SystemMenu, HoldsTheStandardItemsThenTheWindowsOwn) {
  CTestDlg dlg;
  const INT_PTR result = RunModal(dlg, [&] {
    // FALSE asks for the window's own menu, which may be changed; TRUE would reset it to the
    // standard one.
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    menu->AppendMenu(MF_SEPARATOR);
    // The system uses the low four bits of a WM_SYSCOMMAND id itself, so an added item needs a
    // multiple of 16, below the standard commands at 0xF000 and up.
    menu->AppendMenu(MF_STRING, 0x0010, "关于(&A)...");
    std::vector<UINT> ids;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) ids.push_back(menu->GetMenuItemID(i));
    // The separators count as items and have the id 0: one stands before SC_CLOSE and one before
    // the added entry.
    EXPECT_EQ(ids, (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE, 0,
                                      0x0010}));

    // Alt+Space opens it; the chosen item comes back as WM_SYSCOMMAND.
    std::vector<QString> seen;
    ChooseFromOpenMenu("关于(&A)...", &seen);
    PressKey(Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(seen, (std::vector<QString>{"还原(&R)", "移动(&M)", "大小(&S)", "最小化(&N)", "最大化(&X)",
                                          "关闭(&C)", "关于(&A)..."}));
    // The key itself arrives first as SC_KEYMENU, and the chosen item follows as a command of its
    // own.
    EXPECT_EQ(dlg.sysCommands, (std::vector<UINT>{SC_KEYMENU, 0x0010}));

    // A right click on the background opens it too.
    ChooseFromOpenMenu("关闭(&C)");
    QWidget* w = qtest::Window(dlg);
    // Three pixels in from the top right corner lies outside the controls. The check below makes
    // sure of it, since a control there could answer the right click with its own menu.
    const QPoint background(w->width() - 3, 3);
    ASSERT_EQ(w->childAt(background), nullptr);
    QContextMenuEvent e(QContextMenuEvent::Mouse, background, w->mapToGlobal(background));
    QApplication::sendEvent(w, &e);
  });
  EXPECT_EQ(result, IDCANCEL);
  // The right click adds no SC_KEYMENU, as that belongs to the keyboard way. Choosing the close
  // item then ends the dialog as a cancel.
  EXPECT_EQ(dlg.sysCommands, (std::vector<UINT>{SC_KEYMENU, 0x0010, SC_CLOSE}));
}

TEST(SystemMenu, MaximiseEnlargesTheWindowAndLeavesTheControls) {
  CTestDlg dlg;
  RunModal(dlg, [&] {
    QWidget* w = qtest::Window(dlg);
    const QSize before = w->size();
    const QRect control = Control(dlg, IDC_FIRST)->geometry();
    dlg.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    qtest::Settle();
    EXPECT_TRUE(dlg.IsZoomed());
    EXPECT_GT(w->width(), before.width());
    // The pixel positions are worked out once from the template; enlarging the window adds empty
    // space and moves nothing.
    EXPECT_EQ(Control(dlg, IDC_FIRST)->geometry(), control);
    dlg.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    qtest::Settle();
    EXPECT_EQ(w->size(), before);
  });
}

// --- Message boxes and the rest ----------------------------------------------------------

TEST(MessageBoxes, OwnedBoxesBearTheApplicationsNameAndOwnerlessOnesError) {
  CTestDlg dlg;
  BoxCatcher boxes;
  RunModal(dlg, [&] {
    dlg.MessageBox("hello %s%n");
    dlg.MessageBox("captioned", "Mine", MB_OK | MB_ICONEXCLAMATION);
    AfxDesktopMessageBox("alone");
    AfxDesktopMessageBox("alone, captioned", "Other");
  });
  ASSERT_EQ(boxes.boxes.size(), 4u);
  // The percent signs come back unchanged, so the text is shown as it is and not used as a format.
  EXPECT_EQ(boxes.boxes[0].text, "hello %s%n");
  EXPECT_EQ(boxes.boxes[0].caption, AfxGetAppName());
  EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::NoIcon);
  EXPECT_NE(boxes.boxes[0].owner, nullptr);
  EXPECT_EQ(boxes.boxes[0].nButtons, 1);
  EXPECT_EQ(boxes.boxes[1].caption, "Mine");
  EXPECT_EQ(boxes.boxes[1].icon, QMessageBox::Warning);
  EXPECT_NE(boxes.boxes[1].owner, nullptr);
  EXPECT_EQ(boxes.boxes[2].text, "alone");
  // This caption depends on the current language, and "Error" is what English gives.
  EXPECT_EQ(boxes.boxes[2].caption, "Error");
  EXPECT_EQ(boxes.boxes[2].owner, nullptr);
  EXPECT_EQ(boxes.boxes[3].caption, "Other");
  EXPECT_EQ(boxes.boxes[3].owner, nullptr);
}

// The system's language: the toolkit's own texts (a text field's edit
// menu, the standard buttons) from its translations, and the caption of a
// box that no window owns. Needs the toolkit's translations installed.
struct LanguageCase {
  const char* name;
  QLocale locale;
  const char* caption;
  const char* undo;    // the edit menu's first entry, less its key
  const char* cancel;  // the standard Cancel button
};
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class Language : public ::testing::TestWithParam<LanguageCase> {
 protected:
  // Runs even after a failed or skipped case. Without it a Chinese case would leave its caption
  // behind for later tests that expect "Error".
  void TearDown() override { AfxUseLanguage(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_P(Language, SpeaksInTheToolkitsTextsAndTheOwnerlessCaption) {
  const LanguageCase& c = GetParam();
  // Comes before any widget is made, because the edit menu and the buttons take their texts when
  // they are created.
  AfxUseLanguage(c.locale);
  CTestDlg dlg;
  BoxCatcher boxes;
  RunModal(dlg, [] { AfxDesktopMessageBox("alone"); });
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, c.caption);

  QLineEdit field;
  // The caller owns the menu that this call returns. Declared after the field, it is also
  // destroyed before it.
  std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
  ASSERT_FALSE(menu->actions().isEmpty());
  const QString undo = menu->actions().first()->text();
  // The caption has been checked by now, so that part is tested even where the toolkit's
  // translations are absent. One file stands for the whole set.
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm"))
    GTEST_SKIP() << "the toolkit's translations are not installed (qt6-translations-l10n)";
  // The menu text carries the shortcut after a tab, as in "&Undo" followed by Ctrl+Z, and just the
  // part before the tab is compared.
  EXPECT_EQ(undo.section(QLatin1Char('\t'), 0, 0).toStdString(), c.undo);
  QDialogButtonBox buttons(QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().toStdString(), c.cancel);
}

// The caption and the toolkit's texts come from different places: German translates the menu and
// the button but keeps "Error", while the two Chinese cases have captions of their own.
INSTANTIATE_TEST_SUITE_P(
    Locales, Language,
    ::testing::Values(LanguageCase{"SimplifiedChinese", QLocale(QLocale::Chinese, QLocale::China), "错误", "撤消(&U)", "取消"},
                      LanguageCase{"TraditionalChinese", QLocale(QLocale::Chinese, QLocale::Taiwan), "錯誤", "復原(&U)",
                                   "取消"},
                      LanguageCase{"English", QLocale(QLocale::English, QLocale::UnitedStates), "Error", "&Undo", "Cancel"},
                      LanguageCase{"German", QLocale(QLocale::German, QLocale::Germany), "Error", "&Rückgängig",
                                   "Abbrechen"},
                      LanguageCase{"C", QLocale::c(), "Error", "&Undo", "Cancel"}),
    [](const ::testing::TestParamInfo<LanguageCase>& i) { return std::string(i.param.name); });

TEST(Application, NameIsTheProgramFileLessFolderAndExtension) {
  // The expected text is the name of the test program, so renaming the executable means changing
  // it here.
  EXPECT_STREQ(AfxGetAppName(), "tessaly_framework_test");
}

TEST(Resources, StringsLoadAndMissingOnesAreEmpty) {
  // Starts with text in it, so that loading is seen to replace it. The failed load further down
  // empties the string too, so a caller that ignores the result does not show the text from
  // before.
  CString s("left over");
  EXPECT_TRUE(s.LoadString(IDS_ABOUTBOX));
  EXPECT_EQ(s, "关于 Tessaly(&A)...");
  EXPECT_FALSE(s.LoadString(4321));
  EXPECT_TRUE(s.IsEmpty());
}

TEST(Resources, TheIconHasBothSizes) {
  HICON h = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
  ASSERT_NE(h, nullptr);
  // The same handle both times means that the icon is kept after the first load; one handle stands
  // for both sizes.
  EXPECT_EQ(AfxGetApp()->LoadIcon(IDR_MAINFRAME), h) << "loaded once";
  EXPECT_EQ(AfxIconFromHandle(h)->big.size(), QSize(32, 32));
  EXPECT_EQ(AfxIconFromHandle(h)->small.size(), QSize(16, 16));
  EXPECT_EQ(AfxGetApp()->LoadIcon(4321), nullptr);
}

TEST(DateTime, FormatsLocalTimeWithStrftimeRules) {
  // The structure counts years from 1900 and months from 0, so 4 is May. With tm_isdst at -1
  // mktime works out summer time itself, and since the time is both made and formatted as local
  // time, the result is the same in any time zone.
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 6;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  const COleDateTime t(std::mktime(&local));
  // The trailing space belongs to the format and has to survive.
  EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S "), "2024-05-06 07:08:09 ");
  EXPECT_EQ(t.Format(""), "");
}

}  // namespace
