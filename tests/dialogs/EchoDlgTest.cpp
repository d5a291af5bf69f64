// The main window as its user meets it: layout, keyboard, the host box, the
// Ping command around the engine, Clear, and the alerts. Runs go to a
// scripted platform (no network, no resolver), except the one real Ping of
// 127.0.0.1, which needs the right to open a raw socket.
#include <QComboBox>
#include <QKeyEvent>
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/Privilege.h"
#include "platform/Window.h"
#include "res/resource.h"
#include "tests/support/dialogs/DialogFixture.h"
#include "tests/support/transcript/ExpectedTranscript.h"

using qtest::BoxCatcher;
using qtest::Control;
using qtest::ControlAs;
using qtest::PressKey;
using qtest::RunModal;

namespace {

// The expected texts are built once and compared character by character. kReply says time 0, which
// is what RecvStep::Reply() without an argument yields; the tests with other times build their own
// lines.
const std::string kStartBanner = expected::StartBanner();
const std::string kClearBanner = expected::ClearBanner();
const std::string kSeparator = expected::Separator();
const std::string kReply = expected::ReplyLine("127.0.0.1", 0);
const std::string kStats4 = expected::Statistics("127.0.0.1", 4, 4, 0, 0, 0, 0, 0);

// Whether text is pattern, where '#' stands for one digit and '*' for one or
// more digits.
bool Like(std::string_view text, std::string_view pattern) {
  // Compares with plain ASCII bounds, so the locale has no say in what counts as a digit.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The pattern advances by one character a turn while t advances through text by as many
  // characters as that pattern character took.
  std::size_t t = 0;
  for (const char p : pattern) {
    if (p == '#' || p == '*') {
      if (t >= text.size() || !digit(text[t])) return false;
      ++t;
      // The star is greedy and never gives a digit back, so a pattern must not put a digit or
      // another placeholder right after it. With "time=*ms" against "time=12ms" it takes 1, then
      // 2, and the m matches next.
      if (p == '*')
        while (t < text.size() && digit(text[t])) ++t;
    } else {
      if (t >= text.size() || text[t] != p) return false;
      ++t;
    }
  }
  // Text left over after the pattern's end is a mismatch, so this compares the whole text, not a
  // prefix.
  return t == text.size();
}

// Twenty characters with the closing space, which WithoutStamp cuts off too. Only the shape is
// checked: "9999-99-99 99:99:99 " would pass.
constexpr std::string_view kStampPattern = "####-##-## ##:##:## ";

std::string Header(const std::string& host) { return expected::Header(host, "127.0.0.1"); }

// The date stamp at the start of text, cut off; fails when there is none.
std::string WithoutStamp(const std::string& text) {
  // The size test comes first, so a text shorter than the 20 characters of a stamp is turned down
  // without a comparison.
  const bool stamped = text.size() >= kStampPattern.size() && Like(text.substr(0, kStampPattern.size()), kStampPattern);
  EXPECT_TRUE(stamped) << "no date stamp at the start of: " << text;
  // Text without a stamp comes back whole, so the caller's own comparison still runs and shows
  // what was there.
  return stamped ? text.substr(kStampPattern.size()) : text;
}

// What a test adds to the transcript after the start banner.
std::string Added(CEchoDlg& dlg, const std::string& banner = kStartBanner) {
  // The banner must be the one now at the top: the start banner by default, the clear banner once
  // Clear was pressed. A wrong banner is reported but does not stop the test.
  CString all;
  dlg.GetDlgItemText(IDC_LOG, all);
  EXPECT_EQ(all.substr(0, banner.size()), banner);
  // A transcript shorter than the banner gives an empty string, since substr must not start beyond
  // the end.
  return all.size() >= banner.size() ? all.substr(banner.size()) : std::string();
}

// The search resumes one character after each hit, so overlapping hits count: "aa" is found twice
// in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What the pane's last paint left on the screen: its viewport as the
// window's backing store holds it. Nothing is read through the framework,
// which would first put any waiting text into the pane.
QImage PaintedPane(CEchoDlg& dlg) {
  QWidget* window = qtest::Window(dlg);
  // The log control has to be a scroll area for this cast to hold. Its viewport leaves out the
  // frame and scroll bars, whose dark pixels InkRows would otherwise take for text.
  QWidget* viewport = qobject_cast<QAbstractScrollArea*>(qtest::Control(dlg, IDC_LOG))->viewport();
  // grabWindow takes its rectangle relative to the window, so the viewport's origin is mapped
  // there first.
  const QPoint at = viewport->mapTo(window, QPoint(0, 0));
  return window->screen()
      ->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
      .toImage();
}

// The lines of text in a painted pane, top to bottom: runs of pixel rows
// with dark pixels in them. Empty lines leave none.
struct InkRow {
  int top;
  int height;
};
// Scans from the top and opens a new entry wherever an inked pixel row follows a blank one. Ink on
// rows 3 to 5 and 9 to 10 gives {3, 3} and {9, 2}. Two text lines with no blank pixel row between
// them would merge into one.
std::vector<InkRow> InkRows(const QImage& image) {
  std::vector<InkRow> rows;
  bool inRow = false;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    // Dark means a lightness below 128 on the scale of 0 to 255; the scan of a row stops at its
    // first dark pixel.
    for (int x = 0; x < image.width() && !ink; ++x) ink = image.pixelColor(x, y).lightness() < 128;
    // The entry starts with height 0 and the next statement counts this same row, so the two must
    // stay in this order; it also ensures that back() has an entry to refer to.
    if (ink && !inRow) rows.push_back({y, 0});
    if (ink) ++rows.back().height;
    inRow = ink;
  }
  return rows;
}

