// The options dialog as its user meets it: opened with the main window's
// Settings button, filled in with the keyboard and the mouse, closed with OK,
// Cancel, Esc or the close box; the values it hands back shape the next Ping,
// which goes to the scripted platform (no network, no resolver).
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "dialogs/COptionsDlg.h"
#include "res/resource.h"
#include "tests/support/dialogs/DialogFixture.h"
#include "tests/support/transcript/ExpectedTranscript.h"

using qtest::BoxCatcher;
using qtest::PressKey;
using qtest::RunModal;

// Outside the unnamed namespace, so that the tests' messages find it beside
// PingOptions.
static void PrintTo(const PingOptions& v, std::ostream* os) {
  *os << "{date " << v.m_bShowDateTime << ", ttl " << v.m_bShowTTL << ", stats " << v.m_bShowStats << ", bytes "
      << v.m_bShowBytes << ", loop " << v.m_bAllowLoop << ", timeout " << v.m_nTimeout << ", count " << v.m_nCount
      << "}";
}

namespace {

// DialogScript is given this title to go by, and the template test checks the window against it,
// so a changed caption has to be changed here too.
const char* const kCaption = "对话";
const std::string kAppName = "tessaly_options_dlg_test";
// Expected for text that does not read as a whole number: an empty field, "-5", "12x" or "1 2".
// The full-width quotation marks are part of the compared text.
const std::string kNotANumber = "“请填入一个正整数。”";

// Builds the message for a number that reads well but lies outside lo to hi. OutOfRange(0, 3000)
// gives “请填入一个在0和3000之间的整数。”, quotation marks included.
std::string OutOfRange(unsigned lo, unsigned hi) {
  return "“请填入一个在" + std::to_string(lo) + "和" + std::to_string(hi) + "之间的整数。”";
}

// The seven values that the main window keeps, under their own names.
using Values = PingOptions;
// Returns a copy, so a comparison sees the values as they stand at the call, whatever the dialog
// does later.
Values ValuesOf(CEchoDlg& d) { return d.Options(); }
// Date and statistics shown, TTL and bytes hidden, looping off, 1000 for the time-out and 4 for
// the count. Tests that click every check box expect the exact inverse of the first five.
constexpr Values kDefaults{1, 0, 1, 0, 0, 1000, 4};

// One control as the template should give it. The rows serve twice:
// TwelveControlsWithTheirIdsKindsTextsAndPlaces checks the dialog against them, and Item finds
// controls by their rectangles, so a wrong position here also breaks tests that only want to click
// the control.
struct ItemRow {
  int nID;
  const char* kind;  // "push", "default", "check", "group", "label", "edit"
  const char* text;  // null: an edit field, which shows its value
  int x, y, cx, cy;  // dialog units
};

// The twelve controls in template order, which is the tab order.
const ItemRow kRows[] = {
    {IDOK, "default", "确定", 119, 162, 50, 14},
    {IDCANCEL, "push", "取消", 175, 161, 50, 14},
    {IDC_SHOW_DATETIME, "check", "显示时间和日期", 23, 22, 68, 10},
    {IDC_SHOW_TTL, "check", "显示TTL", 23, 41, 43, 10},
    {IDC_SHOW_STATS, "check", "显示回应的平均、最大、最小时间", 142, 17, 78, 20},
    {IDC_ALLOW_LOOP, "check", "允许循环", 33, 111, 50, 12},
    {IDC_STATIC, "group", "循环设置", 15, 92, 214, 58},
    {IDC_STATIC, "label", "循环次数:", 31, 128, 37, 8},
    {IDC_TIMEOUT, "edit", nullptr, 82, 63, 49, 12},
    {IDC_SHOW_BYTES, "check", "显示Bytes", 142, 43, 64, 9},
    {IDC_STATIC, "label", "超时(Timeout):", 25, 65, 56, 8},
    {IDC_COUNT, "edit", nullptr, 114, 125, 50, 12},
};

// Dialog units to pixels at the dialog font's 6 x 12 base units, rounded
// half up as the conversion rounds.
int Px(int units, int base) { return (units * base + 2) / 4; }
// Horizontal units are quarters of the base width, vertical ones eighths of the base height. The
// OK button at 119, 162 sized 50 x 14 becomes 179, 243 sized 75 x 21: 119 * 6 / 4 is 178.5 and
// goes up to 179. Adding half the divisor before the integer division does the rounding.
QRect PixelRect(const ItemRow& r) {
  return QRect(Px(r.x, 6), (r.y * 12 + 4) / 8, Px(r.cx, 6), (r.cy * 12 + 4) / 8);
}

// Where a control stands in its window, whichever widget holds it.
QRect InWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// A control of an open dialog, found where the template puts it, as the
// user sees it (those a frame holds are the frame's).
QWidget* Item(QWidget* dlg, int nID) {
  // IDC_STATIC stands in three rows, so for that id the result is the first row with a widget in
  // place; the other ids are unique.
  for (const ItemRow& row : kRows) {
    if (row.nID != nID) continue;
    // The search goes through all descendants because a group box may be the parent of some
    // controls. Comparing the parent's window with dlg leaves out widgets inside another window
    // that dlg owns, and isWindow leaves out such a window itself.
    for (QWidget* w : dlg->findChildren<QWidget*>())
      if (w->parentWidget() != nullptr && w->parentWidget()->window() == dlg && InWindow(w) == PixelRect(row) &&
          !w->isWindow())
        return w;
  }
  // A fatal ASSERT needs a function that returns void, so the failure is recorded here and the
  // caller gets null.
  ADD_FAILURE() << "no control " << nID;
  return nullptr;
}

template <class T>
T* ItemAs(QWidget* dlg, int nID) {
  // The cast gives null when the control is missing or is of another widget class than T.
  return qobject_cast<T*>(Item(dlg, nID));
}

// The keyboard has gone back to field, after a box (which hands it back a
// moment after it closes).
bool FocusComesTo(QWidget* field) {
  // Events keep being processed while this waits, so a focus change still in the queue can arrive.
  // The result is false once two seconds pass without it.
  return QTest::qWaitFor([field] { return QApplication::focusWidget() == field; }, 2000);
}

// Replaces a field's text as the user does: click into it, select all, type.
void Retype(QLineEdit* field, const QString& text) {
  // An ASSERT in a helper leaves only the helper; the calling test goes on, with the failure
  // recorded.
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->isEnabled());
  qtest::Click(field);
  // The key presses below name no widget, so the field must have the focus before they are sent.
  ASSERT_TRUE(FocusComesTo(field));
  PressKey(Qt::Key_A, Qt::ControlModifier);
  // Typing replaces the selection, but typing nothing would leave the old text standing, so an
  // empty text needs the Delete key.
  if (text.isEmpty())
    PressKey(Qt::Key_Delete);
  else
    qtest::TypeText(text);
}

