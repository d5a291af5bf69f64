// The About box and the main window's system menu, as a user meets them: the
// entry at the end of the menu, the ways to reach the box and to leave it,
// what it shows, where it opens, and the system commands that are not its.
// Everything runs over the scripted platform: nothing goes to the network.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/CAboutDlg.h"
#include "res/Version.h"
#include "res/VersionInfo.h"
#include "res/resource.h"
#include "tests/support/dialogs/DialogFixture.h"

using qtest::Control;
using qtest::ControlAs;
using qtest::PressKey;
using qtest::RunModal;

namespace {

const std::string kCaption = "关于 Tessaly";
const std::string kEntry = "关于 Tessaly(&A)...";

// A menu item as the user sees it: "-" for a separator, "!" before the text
// of a disabled item.
std::string EntryText(const QAction* a) {
  if (a->isSeparator()) return "-";
  std::string text = a->isEnabled() ? std::string() : std::string(1, '!');
  text.append(a->text().toStdString());
  return text;
}

// While it lives, the first popup menu that opens runs script, which picks an
// item or closes the menu; `entries` are the menu's items as the user saw
// them ("-" for a separator, "!" before a disabled item).
class MenuScript {
 public:
  explicit MenuScript(std::function<void(QMenu*)> script) : m_script(std::move(script)) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (opened || menu == nullptr || !menu->isVisible()) return;
      opened = true;
      m_timer.stop();
      for (QAction* a : menu->actions())
        entries.push_back(EntryText(a));
      m_script(menu);
      // A pick that went astray fails here instead of hanging the run.
      if (menu->isVisible()) {
        ADD_FAILURE() << "the menu stayed open";
        menu->close();
      }
    });
    m_timer.start();
  }
  ~MenuScript() { m_timer.stop(); }
  MenuScript(const MenuScript&) = delete;
  MenuScript& operator=(const MenuScript&) = delete;

  bool opened = false;
  std::vector<std::string> entries;

 private:
  std::function<void(QMenu*)> m_script;
  QTimer m_timer;
};

QAction* FindAction(QMenu* menu, const std::string& text) {
  for (QAction* a : menu->actions())
    if (a->text().toStdString() == text) return a;
  return nullptr;
}

// The user clicks the item with the mouse.
void ClickItem(QMenu* menu, const std::string& text) {
  QAction* a = FindAction(menu, text);
  ASSERT_NE(a, nullptr) << "no item " << text;
  // The menu takes a release only from a mouse that has moved since it opened.
  const QRect r = menu->actionGeometry(a);
  for (int x = r.left() + 2; x < r.center().x(); x += 4) QTest::mouseMove(menu, QPoint(x, r.center().y()));
  QTest::mouseMove(menu, r.center());
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, r.center());
}

// The user presses a letter: the item that has it as its mnemonic acts.
void PressLetter(QMenu* menu, Qt::Key key) { QTest::keyClick(menu, key); }

// Gives the box the keyboard, as the user's desktop would, then runs act; a
// box that act left open fails the test and is closed, so that a broken way
// of leaving it never hangs the run.
void InBox(QWidget* box, const std::function<void(QWidget*)>& act) {
  // An activation of the window behind, still queued on a busy machine, may
  // come after the box's own.
  for (int i = 0; i < 5; ++i) {
    qtest::Settle();
    if (QApplication::activeWindow() == box) break;
    box->activateWindow();
    (void)QTest::qWaitForWindowActive(box, 5000);
  }
  if (QApplication::activeWindow() != box) ADD_FAILURE() << "the box never got the keyboard";
  act(box);
  if (box->isVisible()) {
    ADD_FAILURE() << "the box stayed open";
    box->close();
  }
}

// A key to the box's own focus.
void KeyToBox(QWidget* box, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* target = box->focusWidget() != nullptr ? box->focusWidget() : box;
  QTest::keyClick(target, key, mods);
}