// The desktop that the framework installed, watched: each time the platform
// is about to wait, the framework has its turn, then the test looks. The
// window paints at most once a frame, so the watcher first lets a frame's
// time pass, as any wait worth painting for does.
class WaitWatcher final : public plat::IDesktop {
 public:
  // The current desktop is taken before this one is installed in its place; the other way round,
  // m_inner would refer to the watcher itself and BeforeWait would call itself without end.
  explicit WaitWatcher(std::function<void()> atWait) : m_inner(plat::CurrentDesktop()), m_atWait(std::move(atWait)) {
    plat::InstallDesktop(this);
  }
  // Puts the earlier desktop back, so it must outlive the watcher, and nested watchers must go in
  // reverse order of their making.
  ~WaitWatcher() override { plat::InstallDesktop(&m_inner); }
  // The installed pointer is this object's own address, and a copy's destructor would put the old
  // desktop back while the watcher was still needed.
  WaitWatcher(const WaitWatcher&) = delete;
  WaitWatcher& operator=(const WaitWatcher&) = delete;

  // Alerts pass through unchanged, so watching the waits has no effect on them.
  int MessageBox(const std::string& text, const char* pszCaption, unsigned nType) override {
    return m_inner.MessageBox(text, pszCaption, nType);
  }
  void BeforeWait() override {
    // Twenty milliseconds is a little more than one frame at 60 Hz, about 16.7. The sleep has to
    // come before the framework's turn, or the paint could still be held back when m_atWait looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_inner.BeforeWait();
    m_atWait();
  }

 private:
  plat::IDesktop& m_inner;
  std::function<void()> m_atWait;
};

class EchoDlgTest : public dlgtest::MainWindowTest {
 protected:
  // The keys go to whatever has the focus, so the box gets it first. Text already in the box is
  // not cleared: a test that types a second host must select the first one beforehand.
  void TypeHost(const QString& text) {
    Host()->setFocus();
    qtest::TypeText(text);
  }
};

// --- Layout --------------------------------------------------------------------

TEST_F(EchoDlgTest, OpensCentredWithItsControlsWhereTheTemplatePutsThem) {
  RunModal(dlg, [&] {
    QWidget* w = qtest::Window(dlg);
    EXPECT_EQ(w->windowTitle(), "Tessaly ");
    EXPECT_EQ(w->size(), QSize(800, 407));
    EXPECT_FALSE(w->windowIcon().isNull());
    const QRect area = w->screen()->availableGeometry();
    // Two pixels of slack cover the rounding of the two integer centres.
    EXPECT_LE(std::abs(w->frameGeometry().center().x() - area.center().x()), 2);
    struct Expect {
      int nID;
      QRect rect;
    };
    for (const Expect& e : {Expect{IDC_PING, QRect(261, 23, 80, 20)}, Expect{IDC_LOG, QRect(0, 54, 800, 351)},
                            Expect{IDC_SETTINGS, QRect(350, 23, 71, 20)}, Expect{IDC_CLEAR, QRect(428, 23, 74, 21)}}) {
      EXPECT_EQ(Control(dlg, e.nID)->geometry(), e.rect) << "control " << e.nID;
    }
    EXPECT_EQ(Host()->geometry().topLeft(), QPoint(65, 23));
    EXPECT_EQ(Host()->width(), 189);
    EXPECT_EQ(ControlAs<QPushButton>(dlg, IDC_PING)->text(), "Ping");
    EXPECT_EQ(ControlAs<QPushButton>(dlg, IDC_SETTINGS)->text(), "设置");
    EXPECT_EQ(ControlAs<QPushButton>(dlg, IDC_CLEAR)->text(), "清空");
    // Enter in the host box pings although no button is the default one, so that behaviour does
    // not rest on Qt's default button.
    EXPECT_FALSE(ControlAs<QPushButton>(dlg, IDC_PING)->isDefault());
  });
}