// Pastes text over a field's whole text.
void PasteOver(QLineEdit* field, const QString& text) {
  // Unlike Retype, which sends the text key by key, this delivers it in one insertion. That lets a
  // validator judge the text as a whole, and it can bring in tabs, which as keys would move the
  // focus.
  qtest::Click(field);
  ASSERT_TRUE(FocusComesTo(field));
  PressKey(Qt::Key_A, Qt::ControlModifier);
  // This overwrites the clipboard of the platform the test runs on, and the earlier content is not
  // put back.
  QGuiApplication::clipboard()->setText(text);
  PressKey(Qt::Key_V, Qt::ControlModifier);
}

// The id must be that of a check box, since the cast result is used without a test for null.
bool Ticked(QWidget* dlg, int nID) { return ItemAs<QCheckBox>(dlg, nID)->isChecked(); }

// The main window open, with the options one click on Settings away.
class OptionsDlgTest : public dlgtest::MainWindowTest {
 protected:

  // Clicks Settings and runs script in the options dialog once it has the
  // keyboard; what the script leaves open goes with the close box.
  void InOptions(const std::function<void(QWidget*)>& script) {
    // The script is set up before the click on Settings, so that it is already waiting when the
    // dialog appears.
    qtest::DialogScript options(kCaption, [&](QWidget* w) {
      // The script may close the dialog and so end the widget's life. The QPointer turns null in
      // that case, and the closing step below then leaves the widget alone.
      QPointer<QWidget> alive(w);
      EXPECT_TRUE(QTest::qWaitForWindowActive(w, 2000));
      script(w);
      if (alive && alive->isVisible()) alive->close();
    });
    qtest::Click(qtest::Control(main, IDC_SETTINGS));
    // Without this check a dialog that never opened would pass unnoticed, because none of the
    // script's expectations would have run.
    EXPECT_TRUE(options.opened) << "Settings opens the options";
  }

  // A Ping of localhost from the main window; gives what it added.
  std::string PingLocalhost() {
    auto* host = qtest::ControlAs<QComboBox>(main, IDC_HOST);
    host->setFocus();
    // A host left in the box by an earlier run is kept; typing again would add to it.
    if (host->currentText().isEmpty()) qtest::TypeText("localhost");
    const std::string before = Transcript();
    qtest::Click(qtest::Control(main, IDC_PING));
    // Read directly after the click, so this counts on the run being over when Click returns.
    const std::string after = Transcript();
    // A run may only append: the text that stood before must still be there unchanged.
    EXPECT_EQ(after.substr(0, before.size()), before);
    // The size test also keeps substr from throwing should the transcript have become shorter than
    // it was.
    return after.size() > before.size() ? after.substr(before.size()) : std::string();
  }

  // The fixture's main window, by the name these tests give it.
  CEchoDlg& main = dlg;
};

// --- Opening -----------------------------------------------------------------------