QPushButton* OkButton(QWidget* about) {
  for (QPushButton* b : about->findChildren<QPushButton*>())
    if (b->text() == "确定") return b;
  return nullptr;
}

// --- Ways to leave the box ------------------------------------------------------------

struct CloseWay {
  const char* name;
  std::function<void(QWidget* about)> act;
  INT_PTR nResult;  // what DoModal gives
};
void PrintTo(const CloseWay& c, std::ostream* os) { *os << c.name; }

const CloseWay kCloseWays[] = {
    {"OkButton", [](QWidget* about) { qtest::Click(OkButton(about)); }, IDOK},
    {"Enter", [](QWidget* about) { KeyToBox(about, Qt::Key_Return); }, IDOK},
    {"KeypadEnter", [](QWidget* about) { KeyToBox(about, Qt::Key_Enter, Qt::KeypadModifier); }, IDOK},
    {"Escape", [](QWidget* about) { KeyToBox(about, Qt::Key_Escape); }, IDCANCEL},
    {"CloseBox", [](QWidget* about) { about->close(); }, IDCANCEL},
    {"ItsSystemMenuClose",
     [](QWidget* about) {
       MenuScript menu([](QMenu* m) { PressLetter(m, Qt::Key_C); });
       KeyToBox(about, Qt::Key_Space, Qt::AltModifier);
       EXPECT_TRUE(menu.opened);
     },
     IDCANCEL},
};

std::string CloseName(const ::testing::TestParamInfo<CloseWay>& i) { return i.param.name; }

// --- The main window ----------------------------------------------------------------------

// What the main window shows and holds, to compare before and after.
struct MainState {
  std::string transcript, hostText, strHost;
  int flags[5];
  UINT nTimeout, nCount;
  int nPresets;
  QRect geometry;
  QWidget* focus;

  bool operator==(const MainState&) const = default;
};

void PrintTo(const MainState& s, std::ostream* os) {
  *os << "host \"" << s.hostText << "\" m_strHost \"" << s.strHost << "\" flags " << s.flags[0] << s.flags[1]
      << s.flags[2] << s.flags[3] << s.flags[4] << " timeout " << s.nTimeout << " count " << s.nCount << " presets "
      << s.nPresets << " transcript " << s.transcript.size() << " bytes, at " << s.geometry.x() << ","
      << s.geometry.y() << " " << s.geometry.width() << "x" << s.geometry.height() << ", focus "
      << (s.focus != nullptr ? s.focus->metaObject()->className() : "none");
}

class AboutDlgTest : public dlgtest::MainWindowTest {
 public:
  MainState State() {
    return MainState{Transcript(),
                     Host()->currentText().toStdString(),
                     dlg.m_strHost,
                     {dlg.m_bShowDateTime, dlg.m_bShowTTL, dlg.m_bShowStats, dlg.m_bShowBytes, dlg.m_bAllowLoop},
                     dlg.m_nTimeout,
                     dlg.m_nCount,
                     Host()->count(),
                     Main()->geometry(),
                     QApplication::focusWidget()};
  }

  // A window that is not as it started: a typed host, options of its own, a
  // transcript with more than the banner.
  void MakeItsOwn() {
    Host()->setFocus();
    qtest::TypeText("localhost");
    dlg.m_bShowTTL = 1;
    dlg.m_bShowDateTime = 0;
    dlg.m_nCount = 3;
    dlg.m_nTimeout = 250;
    dlg.m_richLog.AppendText("earlier text\n");
  }

  // A point of the window's background, where no control lies.
  QPoint Background() {
    const QPoint p(4, 4);
    EXPECT_EQ(Main()->childAt(p), nullptr);
    return p;
  }

  void RightClickBackground() {
    QTest::mouseClick(Main()->windowHandle(), Qt::RightButton, Qt::NoModifier, Background());
  }

};

// --- The entry ----------------------------------------------------------------------------