TEST_F(EchoDlgTest, TabGoesHostPingTranscriptSettingsClear) {
  RunModal(dlg, [&] {
    // The focus may sit on the combo box or on the line edit inside it, hence the test for an
    // ancestor as well; the loop below allows the same for each control.
    EXPECT_TRUE(Host()->hasFocus() || Host()->isAncestorOf(QApplication::focusWidget()));
    // The fifth Tab goes round to the host box again. The step from the log to Settings also shows
    // that the transcript lets Tab through.
    for (int nID : {IDC_PING, IDC_LOG, IDC_SETTINGS, IDC_CLEAR, IDC_HOST}) {
      PressKey(Qt::Key_Tab);
      QWidget* expected = Control(dlg, nID);
      QWidget* f = QApplication::focusWidget();
      EXPECT_TRUE(f == expected || expected->isAncestorOf(f)) << "expected control " << nID;
    }
  });
}

TEST_F(EchoDlgTest, StartsWithTheBannerTheFormatTheSortedPresetsAndTheDefaults) {
  RunModal(dlg, [&] {
    EXPECT_EQ(Transcript(), kStartBanner);
    // An ASSERT inside the lambda leaves only the lambda, so the checks after RunModal still run.
    // This one guards the two itemText calls.
    ASSERT_EQ(Host()->count(), 2);
    EXPECT_EQ(Host()->itemText(0), "example.com");
    EXPECT_EQ(Host()->itemText(1), "localhost");
    EXPECT_EQ(Host()->currentText(), "");
    EXPECT_EQ(dlg.m_strHost, "");
    CHARFORMAT cf{};
    dlg.m_richLog.GetSelectionCharFormat(cf);
    EXPECT_STREQ(cf.szFaceName, "微软雅黑");
    // CHARFORMAT heights are in twips, twentieths of a point, so 190 is 9.5 points.
    EXPECT_EQ(cf.yHeight, 190);
    EXPECT_EQ(cf.crTextColor, 0u);
    EXPECT_EQ(dlg.m_cfLog.cbSize, 60u);
    EXPECT_EQ(dlg.m_cfLog.dwMask, CFM_SIZE | CFM_COLOR | CFM_FACE);
    EXPECT_EQ(dlg.m_cfLog.dwEffects, 0u);
  });
  // The options are members of the dialog object, so they can still be read after the window has
  // gone.
  EXPECT_EQ(dlg.m_bShowDateTime, 1);
  EXPECT_EQ(dlg.m_bShowTTL, 0);
  EXPECT_EQ(dlg.m_bShowStats, 1);
  EXPECT_EQ(dlg.m_bShowBytes, 0);
  EXPECT_EQ(dlg.m_bAllowLoop, 0);
  EXPECT_EQ(dlg.m_nTimeout, 1000u);
  EXPECT_EQ(dlg.m_nCount, 4u);
}

TEST_F(EchoDlgTest, SystemMenuEndsWithTheAboutEntry) {
  RunModal(dlg, [&] {
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // The entries are counted from the end, so the standard entries before them may vary in
    // number. The last four are a separator, the graph, a separator and About; a separator has the
    // ID 0.
    const int n = menu->GetMenuItemCount();
    ASSERT_GE(n, 4);
    EXPECT_EQ(menu->GetMenuItemID(n - 4), 0u);
    EXPECT_EQ(menu->GetMenuItemID(n - 3), static_cast<UINT>(IDM_GRAPH)) << "the graph's entry before About";
    EXPECT_EQ(menu->GetMenuItemID(n - 2), 0u) << "a separator just before About";
    EXPECT_EQ(menu->GetMenuItemID(n - 1), static_cast<UINT>(IDM_ABOUTBOX));
    CString text;
    menu->GetMenuString(IDM_ABOUTBOX, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "关于 Tessaly(&A)...");
    // The entry's own command opens the About box and leaves the window as
    // it is.
    qtest::DialogScript about("关于 Tessaly", [](QWidget*) { PressKey(Qt::Key_Escape); });
    // Windows keeps the low four bits of a WM_SYSCOMMAND value for itself, so the handler must
    // mask them off before it compares. The added 1 stands for such bits. The script is set up
    // before the message because the box is modal.
    dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX + 1, 0);
    EXPECT_TRUE(about.opened);
    EXPECT_FALSE(dlg.Impl().bEnded);
  });
}

TEST_F(EchoDlgTest, MinimisedWindowShowsTheIconCentred) {
  RunModal(dlg, [&] {
    QWidget* w = qtest::Window(dlg);
    w->showMinimized();
    qtest::Settle();
    ASSERT_TRUE(dlg.IsIconic());
    // The window's own painting, without its controls over it.
    QPixmap pixmap(w->size());
    w->render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QImage picture = pixmap.toImage();
    const QImage icon = AfxIconFromHandle(dlg.m_hIcon)->big.toImage();
    // Adding 1 rounds an odd gap up: a width of 100 gives 69 / 2 = 34, and 101 gives 70 / 2 = 35.
    // The window's painting must round the same way or the pixels compared below are one off.
    const int x = (w->width() - 32 + 1) / 2;
    const int y = (w->height() - 32 + 1) / 2;
    for (const QPoint p : {QPoint(16, 16), QPoint(5, 20), QPoint(28, 8)})
      EXPECT_EQ(picture.pixelColor(x + p.x(), y + p.y()), icon.pixelColor(p)) << p.x() << "," << p.y();
    w->showNormal();
  });
}