TEST_F(OptionsDlgTest, OpensOnTheDefaultsWithTheCountLockedAndTheFocusOnOK) {
  InMain([&] {
    // The script closes nothing itself, so InOptions ends this dialog with the close box, which
    // the last expectation of the test relies on.
    InOptions([&](QWidget* w) {
      EXPECT_TRUE(Ticked(w, IDC_SHOW_DATETIME));
      EXPECT_FALSE(Ticked(w, IDC_SHOW_TTL));
      EXPECT_TRUE(Ticked(w, IDC_SHOW_STATS));
      EXPECT_FALSE(Ticked(w, IDC_SHOW_BYTES));
      EXPECT_FALSE(Ticked(w, IDC_ALLOW_LOOP));
      EXPECT_EQ(ItemAs<QLineEdit>(w, IDC_TIMEOUT)->text(), "1000");
      EXPECT_EQ(ItemAs<QLineEdit>(w, IDC_COUNT)->text(), "4");
      EXPECT_FALSE(Item(w, IDC_COUNT)->isEnabled());
      EXPECT_TRUE(FocusComesTo(Item(w, IDOK)));
      // Either is enough to keep input away: the main window is disabled, or it is not the active
      // window.
      EXPECT_FALSE(qtest::Window(main)->isEnabled() && qtest::Window(main)->isActiveWindow())
          << "the main window takes no input while the options are open";
    });
  });
  EXPECT_EQ(ValuesOf(main), kDefaults) << "the close box hands nothing back";
}

// One starting position of the main window. arrange gets that window and the screen's work area
// and runs before the options are opened.
struct PlaceCase {
  const char* name;
  std::function<void(QWidget* mainWindow, const QRect& area)> arrange;
  bool bOnTheMainWindow;  // else centred in the work area
};
// GoogleTest finds this by argument type and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class OptionsPlacement : public OptionsDlgTest, public ::testing::WithParamInterface<PlaceCase> {};

// Arranges the main window, opens the options, notes their frame and leaves with Esc. The position
// is judged only after the dialog has gone, from the noted rectangle.
TEST_P(OptionsPlacement, OpensCentredOnTheMainWindowInsideTheWorkArea) {
  const PlaceCase& c = GetParam();
  InMain([&] {
    QWidget* mw = qtest::Window(main);
    const QRect area = mw->screen()->availableGeometry();
    c.arrange(mw, area);
    qtest::Settle();
    QRect seen;
    qtest::DialogScript options(kCaption, [&](QWidget* w) {
      // The frame rectangle, title bar and borders included, is what has to fit the work area, not
      // just the client area.
      seen = w->frameGeometry();
      PressKey(Qt::Key_Escape);
    });
    // A minimised window cannot be clicked: the command comes as Settings'.
    main.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTINGS, BN_CLICKED), 0);
    ASSERT_TRUE(options.opened);
    EXPECT_TRUE(area.contains(seen)) << "inside the work area";
    // A minimised main window gives no useful centre, so that case expects the middle of the work
    // area.
    const QPoint centre = c.bOnTheMainWindow ? mw->frameGeometry().center() : area.center();
    // Centred, unless that would reach past the work area's edge.
    const QRect wanted(centre - QPoint(seen.width() / 2, seen.height() / 2), seen.size());
    // The plain centred rectangle decides which rule applies: if it fits, the dialog must be
    // there; if not, the dialog must have been moved to an edge.
    if (area.contains(wanted)) {
      // The pixel of tolerance covers integer halving. A frame 366 wide starts 183 left of the
      // centre, and QRect puts its own centre 182 further right, so it comes out one short; at 365
      // the two agree.
      EXPECT_LE(std::abs(seen.center().x() - centre.x()), 1);
      EXPECT_LE(std::abs(seen.center().y() - centre.y()), 1);
    } else {
      // QRect counts right and bottom as the last pixel inside, so equal values mean that the
      // dialog touches the edge without crossing it.
      EXPECT_TRUE(seen.right() == area.right() || seen.bottom() == area.bottom()) << "pushed back to the edge";
    }
    // Undoes the minimised case before the main window's script ends; for the other cases it
    // changes nothing that is checked.
    mw->showNormal();
  });
}