TEST_F(AboutDlgTest, SystemMenuEndsWithASeparatorAndTheEntry) {
  EXPECT_STREQ(FindStringResource(IDS_ABOUTBOX), kEntry.c_str());
  RunModal(dlg, [&] {
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    const int n = menu->GetMenuItemCount();
    ASSERT_GE(n, 4);
    EXPECT_EQ(menu->GetMenuItemID(n - 4), 0u) << "a separator before the graph's entry";
    EXPECT_EQ(menu->GetMenuItemID(n - 3), static_cast<UINT>(IDM_GRAPH)) << "the graph's entry before About";
    EXPECT_EQ(menu->GetMenuItemID(n - 2), 0u) << "a separator just before the entry";
    EXPECT_EQ(menu->GetMenuItemID(n - 1), static_cast<UINT>(IDM_ABOUTBOX));
    CString text;
    menu->GetMenuString(IDM_ABOUTBOX, text, MF_BYCOMMAND);
    EXPECT_EQ(text, kEntry);
    // The one entry, however often the menu is asked for.
    EXPECT_EQ(dlg.GetSystemMenu(FALSE)->GetMenuItemCount(), n);
  });
}

TEST_F(AboutDlgTest, TheMenuTheUserOpensHasTheWindowsItemsThenTheEntry) {
  std::vector<std::string> seen;
  RunModal(dlg, [&] {
    MenuScript menu([](QMenu* m) { QTest::keyClick(m, Qt::Key_Escape); });
    PressKey(Qt::Key_Space, Qt::AltModifier);
    ASSERT_TRUE(menu.opened);
    seen = menu.entries;
    EXPECT_FALSE(dlg.Impl().bEnded) << "Esc closes the menu, not the window";
  });
  // A window of normal size that cannot be sized by its border: Restore,
  // Size and Maximise greyed, and nothing else.
  const std::vector<std::string> expected = {"!还原(&R)", "移动(&M)", "!大小(&S)", "最小化(&N)", "!最大化(&X)", "-",
                                             "关闭(&C)",   "-",       "响应时间图(&G)...", "-", kEntry};
  EXPECT_EQ(seen, expected);
}

// --- Reaching the box ---------------------------------------------------------------------

struct OpenWay {
  const char* name;
  std::function<void(AboutDlgTest&)> openMenu;  // null: the command is sent itself
  std::function<void(QMenu*)> pick;
};
void PrintTo(const OpenWay& w, std::ostream* os) { *os << w.name; }

class AboutDlgOpen : public AboutDlgTest, public ::testing::WithParamInterface<OpenWay> {};