// --- The keyboard ---------------------------------------------------------------------

TEST_F(EchoDlgTest, EmptyHostIsRefusedWithAnOwnedAlertByButtonAndByEnter) {
  BoxCatcher boxes;
  // No run has started while the alert is up: nothing is greyed.
  std::vector<BOOL> pingEnabledUnderAlert;
  // The hook runs while the alert is still up, the only moment at which a button greyed too early
  // would show.
  boxes.onBox = [&](QMessageBox*) { pingEnabledUnderAlert.push_back(dlg.GetDlgItem(IDC_PING)->IsWindowEnabled()); };
  QWidget* window = nullptr;
  RunModal(dlg, [&] {
    window = qtest::Window(dlg);
    qtest::Click(Control(dlg, IDC_PING));
    Host()->setFocus();
    PressKey(Qt::Key_Return);
    EXPECT_EQ(Transcript(), kStartBanner);
  });
  // One alert from the click and one from Enter.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  for (const qtest::BoxSeen& box : boxes.boxes) {
    EXPECT_EQ(box.text, "Not OK! please enter again!");
    EXPECT_EQ(box.caption, "tessaly_dialogs_test");
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    // Owner and caption tell the window's own alerts from the engine's, which have no owner and
    // the caption "Error".
    EXPECT_EQ(box.owner, window);
    EXPECT_EQ(box.nButtons, 1);
  }
  EXPECT_EQ(pingEnabledUnderAlert, (std::vector<BOOL>(2, TRUE)));
  // The empty host is refused before the resolver is asked for anything.
  EXPECT_TRUE(fake.lookups.empty());
}

TEST_F(EchoDlgTest, EnterInTheHostBoxPingsAndEnterOnAButtonPressesIt) {
  ScriptReplies();
  const INT_PTR result = RunModal(dlg, [&] {
    TypeHost("localhost");
    PressKey(Qt::Key_Return);
    EXPECT_EQ(Count(Transcript(), "Pinging localhost"), 1);
    Control(dlg, IDC_CLEAR)->setFocus();
    PressKey(Qt::Key_Return);
    EXPECT_EQ(Transcript(), kClearBanner);
    Control(dlg, IDC_SETTINGS)->setFocus();
    // The script has to exist before Enter is pressed, since the options dialog is modal and must
    // be closed by the script for the test to go on.
    qtest::DialogScript options("对话", [](QWidget*) { PressKey(Qt::Key_Escape); });
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(options.opened) << "Enter on Settings opens the options";
    EXPECT_EQ(Transcript(), kClearBanner);
    EXPECT_FALSE(dlg.Impl().bEnded) << "Enter never closes the window";
  });
  EXPECT_EQ(result, qtest::kLeftOpen);
  // Four requests are those of the single run from the host box; Enter on Clear and on Settings
  // added none.
  EXPECT_EQ(fake.sent.size(), 4u);
}