INSTANTIATE_TEST_SUITE_P(
    Places, OptionsPlacement,
    ::testing::Values(PlaceCase{"WhereTheMainWindowOpens", [](QWidget*, const QRect&) {}, true},
                      PlaceCase{"MainWindowNearTheBottomRight",
                                [](QWidget* mw, const QRect& area) {
                                  // Leaves about a third of the window on the screen, which puts
                                  // its centre outside. With a frame 600 wide the left edge is 200
                                  // before the work area's right edge and the centre 100 beyond
                                  // it, so a centred dialog cannot fit.
                                  mw->move(area.right() - mw->frameGeometry().width() / 3,
                                           area.bottom() - mw->frameGeometry().height() / 3);
                                },
                                true},
                      PlaceCase{"MainWindowMinimised", [](QWidget* mw, const QRect&) { mw->showMinimized(); }, false}),
    [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

// --- The template --------------------------------------------------------------------


// The dialog alone, handed the values that the main window starts with.
class OptionsTemplate : public ::testing::Test {
 protected:
  // Options() gives access to the dialog's own values, so they can be set before RunModal opens
  // it, with no main window involved.
  void SetUp() override {
    dlg.Options() = kDefaults;
  }
  COptionsDlg dlg;
};

TEST_F(OptionsTemplate, CaptionFrameAndSizeAreTheTemplates) {
  RunModal(dlg, [&] {
    QWidget* w = qtest::Window(dlg);
    EXPECT_EQ(w->windowTitle(), kCaption);
    // Px and PixelRect assume these base units. If this fails because of another font, the
    // failures over positions in the other tests follow from it.
    EXPECT_EQ(AfxBaseUnits(w->font()), QSize(6, 12));
    EXPECT_EQ(w->size(), QSize(365, 285));
    // Equal minimum and maximum sizes are how a Qt window is kept from being resized.
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a modal frame does not size";
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  });
}

TEST_F(OptionsTemplate, MinimisedByTheWindowManagerItComesBack) {
  const INT_PTR result = RunModal(dlg, [&] {
    QWidget* w = qtest::Window(dlg);
    // Sets the state directly, as a window manager could, since the dialog offers no minimise
    // button to click.
    w->setWindowState(w->windowState() | Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([w] { return !w->isMinimized() && w->isVisible(); }, 5000))
        << "a dialog without a minimise box stayed minimised";
  });
  // The script never closes the dialog, so RunModal must report it as left open; another result
  // would mean that minimising had ended it.
  EXPECT_EQ(result, qtest::kLeftOpen);
}

TEST_F(OptionsTemplate, TwelveControlsWithTheirIdsKindsTextsAndPlaces) {
  RunModal(dlg, [&] {
    const auto& controls = dlg.Impl().controls;
    // Fatal, because the loop below indexes kRows with the positions of the controls.
    ASSERT_EQ(controls.size(), std::size(kRows));
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const ItemRow& row = kRows[i];
      // Controls are matched with rows by index here, not through Item, so this test also pins
      // down their order.
      QWidget* w = controls[i].widget;
      SCOPED_TRACE("control #" + std::to_string(i + 1));
      EXPECT_EQ(controls[i].pTemplate->nID, row.nID);
      EXPECT_EQ(InWindow(w), PixelRect(row));
      EXPECT_TRUE(w->isVisible());
      // As a std::string the comparisons below look at the characters; comparing two const char
      // pointers would compare addresses.
      const std::string kind = row.kind;
      if (kind == "default" || kind == "push") {
        auto* b = qobject_cast<QPushButton*>(w);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->isDefault(), kind == "default");
        EXPECT_EQ(b->focusPolicy(), Qt::StrongFocus);
      } else if (kind == "check") {
        auto* b = qobject_cast<QCheckBox*>(w);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->focusPolicy(), Qt::StrongFocus);
      } else if (kind == "group") {
        ASSERT_NE(qobject_cast<QGroupBox*>(w), nullptr);
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
      } else if (kind == "label") {
        auto* l = qobject_cast<QLabel*>(w);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), row.text);
        EXPECT_TRUE(l->alignment() & Qt::AlignLeft);
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
      } else {
        auto* e = qobject_cast<QLineEdit*>(w);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->hasFrame());
        EXPECT_EQ(e->focusPolicy(), Qt::StrongFocus);
        // The count has no validator, so a bad count can be typed and is turned down only when the
        // dialog's values are read.
        EXPECT_EQ(e->validator() != nullptr, row.nID == IDC_TIMEOUT) << "only the time-out takes digits only";
      }
      if (row.text != nullptr) {
        CString text;
        dlg.GetDlgItem(row.nID)->GetWindowText(text);
        // GetDlgItem looks up by id, and three controls share IDC_STATIC, so for those the text it
        // finds may belong to another row. Their text is checked through the widget below.
        if (row.nID != IDC_STATIC) {
          EXPECT_EQ(text, row.text);
        }
        // What shows: a label without the '&' marks, a check box's label
        // however its lines break.
        QString shown;
        if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w)) shown = g->title();
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) shown = b->text().remove(QLatin1Char('\n'));
        EXPECT_EQ(shown.toStdString(), row.text);
      }
    }
  });
}

TEST_F(OptionsTemplate, TabGoesInTemplateOrderPastTheLockedCount) {
  RunModal(dlg, [&] {
    QWidget* w = qtest::Window(dlg);
    // Starts on OK and presses Tab once for each id, expecting the focus on that control. Ending
    // the list with IDOK shows that the order wraps around.
    const auto cycle = [&](const std::vector<int>& ids) {
      Item(w, IDOK)->setFocus();
      for (int nID : ids) {
        PressKey(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Item(w, nID)) << "expected control " << nID;
      }
    };
    // The count is disabled at first, so Tab goes from the bytes box straight back to OK.
    cycle({IDCANCEL, IDC_SHOW_DATETIME, IDC_SHOW_TTL, IDC_SHOW_STATS, IDC_ALLOW_LOOP, IDC_TIMEOUT, IDC_SHOW_BYTES,
           IDOK});
    // Ticking the box enables the count, which then takes its place between the bytes box and OK.
    // The click moves the focus too, which is why cycle sets it back to OK first.
    qtest::Click(Item(w, IDC_ALLOW_LOOP));
    cycle({IDCANCEL, IDC_SHOW_DATETIME, IDC_SHOW_TTL, IDC_SHOW_STATS, IDC_ALLOW_LOOP, IDC_TIMEOUT, IDC_SHOW_BYTES,
           IDC_COUNT, IDOK});
  });
}