TEST_P(AboutDlgOpen, OpensTheBoxOwnedByTheWindowWithTheFocusOnOk) {
  const OpenWay& way = GetParam();
  RunModal(dlg, [&] {
    MakeItsOwn();
    QWidget* main = Main();
    bool focusOnOk = false;
    QWidget* owner = nullptr;
    bool modal = false;
    qtest::DialogScript about(kCaption, [&](QWidget* opened) {
      InBox(opened, [&](QWidget* box) {
        focusOnOk = box->focusWidget() == OkButton(box) && OkButton(box) != nullptr;
        owner = box->parentWidget();
        modal = QApplication::activeModalWidget() == box && box->windowModality() == Qt::ApplicationModal;
        KeyToBox(box, Qt::Key_Escape);
      });
    });
    if (way.openMenu) {
      MenuScript menu(way.pick);
      way.openMenu(*this);
      ASSERT_TRUE(menu.opened) << "the system menu did not open";
    } else {
      dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    }
    EXPECT_TRUE(about.opened);
    EXPECT_TRUE(focusOnOk);
    EXPECT_EQ(owner, main);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(dlg.Impl().bEnded);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AboutDlgOpen,
    ::testing::Values(
        OpenWay{"Command", nullptr, nullptr},
        OpenWay{"AltSpaceThenA", [](AboutDlgTest&) { PressKey(Qt::Key_Space, Qt::AltModifier); },
                [](QMenu* m) { PressLetter(m, Qt::Key_A); }},
        OpenWay{"AltSpaceThenClick", [](AboutDlgTest&) { PressKey(Qt::Key_Space, Qt::AltModifier); },
                [](QMenu* m) { ClickItem(m, kEntry); }},
        OpenWay{"AltSpaceThenUpAndEnter", [](AboutDlgTest&) { PressKey(Qt::Key_Space, Qt::AltModifier); },
                [](QMenu* m) {
                  QTest::keyClick(m, Qt::Key_Up);
                  QTest::keyClick(m, Qt::Key_Return);
                }},
        OpenWay{"RightClickThenA", [](AboutDlgTest& f) { f.RightClickBackground(); },
                [](QMenu* m) { PressLetter(m, Qt::Key_A); }},
        OpenWay{"RightClickThenClick", [](AboutDlgTest& f) { f.RightClickBackground(); },
                [](QMenu* m) { ClickItem(m, kEntry); }}),
    [](const ::testing::TestParamInfo<OpenWay>& i) { return std::string(i.param.name); });

// Shift+F10 and the Menu key, where a window manager keeps Alt+Space for its
// own menu: on a control with no context menu of its own they open the
// window's menu, the very one Alt+Space opens, and its entry the box.
struct KeyMenuCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  int nFocus;  // the control with the focus
};
void PrintTo(const KeyMenuCase& c, std::ostream* os) { *os << c.name; }

class AboutDlgKeyMenu : public AboutDlgTest, public ::testing::WithParamInterface<KeyMenuCase> {};

TEST_P(AboutDlgKeyMenu, OpensTheWindowsMenuAndTheBoxFromIt) {
  std::vector<std::string> altSpace, seen;
  bool boxOpened = false;
  RunModal(dlg, [&] {
    MenuScript first([](QMenu* m) { QTest::keyClick(m, Qt::Key_Escape); });
    PressKey(Qt::Key_Space, Qt::AltModifier);
    altSpace = first.entries;

    Control(dlg, GetParam().nFocus)->setFocus();
    qtest::DialogScript about(kCaption, [](QWidget* box) { InBox(box, [](QWidget* b) { KeyToBox(b, Qt::Key_Escape); }); });
    MenuScript menu([](QMenu* m) { PressLetter(m, Qt::Key_A); });
    PressKey(GetParam().key, GetParam().mods);
    ASSERT_TRUE(menu.opened) << "no menu opened";
    seen = menu.entries;
    boxOpened = about.opened;
    EXPECT_FALSE(dlg.Impl().bEnded);
  });
  EXPECT_EQ(seen, altSpace);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), kEntry);
  EXPECT_TRUE(boxOpened);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AboutDlgKeyMenu,
    ::testing::Values(KeyMenuCase{"ShiftF10OnPing", Qt::Key_F10, Qt::ShiftModifier, IDC_PING},
                      KeyMenuCase{"ShiftF10OnSettings", Qt::Key_F10, Qt::ShiftModifier, IDC_SETTINGS},
                      KeyMenuCase{"ShiftF10OnClear", Qt::Key_F10, Qt::ShiftModifier, IDC_CLEAR},
                      KeyMenuCase{"ShiftF10OnTheTranscript", Qt::Key_F10, Qt::ShiftModifier, IDC_LOG},
                      KeyMenuCase{"MenuKeyOnPing", Qt::Key_Menu, Qt::NoModifier, IDC_PING},
                      KeyMenuCase{"MenuKeyOnSettings", Qt::Key_Menu, Qt::NoModifier, IDC_SETTINGS},
                      KeyMenuCase{"MenuKeyOnClear", Qt::Key_Menu, Qt::NoModifier, IDC_CLEAR},
                      KeyMenuCase{"MenuKeyOnTheTranscript", Qt::Key_Menu, Qt::NoModifier, IDC_LOG}),
    [](const ::testing::TestParamInfo<KeyMenuCase>& i) { return std::string(i.param.name); });