// One way to close the window: act carries it out, and name labels the case in the test's name and
// in messages.
struct CloseCase {
  const char* name;
  std::function<void(CEchoDlg&)> act;
};
// Without this googletest would print a failing case as raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class EchoDlgClose : public EchoDlgTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(EchoDlgClose, EndsTheWindow) {
  const INT_PTR result = RunModal(dlg, [&] { GetParam().act(dlg); });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(fake.sent.size(), 0u);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, EchoDlgClose,
    ::testing::Values(CloseCase{"Escape", [](CEchoDlg&) { PressKey(Qt::Key_Escape); }},
                      CloseCase{"CloseBox", [](CEchoDlg& d) { qtest::Window(d)->close(); }},
                      CloseCase{"SystemMenuClose", [](CEchoDlg& d) { d.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }}),
    [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

// --- The host box ------------------------------------------------------------------------

TEST_F(EchoDlgTest, APickedPresetIsTheHostAndTypedHostsStayOutOfTheList) {
  RunModal(dlg, [&] {
    TypeHost("abc");
    EXPECT_EQ(dlg.m_strHost, "abc");
    qtest::PickFromList(Host(), "localhost");
    EXPECT_EQ(dlg.m_strHost, "localhost");
    EXPECT_EQ(Host()->currentText(), "localhost");
    EXPECT_EQ(Host()->count(), 2);
  });
}

TEST_F(EchoDlgTest, HostBoxTakesOnlyWhatFitsItsWidth) {
  RunModal(dlg, [&] {
    TypeHost(QString(80, QLatin1Char('h')));
    // How many letters fit depends on the font, so only bounds are given: more than 10 get in and
    // fewer than 80. The letters past the limit are dropped and those before it stay.
    EXPECT_GT(dlg.m_strHost.size(), 10u);
    EXPECT_LT(dlg.m_strHost.size(), 80u);
    EXPECT_EQ(dlg.m_strHost, std::string(dlg.m_strHost.size(), 'h'));
  });
}

// --- Ping -------------------------------------------------------------------------------

TEST_F(EchoDlgTest, UnknownHostAddsOneLineEachTimeWithAndWithoutTheStamp) {
  RunModal(dlg, [&] {
    TypeHost("no such host");
    qtest::Click(Control(dlg, IDC_PING));
    qtest::Click(Control(dlg, IDC_PING));
    std::string added = Added(dlg);
    added = WithoutStamp(added);
    // "Unknown host!" and its line break are 14 characters, so what follows at 14 must begin with
    // the second stamp. The ASSERT also keeps substr(14) within the text.
    ASSERT_EQ(added.substr(0, 14), "Unknown host!\n");
    EXPECT_EQ(WithoutStamp(added.substr(14)), "Unknown host!\n");
    dlg.m_bShowDateTime = 0;
    qtest::Click(Control(dlg, IDC_PING));
    EXPECT_TRUE(Added(dlg).ends_with("Unknown host!\nUnknown host!\n"));
    EXPECT_EQ(Count(Added(dlg), "-"), 4) << "only the two stamps' hyphens: no separator";
    EXPECT_EQ(dlg.m_strAddress, "");
  });
  // Each click asks the resolver again, so a failed lookup is not remembered, and none of them
  // gets as far as opening a socket.
  EXPECT_EQ(fake.lookups, (std::vector<std::string>(3, "no such host")));
  EXPECT_EQ(fake.nSocketsOpened, 0);
}

TEST_F(EchoDlgTest, PingWritesStampHeaderRepliesStatisticsAndSeparatorAsTheyCome) {
  ScriptReplies();
  std::vector<BOOL> pingEnabled;
  std::vector<std::string> seenDuringRun;
  // The hook runs inside each receive, before that reply is written: the first call sees the
  // header alone, the fourth sees three replies.
  fake.onRecv = [&](fake::FakePlatform&) {
    pingEnabled.push_back(dlg.GetDlgItem(IDC_PING)->IsWindowEnabled());
    seenDuringRun.push_back(Transcript());
    // Enter and clicks during a run do nothing, now or later.
    QTest::keyClick(static_cast<QWidget*>(Host()->lineEdit()), Qt::Key_Return);
    QTest::mouseClick(Control(dlg, IDC_PING), Qt::LeftButton);
    // Enter still queued when the run ends is dropped too.
    if (pingEnabled.size() == 4)
      QCoreApplication::postEvent(Host()->lineEdit(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
  };
  RunModal(dlg, [&] {
    TypeHost("localhost");
    qtest::Click(Control(dlg, IDC_PING));
    // Lets the queued events be handled, among them the Enter posted at the last receive. Had it
    // survived, a second run would show in the transcript and in the count of sent requests.
    qtest::Settle();
    EXPECT_TRUE(dlg.GetDlgItem(IDC_PING)->IsWindowEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(IDC_PING)->HasFocus()) << "the clicked button has the focus again";
    EXPECT_EQ(WithoutStamp(Added(dlg)), Header("localhost") + kReply + kReply + kReply + kReply + kStats4 + kSeparator);
    EXPECT_EQ(dlg.m_strAddress, "127.0.0.1");
  });
  EXPECT_EQ(pingEnabled, (std::vector<BOOL>(4, FALSE)));
  ASSERT_EQ(seenDuringRun.size(), 4u);
  EXPECT_TRUE(seenDuringRun[0].ends_with(Header("localhost")));
  EXPECT_TRUE(seenDuringRun[3].ends_with(kReply + kReply + kReply)) << "each line shows as it is written";
  EXPECT_EQ(fake.sent.size(), 4u) << "one run only";
}

// A click gives the Ping button the keyboard, and the run then greys it: the
// focus must not fall through to the read-only transcript, whose caret would
// blink there for the whole run.
TEST_F(EchoDlgTest, ARunStartedByAClickLeavesTheFocusOffTheTranscript) {
  ScriptReplies();
  std::vector<std::string> focusDuringRun;
  fake.onRecv = [&](fake::FakePlatform&) {
    QWidget* w = QApplication::focusWidget();
    // The order matters: no focus or the bare window counts as nothing, then come the host box and
    // its inner line edit, then the log. Anything else is recorded by its class name, so a failure
    // says where the focus went.
    focusDuringRun.push_back(w == nullptr || w == qtest::Window(dlg)      ? "nothing"
                             : w == Host() || Host()->isAncestorOf(w)    ? "host box"
                             : w == Control(dlg, IDC_LOG)                ? "transcript"
                                                                         : w->metaObject()->className());
  };
  RunModal(dlg, [&] {
    TypeHost("localhost");
    qtest::Click(Control(dlg, IDC_PING));
    qtest::Settle();
    EXPECT_TRUE(dlg.GetDlgItem(IDC_PING)->HasFocus()) << "the clicked button has the focus again";
  });
  // Without the count, a run that received nothing would pass the loop below with no check made.
  ASSERT_EQ(focusDuringRun.size(), 4u);
  for (const std::string& where : focusDuringRun) EXPECT_TRUE(where == "nothing" || where == "host box") << where;
}

// What the user sees, not what a read of the text gives: each reply waits a
// little, as from a real host, and before each wait every line written so
// far is painted: the banner's two, the header, and the replies before it.
TEST_F(EchoDlgTest, EveryLineWrittenIsPaintedBeforeTheNextWait) {
  constexpr int kReplies = 6;
  // A reply time of 5 ms makes the run wait for each reply, and each such wait gives the watcher
  // one look.
  for (int i = 0; i < kReplies; ++i) fake.recvSteps.push_back(fake::RecvStep::Reply(5));
  std::vector<std::vector<InkRow>> painted;
  std::vector<QImage> images;
  // The watcher is declared after the two vectors it fills, so it is destroyed, and the old
  // desktop back in place, before they go.
  WaitWatcher watcher([&] {
    images.push_back(PaintedPane(dlg));
    painted.push_back(InkRows(images.back()));
  });
  RunModal(dlg, [&] {
    dlg.m_nCount = kReplies;
    TypeHost("localhost");
    qtest::Click(Control(dlg, IDC_PING));
    std::string replies;
    for (int i = 0; i < kReplies; ++i) replies += "Reply from 127.0.0.1: time=5ms \n";
    EXPECT_EQ(WithoutStamp(Added(dlg)),
              Header("localhost") + replies +
                  "\nPing statistics for 127.0.0.1:\n    Packets: Sent = 6, Received = 6, Lost = 0 (0% loss),\n"
                  "Approximate round trip times in milli-seconds:\n    Minimum = 5ms, Maximum = 5ms, Average = 5ms\n\n" +
                  kSeparator);
  });
  ASSERT_EQ(painted.size(), static_cast<std::size_t>(kReplies));
  for (int k = 0; k < kReplies; ++k) {
    const std::vector<InkRow>& rows = painted[static_cast<std::size_t>(k)];
    // Two banner lines and the header make 3 rows at the first wait; the sixth has five replies as
    // well, so 8. Stopping here on a mismatch also keeps the row indexes below in range.
    ASSERT_EQ(rows.size(), 3u + static_cast<std::size_t>(k)) << "lines on the screen at the wait for reply " << k + 1;
    // Every reply line is the same text, so the same pixels.
    const QImage& image = images[static_cast<std::size_t>(k)];
    // Row 3 is the first reply and serves as the model, so the comparison starts at row 4, the
    // second reply. At the first two waits there is nothing to compare yet.
    for (std::size_t r = 4; r < rows.size(); ++r) {
      // A line painted only in part would have fewer inked rows than the model.
      ASSERT_EQ(rows[r].height, rows[3].height);
      EXPECT_EQ(image.copy(0, rows[r].top, image.width(), rows[r].height),
                image.copy(0, rows[3].top, image.width(), rows[3].height))
          << "reply line " << r - 2 << " at the wait for reply " << k + 1;
    }
  }
}

TEST_F(EchoDlgTest, StatisticsOffPutsTheSeparatorRightAfterTheLastLine) {
  // The steps are used up in order, one for each request: the first is answered, the second times
  // out.
  fake.recvSteps.push_back(fake::RecvStep::Reply());
  fake.recvSteps.push_back(fake::RecvStep::Timeout());
  RunModal(dlg, [&] {
    dlg.m_bShowStats = 0;
    dlg.m_bShowDateTime = 0;
    dlg.m_nCount = 2;
    TypeHost("localhost");
    qtest::Click(Control(dlg, IDC_PING));
    EXPECT_EQ(Added(dlg), Header("localhost") + kReply + "timeout\n" + kSeparator);
  });
}

TEST_F(EchoDlgTest, ClearLeavesTheClearBannerAndTheNextPingStartsBelowIt) {
  ScriptReplies();
  RunModal(dlg, [&] {
    TypeHost("localhost");
    qtest::Click(Control(dlg, IDC_PING));
    qtest::Click(Control(dlg, IDC_CLEAR));
    EXPECT_EQ(Transcript(), kClearBanner);
    // Clear empties only the transcript. Host and address stay, so the next click pings again with
    // nothing typed.
    EXPECT_EQ(dlg.m_strHost, "localhost");
    EXPECT_EQ(dlg.m_strAddress, "127.0.0.1");
    dlg.m_nCount = 1;
    // The first run used up the scripted replies, so the second, cut to one request, needs one of
    // its own.
    fake.recvSteps.push_back(fake::RecvStep::Reply());
    qtest::Click(Control(dlg, IDC_PING));
    const std::string added = WithoutStamp(Added(dlg, kClearBanner));
    // The statistics for a single packet lie between these two parts, so only the beginning and
    // the end are compared.
    EXPECT_TRUE(added.starts_with(Header("localhost") + kReply));
    EXPECT_TRUE(added.ends_with(kSeparator));
  });
}

TEST_F(EchoDlgTest, EngineAlertsHaveNoOwnerAndTheRunStillEndsWithItsSeparator) {
  // Refuses the next socket that is opened, which is the one for this run.
  fake.socketResults.push_back(plat::WSAEACCES);
  BoxCatcher boxes;
  RunModal(dlg, [&] {
    dlg.m_bShowDateTime = 0;
    TypeHost("localhost");
    qtest::Click(Control(dlg, IDC_PING));
    // Statistics are switched on here, yet a run without a socket writes none: the separator
    // follows the header directly.
    EXPECT_EQ(Added(dlg), Header("localhost") + kSeparator);
    EXPECT_TRUE(dlg.GetDlgItem(IDC_PING)->IsWindowEnabled());
  });
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes[0].text, "WSASocket() failed!");
  for (const qtest::BoxSeen& box : boxes.boxes) {
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.owner, nullptr);
  }
}

// The remedy for a user whom the system allows no kind of socket: after the
// engine's alerts, once per Ping that was refused so, in a box of the
// window's own; the transcript is what the run wrote.
struct RemedyCase {
  const char* name;
  struct Step {
    const char* host;
    bool bRefused;        // the socket is refused with WSAEACCES
    bool bForWantOfRight;  // ... because the user has no right to any kind
  };
  std::vector<Step> pings;
  int nRemedies;
};
void PrintTo(const RemedyCase& c, std::ostream* os) { *os << c.name; }

class EchoDlgRemedy : public EchoDlgTest, public ::testing::WithParamInterface<RemedyCase> {};

TEST_P(EchoDlgRemedy, FollowsTheEngineAlertsOncePerRefusedPing) {
  BoxCatcher boxes;
  QWidget* window = nullptr;
  std::vector<std::string> added;
  RunModal(dlg, [&] {
    window = qtest::Window(dlg);
    dlg.m_bShowDateTime = 0;
    for (const RemedyCase::Step& ping : GetParam().pings) {
      // This is a standing flag, not a queued result, so it is set anew for each ping before the
      // click.
      fake.bRefusalIsForWantOfRight = ping.bForWantOfRight;
      if (ping.bRefused) fake.socketResults.push_back(plat::WSAEACCES);
      fake.recvSteps.push_back(fake::RecvStep::Reply());
      dlg.m_nCount = 1;
      // A ping only appends, so whatever lies beyond the old length is what this ping wrote.
      const std::string before = Transcript();
      // Typing replaces the selection. Without it the second host would be added to the first, as
      // in "localhostno such host".
      Host()->lineEdit()->selectAll();
      TypeHost(ping.host);
      qtest::Click(Control(dlg, IDC_PING));
      added.push_back(Transcript().substr(before.size()));
    }
  });
  int nRemedies = 0;
  // Set by an engine alert and taken back by each remedy, so two remedies in a row fail even when
  // their total is right. TwoRefusedPings must give alerts, remedy, alerts, remedy.
  bool bEngineAlertSince = false;
  for (const qtest::BoxSeen& box : boxes.boxes) {
    // A box with any text other than the advice is taken for an engine alert, and must then have
    // no owner.
    if (box.text != plat::NoSocketAdvice()) {
      EXPECT_EQ(box.owner, nullptr) << box.text;
      bEngineAlertSince = true;
      continue;
    }
    ++nRemedies;
    EXPECT_TRUE(bEngineAlertSince) << "the remedy came before the engine's alerts";
    bEngineAlertSince = false;
    EXPECT_EQ(box.owner, window);
    EXPECT_EQ(box.caption, "tessaly_dialogs_test");
    EXPECT_EQ(box.nButtons, 1);
  }
  EXPECT_EQ(nRemedies, GetParam().nRemedies);
  for (std::size_t i = 0; i < added.size(); ++i) {
    const RemedyCase::Step& ping = GetParam().pings[i];
    if (ping.bRefused && std::string(ping.host) == "localhost") {
      EXPECT_EQ(added[i], Header("localhost") + kSeparator) << "the transcript holds only what the run wrote";
    }
  }
}

// The last two cases follow a refused ping with one that is not refused: the count stays 1, so the
// earlier refusal must not bring up the remedy again.
INSTANTIATE_TEST_SUITE_P(
    Pings, EchoDlgRemedy,
    ::testing::Values(RemedyCase{"ForWantOfRight", {{"localhost", true, true}}, 1},
                      RemedyCase{"RefusedForAnotherReason", {{"localhost", true, false}}, 0},
                      RemedyCase{"TwoRefusedPings", {{"localhost", true, true}, {"localhost", true, true}}, 2},
                      RemedyCase{"ThenAnUnknownHost", {{"localhost", true, true}, {"no such host", false, false}}, 1},
                      RemedyCase{"ThenAPingThatWorks", {{"localhost", true, true}, {"localhost", false, false}}, 1}),
    [](const ::testing::TestParamInfo<RemedyCase>& i) { return std::string(i.param.name); });

TEST_F(EchoDlgTest, AFailedStartOfTheResolverIsAnOwnedAlert) {
  fake.startupResults.push_back(plat::WSASYSNOTREADY);
  // The lookup succeeds in spite of the failed startup, so the run can go on. The test thus shows
  // that the alert does not stop the ping: header, reply and separator all appear.
  fake.bLookupNeedsStartup = false;
  BoxCatcher boxes;
  QWidget* window = nullptr;
  RunModal(dlg, [&] {
    window = qtest::Window(dlg);
    dlg.m_bShowDateTime = 0;
    dlg.m_bShowStats = 0;
    dlg.m_nCount = 1;
    fake.recvSteps.push_back(fake::RecvStep::Reply());
    TypeHost("localhost");
    qtest::Click(Control(dlg, IDC_PING));
    EXPECT_EQ(Added(dlg), Header("localhost") + kReply + kSeparator);
  });
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "WSAStartup failed!");
  EXPECT_EQ(boxes.boxes[0].caption, "tessaly_dialogs_test");
  EXPECT_EQ(boxes.boxes[0].owner, window);
}