TEST_F(OptionsTemplate, EveryLabelFitsItsBoxAndTheStatisticsOneTakesTwoLines) {
  RunModal(dlg, [&] {
    QWidget* w = qtest::Window(dlg);
    const QFontMetrics fm(w->font());
    for (const auto& c : dlg.Impl().controls) {
      QWidget* widget = c.widget;
      const int nID = c.pTemplate->nID;
      const QString text = QString::fromUtf8(c.pTemplate->pszText);
      SCOPED_TRACE(text.toStdString());
      if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.rect = box->rect();
        // The style decides how much of the box is left for the label beside the tick mark, so the
        // text is measured against that area and not the full widget.
        const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
        EXPECT_TRUE(box->rect().contains(room));
        const QStringList lines = box->text().split(QLatin1Char('\n'));
        // Joining the lines with nothing between them must give back the template's text, which
        // shows that no character was lost or added.
        EXPECT_EQ(lines.join(QString()), text) << "wrapping only breaks the label";
        EXPECT_EQ(lines.size(), nID == IDC_SHOW_STATS ? 2 : 1);
        for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), room.width()) << line.toStdString();
        // Two lines need one line spacing plus one font height, and the statistics box is 20 units
        // or 30 pixels high; for a single line the first term is zero.
        EXPECT_LE(fm.lineSpacing() * (lines.size() - 1) + fm.height(), room.height());
      } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        EXPECT_LE(fm.horizontalAdvance(label->text()), label->width());
        EXPECT_LE(fm.height(), label->height());
      } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // Keeps more than 8 pixels of the button's width free of text.
        EXPECT_LT(fm.horizontalAdvance(button->text()), button->width() - 8);
      } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        // One font height is added to the title's width as room around it.
        EXPECT_LT(fm.horizontalAdvance(group->title()) + fm.height(), group->width());
      }
    }
  });
}

TEST_F(OptionsTemplate, TheLoopFrameHasItsTitleOnItsTopLineAndHoldsTheLoopControls) {
  RunModal(dlg, [&] {
    QWidget* w = qtest::Window(dlg);
    QGroupBox* group = nullptr;
    for (const auto& c : dlg.Impl().controls)
      if (auto* g = qobject_cast<QGroupBox*>(c.widget.data())) group = g;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "循环设置");
    const QFontMetrics fm(group->font());
    // The frame's top line runs through the middle of the title, half a font height below the top
    // of the group box.
    const int line = group->y() + fm.height() / 2;
    for (int nID : {IDC_ALLOW_LOOP, IDC_COUNT}) {
      EXPECT_TRUE(group->geometry().contains(InWindow(Item(w, nID)))) << "control " << nID;
      EXPECT_GT(InWindow(Item(w, nID)).y(), line) << "below the frame's top line";
    }
    for (int nID : {IDC_TIMEOUT, IDC_SHOW_TTL})
      EXPECT_FALSE(group->geometry().intersects(InWindow(Item(w, nID)))) << "control " << nID;

    // The frame as drawn: on a background of a colour of its own, the left
    // line starts level with the title's middle, and the top line runs on
    // to the right of the title.
    const QColor background(255, 0, 255);
    QImage picture(group->size(), QImage::Format_ARGB32);
    // A colour unlikely in a style marks the pixels that nothing has painted.
    picture.fill(background);
    // Empty render flags leave out both the widget's background and its children, which are drawn
    // by default. With the background painted, the scans below could not tell the frame from its
    // surroundings.
    group->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    int firstDrawn = -1;
    // Goes down the leftmost column to the first painted pixel, the start of the left line; -1
    // remains if there is none.
    for (int y = 0; y < picture.height() && firstDrawn < 0; ++y)
      if (picture.pixelColor(0, y) != background) firstDrawn = y;
    EXPECT_EQ(firstDrawn, fm.height() / 2);
    EXPECT_NE(picture.pixelColor(group->width() - 8, fm.height() / 2), background);
    EXPECT_EQ(picture.pixelColor(group->width() - 8, fm.height() / 2 - 2), background) << "nothing above the line";
    bool titleDrawn = false;
    // Looks for a dark pixel in the strip where the title stands. The fill colour has a lightness
    // of about 127, so untouched pixels do not count as text at the limit of 100.
    for (int y = 0; y < fm.height(); ++y)
      for (int x = fm.height() / 2; x < fm.height() + fm.horizontalAdvance(group->title()); ++x)
        titleDrawn = titleDrawn || picture.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(titleDrawn) << "the title is written across the line";
  });
}

// --- Typing ------------------------------------------------------------------------------

TEST_F(OptionsTemplate, TimeOutTakesDigitsOnlyTypedOrPastedAndCountTakesAnyText) {
  RunModal(dlg, [&] {
    QWidget* w = qtest::Window(dlg);
    auto* timeout = ItemAs<QLineEdit>(w, IDC_TIMEOUT);
    // Each key is judged by itself: 1, 2 and 3 go in, while the letter, the minus sign and the
    // blank are dropped.
    Retype(timeout, "1a2-3 ");
    EXPECT_EQ(timeout->text(), "123");
    // The paste is one insertion over the selected text, so refusing it leaves 123 in place
    // instead of 45.
    PasteOver(timeout, "4x5");
    EXPECT_EQ(timeout->text(), "123") << "a paste with a non-digit is refused whole";
    PasteOver(timeout, "45");
    EXPECT_EQ(timeout->text(), "45");
    qtest::Click(Item(w, IDC_ALLOW_LOOP));
    auto* count = ItemAs<QLineEdit>(w, IDC_COUNT);
    Retype(count, "-1a b+");
    EXPECT_EQ(count->text(), "-1a b+");
  });
}