// The host box has a context menu of its own, its edit menu: the keys open
// that one there.
TEST_F(AboutDlgTest, ShiftF10InTheHostBoxOpensItsOwnEditMenu) {
  RunModal(dlg, [&] {
    for (const Qt::Key key : {Qt::Key_F10, Qt::Key_Menu}) {
      Host()->setFocus();
      MenuScript menu([](QMenu* m) { QTest::keyClick(m, Qt::Key_Escape); });
      PressKey(key, key == Qt::Key_F10 ? Qt::ShiftModifier : Qt::NoModifier);
      ASSERT_TRUE(QTest::qWaitFor([&] { return menu.opened; }, 20000)) << "no menu opened";
      EXPECT_EQ(std::find(menu.entries.begin(), menu.entries.end(), kEntry), menu.entries.end())
          << "the window's menu opened, not the host box's";
      EXPECT_GT(menu.entries.size(), 3u);
    }
  });
}

// Only the upper twelve bits of a system command name it.
class AboutDlgCommandId : public AboutDlgTest, public ::testing::WithParamInterface<UINT> {};

TEST_P(AboutDlgCommandId, OpensTheBox) {
  RunModal(dlg, [&] {
    qtest::DialogScript about(kCaption, [](QWidget* box) { InBox(box, [](QWidget* b) { KeyToBox(b, Qt::Key_Escape); }); });
    dlg.SendMessage(WM_SYSCOMMAND, GetParam(), 0x00400030);
    EXPECT_TRUE(about.opened) << "id " << GetParam();
    EXPECT_FALSE(dlg.Impl().bEnded);
  });
}

INSTANTIATE_TEST_SUITE_P(LowBits, AboutDlgCommandId, ::testing::Range(0x0010u, 0x0020u),
                         [](const ::testing::TestParamInfo<UINT>& i) { return "Id" + std::to_string(i.param); });

// --- Leaving the box ----------------------------------------------------------------------