struct HostCase {
  const char* name;
  std::string host;
  // Decides both whether the fake resolver gets an entry for the host and which transcript is
  // expected.
  bool resolves;
};
void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

class EchoDlgHostText : public EchoDlgTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(EchoDlgHostText, ShowsInTheHeaderExactly) {
  const HostCase& c = GetParam();
  if (c.resolves) fake.hosts[c.host] = fake::HostEntry{c.host, {"127.0.0.1"}};
  fake.recvSteps.push_back(fake::RecvStep::Reply());
  RunModal(dlg, [&] {
    dlg.m_bShowDateTime = 0;
    dlg.m_bShowStats = 0;
    dlg.m_nCount = 1;
    // Texts too long to type come through the list, as a picked host does.
    static_cast<CComboBox*>(dlg.GetDlgItem(IDC_HOST))->AddString(c.host.c_str());
    qtest::PickFromList(Host(), QString::fromStdString(c.host));
    // The text must come through the box unchanged, with its spaces and its UTF-8 bytes, or the
    // checks below would be about another host.
    ASSERT_EQ(dlg.m_strHost, c.host);
    qtest::Click(Control(dlg, IDC_PING));
    EXPECT_EQ(Added(dlg), c.resolves ? Header(c.host) + kReply + kSeparator : "Unknown host!\n");
  });
  // The resolver gets the same text once, with no spaces trimmed.
  EXPECT_EQ(fake.lookups, std::vector<std::string>{c.host});
}