// --- Bounds ------------------------------------------------------------------------------

struct BoundsCase {
  // One text for one field. accepted holds the number that the main window must have after OK;
  // when it is empty the text must be refused with message.
  const char* name;
  int nField;
  QString text;
  bool bPaste;  // tabs cannot be typed: Tab moves on
  std::optional<UINT> accepted;
  std::string message;  // when refused
};
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class OptionsBounds : public OptionsDlgTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(OptionsBounds, OKAcceptsTheValueOrShowsTheMessageOnceAndStaysOnTheField) {
  const BoundsCase& c = GetParam();
  BoxCatcher boxes;
  // Kept to compare with the message box's owner after the dialog has closed; it is only compared
  // there, not used to reach the widget.
  QWidget* options = nullptr;
  InMain([&] {
    InOptions([&](QWidget* w) {
      options = w;
      // The count field is locked until looping is allowed, and Retype insists on an enabled
      // field.
      if (c.nField == IDC_COUNT) qtest::Click(Item(w, IDC_ALLOW_LOOP));
      auto* field = ItemAs<QLineEdit>(w, c.nField);
      if (c.bPaste)
        PasteOver(field, c.text);
      else
        Retype(field, c.text);
      // Makes sure that the field really holds the text of the case; a validator that dropped
      // characters would turn it into a different case.
      ASSERT_EQ(field->text(), c.text);
      PressKey(Qt::Key_Return);
      // The return leaves only the script. What the main window received is checked further down,
      // after the dialog has handed its values back.
      if (c.accepted) {
        EXPECT_FALSE(w->isVisible()) << "OK closes the dialog";
        return;
      }
      EXPECT_TRUE(w->isVisible()) << "a refused value keeps the dialog open";
      EXPECT_TRUE(FocusComesTo(field));
      EXPECT_EQ(field->selectedText(), field->text()) << "the whole text is selected";
    });
  });
  if (c.accepted) {
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(c.nField == IDC_TIMEOUT ? main.m_nTimeout : main.m_nCount, *c.accepted);
    return;
  }
  // The refused dialog is closed by InOptions with the close box, so a count of one also shows
  // that closing brings up no second message.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const qtest::BoxSeen& box = boxes.boxes[0];
  EXPECT_EQ(box.text, c.message);
  EXPECT_EQ(box.caption, kAppName);
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  EXPECT_EQ(box.nButtons, 1);
  EXPECT_EQ(box.owner, options);
  // The refusal and the closing together must leave the main window's values untouched, the field
  // that was edited included.
  EXPECT_EQ(ValuesOf(main), kDefaults);
}

// Both ends belong to the range: 0 and 3000 are accepted and 3001 is refused. For the count, 1 and
// 5000 pass while 0 and 5001 do not.
const std::string kTimeoutRange = OutOfRange(0, 3000);
const std::string kCountRange = OutOfRange(1, 5000);
// 23 digits, more than 64 bits can hold. It must be answered as out of range, neither cut down to
// a number that happens to fit nor called not a number.
const QString kHuge = QStringLiteral("99999999999999999999999");

// The names become part of the test names, so they may hold only letters, digits and underscores
// and must differ from each other. In the count a plus sign and surrounding blanks or tabs are
// accepted, but "-5" is answered as not a number, not as out of range.
INSTANTIATE_TEST_SUITE_P(
    Fields, OptionsBounds,
    ::testing::Values(BoundsCase{"TimeoutZero", IDC_TIMEOUT, "0", false, 0u, ""},
                      BoundsCase{"TimeoutHighest", IDC_TIMEOUT, "3000", false, 3000u, ""},
                      BoundsCase{"TimeoutLeadingZeros", IDC_TIMEOUT, "0042", false, 42u, ""},
                      BoundsCase{"TimeoutOneOver", IDC_TIMEOUT, "3001", false, std::nullopt, kTimeoutRange},
                      BoundsCase{"TimeoutBeyond32Bits", IDC_TIMEOUT, kHuge, false, std::nullopt, kTimeoutRange},
                      BoundsCase{"TimeoutEmpty", IDC_TIMEOUT, "", false, std::nullopt, kNotANumber},
                      BoundsCase{"CountOne", IDC_COUNT, "1", false, 1u, ""},
                      BoundsCase{"CountHighest", IDC_COUNT, "5000", false, 5000u, ""},
                      BoundsCase{"CountPlusSign", IDC_COUNT, "+7", false, 7u, ""},
                      BoundsCase{"CountBlanksAround", IDC_COUNT, "  12  ", false, 12u, ""},
                      BoundsCase{"CountTabsAround", IDC_COUNT, "\t12\t", true, 12u, ""},
                      BoundsCase{"CountZero", IDC_COUNT, "0", false, std::nullopt, kCountRange},
                      BoundsCase{"CountOneOver", IDC_COUNT, "5001", false, std::nullopt, kCountRange},
                      BoundsCase{"CountBeyond32Bits", IDC_COUNT, kHuge, false, std::nullopt, kCountRange},
                      BoundsCase{"CountMinusSign", IDC_COUNT, "-5", false, std::nullopt, kNotANumber},
                      BoundsCase{"CountTextAfterDigits", IDC_COUNT, "12x", false, std::nullopt, kNotANumber},
                      BoundsCase{"CountBlankInside", IDC_COUNT, "1 2", false, std::nullopt, kNotANumber},
                      BoundsCase{"CountEmpty", IDC_COUNT, "", false, std::nullopt, kNotANumber}),
    [](const ::testing::TestParamInfo<BoundsCase>& i) { return std::string(i.param.name); });