class AboutDlgClose : public AboutDlgTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(AboutDlgClose, ReturnsToTheWindowWithNothingChanged) {
  fake.recvSteps.assign(3, fake::RecvStep::Reply());
  RunModal(dlg, [&] {
    MakeItsOwn();
    const MainState before = State();
    qtest::DialogScript about(kCaption, [&](QWidget* box) { InBox(box, GetParam().act); });
    dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    ASSERT_TRUE(about.opened);
    EXPECT_EQ(QApplication::activeModalWidget(), Main());
    EXPECT_TRUE(QTest::qWaitForWindowActive(Main(), 10000));
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(fake.sent.empty());
    // The window takes the user's keys again, and its own options still
    // hold: three requests, with the TTL in each line.
    PressKey(Qt::Key_Return);
    const std::string transcript = Transcript();
    EXPECT_NE(transcript.find("Pinging localhost [127.0.0.1]"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("TTL="), std::string::npos) << transcript;
  });
  EXPECT_EQ(fake.sent.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutDlgClose, ::testing::ValuesIn(kCloseWays), CloseName);

TEST_F(AboutDlgTest, TheWindowTakesNoInputWhileTheBoxIsOpen) {
  RunModal(dlg, [&] {
    const std::string transcript = Transcript();
    QWindow* window = Main()->windowHandle();
    const QPoint clear = Control(dlg, IDC_CLEAR)->geometry().center();
    qtest::DialogScript about(kCaption, [&](QWidget* opened) {
      InBox(opened, [&](QWidget*) {
        // A click on Clear, as the window system delivers it.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, clear);
        qtest::Settle();
        EXPECT_EQ(Transcript(), transcript) << "Clear acted behind the box";
        EXPECT_EQ(QApplication::activeModalWidget()->windowTitle().toStdString(), kCaption);
        KeyToBox(opened, Qt::Key_Escape);
      });
    });
    dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    ASSERT_TRUE(about.opened);
    EXPECT_TRUE(QTest::qWaitForWindowActive(Main(), 10000));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, clear);
    EXPECT_NE(Transcript(), transcript) << "the same click clears once the box is gone";
  });
}

// --- Where it opens -----------------------------------------------------------------------

struct Placement {
  const char* name;
  std::function<void(QWidget* main, const QRect& area)> arrange;
  // Where the box's centre belongs, given the main window, the work area and
  // the box's frame.
  std::function<QPoint(QWidget* main, const QRect& area, const QRect& box)> centre;
};
void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

class AboutDlgPlacement : public AboutDlgTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(AboutDlgPlacement, OpensWhereItBelongsInsideTheWorkArea) {
  RunModal(dlg, [&] {
    QWidget* main = Main();
    const QRect area = main->screen()->availableGeometry();
    GetParam().arrange(main, area);
    qtest::Settle();
    QRect box;
    qtest::DialogScript about(kCaption, [&](QWidget* w) {
      box = w->frameGeometry();
      InBox(w, [](QWidget* b) { KeyToBox(b, Qt::Key_Escape); });
    });
    dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    ASSERT_TRUE(about.opened);
    const QPoint want = GetParam().centre(main, area, box);
    EXPECT_LE(std::abs(box.center().x() - want.x()), 1) << box.center().x() << " vs " << want.x();
    EXPECT_LE(std::abs(box.center().y() - want.y()), 1) << box.center().y() << " vs " << want.y();
    EXPECT_TRUE(area.contains(box)) << "sticks out of the work area";
    main->showNormal();
  });
}

INSTANTIATE_TEST_SUITE_P(
    Windows, AboutDlgPlacement,
    ::testing::Values(
        Placement{"CentredOnTheWindow", [](QWidget* main, const QRect& area) { main->move(area.left(), area.top() + 120); },
                  [](QWidget* main, const QRect&, const QRect&) { return main->frameGeometry().center(); }},
        Placement{"KeptInsideWhenTheWindowHangsOver",
                  [](QWidget* main, const QRect& area) { main->move(area.left(), area.bottom() - 60); },
                  [](QWidget* main, const QRect& area, QRect box) {
                    // Centred across, pulled up until its bottom edge is the
                    // area's.
                    box.moveBottom(area.bottom());
                    return QPoint(main->frameGeometry().center().x(), box.center().y());
                  }},
        Placement{"InTheWorkAreaWhenTheWindowIsMinimised", [](QWidget* main, const QRect&) { main->showMinimized(); },
                  [](QWidget*, const QRect& area, const QRect&) { return area.center(); }}),
    [](const ::testing::TestParamInfo<Placement>& i) { return std::string(i.param.name); });

// --- Other system commands ------------------------------------------------------------------

struct SysCase {
  const char* name;
  std::function<void(CEchoDlg&)> act;
  std::function<void(CEchoDlg&, QWidget*)> check;  // null: the window has ended
};
void PrintTo(const SysCase& c, std::ostream* os) { *os << c.name; }

void Send(CEchoDlg& d, UINT nID) { d.SendMessage(WM_SYSCOMMAND, nID, 0); }

// Alt+Space, then the item's letter, as the user does.
void FromMenu(Qt::Key key) {
  MenuScript menu([key](QMenu* m) { PressLetter(m, key); });
  PressKey(Qt::Key_Space, Qt::AltModifier);
  EXPECT_TRUE(menu.opened);
}

// The same for an item the menu shows greyed: the letter does nothing, and
// Esc closes the menu.
void FromMenuGreyed(Qt::Key key) {
  MenuScript menu([key](QMenu* m) {
    PressLetter(m, key);
    if (m->isVisible()) QTest::keyClick(m, Qt::Key_Escape);
  });
  PressKey(Qt::Key_Space, Qt::AltModifier);
  EXPECT_TRUE(menu.opened);
}

const QSize kMainSize(800, 407);

void ExpectMinimised(CEchoDlg& d, QWidget* w) {
  EXPECT_TRUE(d.IsIconic());
  EXPECT_FALSE(d.Impl().bEnded);
  w->showNormal();
}
void ExpectMaximised(CEchoDlg& d, QWidget* w) {
  EXPECT_TRUE(d.IsZoomed());
  EXPECT_FALSE(d.Impl().bEnded);
  w->showNormal();
}
void ExpectRestored(CEchoDlg& d, QWidget* w) {
  EXPECT_FALSE(d.IsZoomed());
  EXPECT_FALSE(d.IsIconic());
  EXPECT_EQ(w->size(), kMainSize);
  EXPECT_FALSE(d.Impl().bEnded);
}
void ExpectUnchanged(CEchoDlg& d, QWidget* w) {
  EXPECT_FALSE(d.IsZoomed());
  EXPECT_FALSE(d.IsIconic());
  EXPECT_EQ(w->size(), kMainSize);
  EXPECT_FALSE(d.Impl().bEnded);
}

class AboutDlgSysCommand : public AboutDlgTest, public ::testing::WithParamInterface<SysCase> {};

TEST_P(AboutDlgSysCommand, GetsTheDefaultProcessingAndNeverTheBox) {
  const INT_PTR result = RunModal(dlg, [&] {
    qtest::DialogScript about(kCaption, [](QWidget* box) { InBox(box, [](QWidget* b) { KeyToBox(b, Qt::Key_Escape); }); });
    GetParam().act(dlg);
    qtest::Settle();
    EXPECT_FALSE(about.opened);
    if (GetParam().check) GetParam().check(dlg, Main());
  });
  EXPECT_EQ(result, GetParam().check ? qtest::kLeftOpen : IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, AboutDlgSysCommand,
    ::testing::Values(
        SysCase{"Close", [](CEchoDlg& d) { Send(d, SC_CLOSE); }, nullptr},
        SysCase{"CloseWithLowBits", [](CEchoDlg& d) { Send(d, SC_CLOSE | 0x2); }, nullptr},
        SysCase{"CloseFromTheMenu", [](CEchoDlg&) { FromMenu(Qt::Key_C); }, nullptr},
        SysCase{"Minimise", [](CEchoDlg& d) { Send(d, SC_MINIMIZE); }, ExpectMinimised},
        SysCase{"MinimiseFromTheMenu", [](CEchoDlg&) { FromMenu(Qt::Key_N); }, ExpectMinimised},
        SysCase{"Maximise", [](CEchoDlg& d) { Send(d, SC_MAXIMIZE); }, ExpectMaximised},
        // The fixed window's menu greys Maximise; the command itself still
        // maximises.
        SysCase{"MaximiseIsGreyedInTheMenu", [](CEchoDlg&) { FromMenuGreyed(Qt::Key_X); }, ExpectUnchanged},
        SysCase{"Restore",
                [](CEchoDlg& d) {
                  Send(d, SC_MAXIMIZE);
                  qtest::Settle();
                  Send(d, SC_RESTORE);
                },
                ExpectRestored},
        SysCase{"RestoreFromTheMenu",
                [](CEchoDlg& d) {
                  Send(d, SC_MAXIMIZE);
                  qtest::Settle();
                  FromMenu(Qt::Key_R);
                },
                ExpectRestored},
        // Ids beside the entry's, and the window's own that change nothing
        // here (no window manager to move or size it).
        SysCase{"Id0000", [](CEchoDlg& d) { Send(d, 0x0000); }, ExpectUnchanged},
        SysCase{"Id000F", [](CEchoDlg& d) { Send(d, 0x000F); }, ExpectUnchanged},
        SysCase{"Id0020", [](CEchoDlg& d) { Send(d, 0x0020); }, ExpectUnchanged},
        SysCase{"Id0110", [](CEchoDlg& d) { Send(d, 0x0110); }, ExpectUnchanged},
        SysCase{"Id1010", [](CEchoDlg& d) { Send(d, 0x1010); }, ExpectUnchanged},
        SysCase{"Move", [](CEchoDlg& d) { Send(d, SC_MOVE); }, ExpectUnchanged},
        SysCase{"Size", [](CEchoDlg& d) { Send(d, SC_SIZE); }, ExpectUnchanged}),
    [](const ::testing::TestParamInfo<SysCase>& i) { return std::string(i.param.name); });

// --- The box itself -------------------------------------------------------------------------

class AboutBoxTest : public ::testing::Test {
 protected:
  CAboutDlg about;
};

TEST_F(AboutBoxTest, HasItsFiveControlsWhereTheTemplatePutsThem) {
  RunModal(about, [&] {
    QWidget* w = qtest::Window(about);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), kCaption);
    // 194 x 98 dialog units at base units of 6 x 12 pixels.
    ASSERT_EQ(AfxBaseUnits(w->font()), QSize(6, 12)) << "the dialog font is not the one the layout assumes";
    EXPECT_EQ(w->size(), QSize(291, 147));
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    struct Expect {
      int nID;
      bool bButton;
      std::string text;
      QRect rect;  // pixels
    };
    const Expect expected[] = {
        {IDC_STATIC, false, "", QRect(41, 27, 32, 32)},  // the icon keeps its own 32 x 32
        {IDC_STATIC, false, "Tessaly 1.0 版", QRect(102, 26, 179, 12)},
        {IDC_STATIC, false, FindVersionString("LegalCopyright"), QRect(102, 45, 179, 12)},
        {IDOK, true, "确定", QRect(81, 96, 75, 21)},
        {IDC_STATIC, false, "版本 " TESSALY_VERSION_TEXT, QRect(99, 59, 120, 15)},
    };
    const std::vector<AfxControl>& controls = about.Impl().controls;
    ASSERT_EQ(controls.size(), std::size(expected));
    for (std::size_t i = 0; i < controls.size(); ++i) {
      SCOPED_TRACE("control " + std::to_string(i + 1));
      const Expect& e = expected[i];
      QWidget* c = controls[i].widget;
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(controls[i].pTemplate->nID, e.nID);
      EXPECT_TRUE(c->isVisible());
      EXPECT_EQ(c->geometry(), e.rect);
      if (e.bButton) {
        auto* b = qobject_cast<QPushButton*>(c);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text().toStdString(), e.text);
        EXPECT_TRUE(b->isDefault());
        continue;
      }
      auto* label = qobject_cast<QLabel*>(c);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text().toStdString(), e.text);
      // One line that shows whole in its width.
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << e.text;
    }
    const QImage shown = qobject_cast<QLabel*>(controls[0].widget.data())->pixmap().toImage();
    const QImage icon = AfxIconFromHandle(AfxGetApp()->LoadIcon(IDR_MAINFRAME))->big.toImage();
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), icon.convertToFormat(QImage::Format_ARGB32));
  });
}

TEST_F(AboutBoxTest, OkIsTheOnlyTabStopAndHasTheFocus) {
  RunModal(about, [&] {
    auto* ok = ControlAs<QPushButton>(about, IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), ok);
    for (int i = 0; i < 3; ++i) {
      PressKey(Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), ok);
    }
    PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), ok);
  });
}

TEST_F(AboutBoxTest, ItsSystemMenuOnlyMovesAndCloses) {
  RunModal(about, [&] {
    CMenu* menu = about.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> ids;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) ids.push_back(menu->GetMenuItemID(i));
    EXPECT_EQ(ids, (std::vector<UINT>{SC_MOVE, 0, SC_CLOSE}));
  });
}

class AboutBoxClose : public AboutBoxTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(AboutBoxClose, EndsWithItsResult) {
  const INT_PTR result = RunModal(about, [&] { GetParam().act(qtest::Window(about)); });
  EXPECT_EQ(result, GetParam().nResult);
  EXPECT_FALSE(about.IsWindowCreated());
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutBoxClose, ::testing::ValuesIn(kCloseWays), CloseName);

}  // namespace