// Each text would expose one kind of mishandling: a length limit, trimming, a lossy change of
// encoding, or a host name used as a printf format.
INSTANTIATE_TEST_SUITE_P(
    Texts, EchoDlgHostText,
    ::testing::Values(HostCase{"Long", std::string(2000, 'a'), true},
                      HostCase{"SpacesOnly", "     ", false},
                      HostCase{"NonAscii", "主机.例子", true},
                      HostCase{"FormatDirectives", "%s%n%d%x", true}),
    [](const ::testing::TestParamInfo<HostCase>& i) { return std::string(i.param.name); });

// --- On real sockets ------------------------------------------------------------------------

TEST(EchoDlgLoopback, PingOf127001OverARawSocket) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to open a raw ICMP socket";
  // This is a plain TEST with no fixture, and the null platform is set before the dialog is made,
  // so the run goes to real sockets.
  plat::Install(nullptr);
  CEchoDlg dlg;
  RunModal(dlg, [&] {
    static_cast<CComboBox*>(dlg.GetDlgItem(IDC_HOST))->SetFocus();
    qtest::TypeText("127.0.0.1");
    qtest::Click(qtest::Control(dlg, IDC_PING));
    const std::string added = Added(dlg);
    // Real times and the date are not known beforehand, so the expected text is a pattern for
    // Like, and its fixed parts must hold no '#' or '*'. The star needs at least one digit:
    // "time=0ms" passes, "time<1ms" does not.
    std::string run = std::string(kStampPattern) + Header("127.0.0.1");
    for (int i = 0; i < 4; ++i) run += "Reply from 127.0.0.1: time=*ms \n";
    run += expected::Statistics("127.0.0.1", 4, 4, 0, 0, "*", "*", "*") + kSeparator;
    EXPECT_TRUE(Like(added, run)) << added;
    EXPECT_TRUE(dlg.GetDlgItem(IDC_PING)->IsWindowEnabled());
  });
}

}  // namespace