TEST_F(OptionsDlgTest, OnlyTheFirstRefusedFieldInExchangeOrderIsReported) {
  BoxCatcher boxes;
  InMain([&] {
    InOptions([&](QWidget* w) {
      auto* timeout = ItemAs<QLineEdit>(w, IDC_TIMEOUT);
      auto* count = ItemAs<QLineEdit>(w, IDC_COUNT);
      qtest::Click(Item(w, IDC_ALLOW_LOOP));
      // The count is spoilt first and the time-out second, and the time-out is still the one
      // reported, so neither the order of typing nor the field last used decides.
      Retype(count, "0");
      Retype(timeout, "3001");
      qtest::Click(Item(w, IDOK));
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].text, kTimeoutRange);
      EXPECT_TRUE(FocusComesTo(timeout));
      // With the time-out corrected, the next OK gets as far as the count, which has been wrong
      // all along.
      Retype(timeout, "5");
      PressKey(Qt::Key_Return);
      ASSERT_EQ(boxes.boxes.size(), 2u);
      EXPECT_EQ(boxes.boxes[1].text, kCountRange);
      EXPECT_TRUE(FocusComesTo(count));
      Retype(count, "3");
      PressKey(Qt::Key_Return);
      EXPECT_FALSE(w->isVisible());
    });
  });
  // The final OK, with 5 and 3 in the fields, adds no message to the two before.
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(main.m_nTimeout, 5u);
  EXPECT_EQ(main.m_nCount, 3u);
}

// --- Allow loop ---------------------------------------------------------------------------

TEST_F(OptionsDlgTest, ACountTypedWhileUnlockedStaysAfterUntickingAndTheNextPingSendsThatMany) {
  InMain([&] {
    InOptions([&](QWidget* w) {
      auto* count = ItemAs<QLineEdit>(w, IDC_COUNT);
      qtest::Click(Item(w, IDC_ALLOW_LOOP));
      EXPECT_TRUE(count->isEnabled());
      Retype(count, "10");
      qtest::Click(Item(w, IDC_ALLOW_LOOP));
      EXPECT_FALSE(count->isEnabled());
      EXPECT_EQ(count->text(), "10");
      qtest::Click(Item(w, IDOK));
      EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(main.m_nCount, 10u);
    // The tick governs only whether the field can be edited. With looping off, the count of 10 is
    // still stored and the Ping below still sends ten times.
    EXPECT_EQ(main.m_bAllowLoop, 0);
    PingLocalhost();
  });
  EXPECT_EQ(fake.sent.size(), 10u);
}

TEST_F(OptionsDlgTest, AllowLoopTickedOnOKOpensUntickedAgainWithTheCountLocked) {
  InMain([&] {
    InOptions([&](QWidget* w) {
      qtest::Click(Item(w, IDC_ALLOW_LOOP));
      PressKey(Qt::Key_Return);
      EXPECT_FALSE(w->isVisible());
    });
    // The main window keeps the tick, yet the dialog opened next starts unticked, so the stored
    // flag and the box shown differ here on purpose of the test.
    EXPECT_EQ(main.m_bAllowLoop, 1);
    InOptions([&](QWidget* w) {
      EXPECT_FALSE(Ticked(w, IDC_ALLOW_LOOP));
      EXPECT_FALSE(Item(w, IDC_COUNT)->isEnabled());
      EXPECT_EQ(ItemAs<QLineEdit>(w, IDC_COUNT)->text(), "4");
    });
  });
}

TEST_F(OptionsDlgTest, AnInvalidCountIsReportedOnEachClickAndOnOKUntilCorrected) {
  BoxCatcher boxes;
  InMain([&] {
    InOptions([&](QWidget* w) {
      auto* count = ItemAs<QLineEdit>(w, IDC_COUNT);
      qtest::Click(Item(w, IDC_ALLOW_LOOP));
      Retype(count, "abc");
      // Typing alone judges nothing; the first message comes with the next click on the box.
      EXPECT_TRUE(boxes.boxes.empty());

      // Of the three clicks on this box, the first met the valid 4 and passed silently. This one
      // and the third meet "abc" and each bring a message, with the one from OK between them.
      qtest::Click(Item(w, IDC_ALLOW_LOOP));
      EXPECT_EQ(boxes.boxes.size(), 1u) << "unticking saves, and judges the count";
      EXPECT_FALSE(Ticked(w, IDC_ALLOW_LOOP));
      EXPECT_FALSE(count->isEnabled()) << "the field follows the box all the same";

      qtest::Click(Item(w, IDOK));
      EXPECT_EQ(boxes.boxes.size(), 2u);
      EXPECT_TRUE(w->isVisible());

      qtest::Click(Item(w, IDC_ALLOW_LOOP));
      EXPECT_EQ(boxes.boxes.size(), 3u);
      // The third click ticks the box again, so the field opens for the correction although its
      // text was refused once more.
      EXPECT_TRUE(count->isEnabled());
      Retype(count, "6");
      qtest::Click(Item(w, IDOK));
      EXPECT_FALSE(w->isVisible());
    });
  });
  ASSERT_EQ(boxes.boxes.size(), 3u);
  for (const qtest::BoxSeen& box : boxes.boxes) EXPECT_EQ(box.text, kNotANumber);
  EXPECT_EQ(main.m_nCount, 6u);
  EXPECT_EQ(main.m_bAllowLoop, 1);
}

// --- Leaving without OK --------------------------------------------------------------------

struct LeaveCase {
  // One way out of the dialog without OK; leave gets the dialog's window and must have closed it
  // by the time it returns.
  const char* name;
  std::function<void(QWidget*)> leave;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class OptionsLeave : public OptionsDlgTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(OptionsLeave, LeavesAllSevenValuesAsTheyWere) {
  BoxCatcher boxes;
  InMain([&] {
    InOptions([&](QWidget* w) {
      // Each click inverts a default. Allow loop has to be among them before the count is retyped,
      // as that field is locked until then.
      for (int nID : {IDC_SHOW_DATETIME, IDC_SHOW_TTL, IDC_SHOW_STATS, IDC_SHOW_BYTES, IDC_ALLOW_LOOP})
        qtest::Click(Item(w, nID));
      Retype(ItemAs<QLineEdit>(w, IDC_COUNT), "9");
      // Left refused: leaving does not judge it.
      Retype(ItemAs<QLineEdit>(w, IDC_TIMEOUT), "");
      GetParam().leave(w);
      EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(ValuesOf(main), kDefaults);
    // Nor does a later opening show any of it.
    InOptions([&](QWidget* w) {
      EXPECT_TRUE(Ticked(w, IDC_SHOW_DATETIME));
      EXPECT_FALSE(Ticked(w, IDC_SHOW_TTL));
      EXPECT_EQ(ItemAs<QLineEdit>(w, IDC_TIMEOUT)->text(), "1000");
      EXPECT_EQ(ItemAs<QLineEdit>(w, IDC_COUNT)->text(), "4");
    });
  });
  // An empty time-out would be refused on OK, so no message here shows that leaving skips the
  // check.
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(ValuesOf(main), kDefaults);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OptionsLeave,
    ::testing::Values(LeaveCase{"CancelButton", [](QWidget* w) { qtest::Click(Item(w, IDCANCEL)); }},
                      LeaveCase{"Escape", [](QWidget*) { PressKey(Qt::Key_Escape); }},
                      LeaveCase{"CloseBox", [](QWidget* w) { w->close(); }}),
    [](const ::testing::TestParamInfo<LeaveCase>& i) { return std::string(i.param.name); });

// --- The next run ----------------------------------------------------------------------------

TEST_F(OptionsDlgTest, ChangedOptionsShowInTheNextRunsLines) {
  fake::ReplySpec ttl;
  ttl.byTTL = 57;
  // One reply for each of the two Pings that the count of 2 asks for.
  for (int i = 0; i < 2; ++i) fake.recvSteps.push_back(fake::RecvStep::Reply(0, ttl));
  std::string added;
  InMain([&] {
    InOptions([&](QWidget* w) {
      // Inverts all five defaults: date, TTL, statistics, bytes and loop go from 1, 0, 1, 0, 0 to
      // 0, 1, 0, 1, 1.
      for (int nID : {IDC_SHOW_DATETIME, IDC_SHOW_TTL, IDC_SHOW_STATS, IDC_SHOW_BYTES, IDC_ALLOW_LOOP})
        qtest::Click(Item(w, nID));
      Retype(ItemAs<QLineEdit>(w, IDC_TIMEOUT), "250");
      Retype(ItemAs<QLineEdit>(w, IDC_COUNT), "2");
      PressKey(Qt::Key_Return);
      EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(ValuesOf(main), (Values{0, 1, 0, 1, 1, 250, 2}));
    added = PingLocalhost();
  });
  // The bytes and TTL parts are expected because both options were switched on above; 57 is the
  // value put into the scripted reply.
  const std::string reply = "Reply from 127.0.0.1: bytes=32 time=0ms TTL=57\n";
  EXPECT_EQ(added, expected::Header("localhost", "127.0.0.1") + reply + reply + expected::Separator())
      << "no date stamp before the run, no statistics after it";
  const auto timeouts = fake.OptionCalls(SOL_SOCKET, SO_RCVTIMEO);
  ASSERT_FALSE(timeouts.empty());
  // The last time-out set on the socket counts, and it must be the 250 typed in the dialog, not
  // the default 1000.
  EXPECT_EQ(timeouts.back().AsInt(), 250);
}

}  // namespace
