// The reply-time graph as its user meets it: reached from the system menu and
// by Ctrl+G, left by Esc with the main window's focus as it was; what it
// paints, read back from a grab of the real widget; what a screen reader
// hears. Runs go over the scripted platform, whose replies take exactly the
// times the test gives them.
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "dialogs/CGraphDlg.h"
#include "framework/qt/AfxViewQt.h"
#include "res/resource.h"
#include "tests/support/dialogs/DialogFixture.h"

using qtest::Control;
using qtest::PressKey;
using qtest::RunModal;

namespace {

const std::string kGraphCaption = "响应时间图 - Tessaly";
const QString kGraphEntry = QStringLiteral("响应时间图(&G)...");

QRgb Rgb(DrawColour c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Where a time shows, worked out here from the plot's edges and the scale's
// top, not taken from the window's own arithmetic.
double ExpectedY(double ms, double top) {
  return CGraphDlg::kPlotBottom - ms * (CGraphDlg::kPlotBottom - CGraphDlg::kPlotTop) / top;
}

class GraphDlgTest : public dlgtest::MainWindowTest {
 protected:
  AfxViewWidget* Graph() { return dlg.GraphDlg().Impl().widget.data(); }
  bool GraphShown() { return Graph() != nullptr && Graph()->isVisible(); }
  std::string Summary() { return Graph()->Summary()->text().toStdString(); }
  QImage Grab() { return Graph()->Picture()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // The user comes back to the main window, types the host if it is not
  // there yet and presses Enter.
  void PingHost() {
    Main()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Main(), 5000));
    Host()->setFocus();
    if (Host()->currentText().isEmpty()) qtest::TypeText("localhost");
    PressKey(Qt::Key_Return);
    qtest::Settle();
  }

  // The rows of column x that hold colour c, between the plot's edges.
  static std::vector<int> RowsOf(const QImage& img, int x, DrawColour c) {
    std::vector<int> rows;
    for (int y = CGraphDlg::kPlotTop; y <= CGraphDlg::kPlotBottom; ++y)
      if (img.pixel(x, y) == Rgb(c)) rows.push_back(y);
    return rows;
  }

  // Closes a graph left open by a failing check.
  void TearDown() override {
    if (GraphShown()) dlg.GraphDlg().Close();
    dlgtest::MainWindowTest::TearDown();
  }
};

// The figures of the transcript's statistics block, as the summary writes
// them in its own labels.
std::string SummaryFromStatistics(const std::string& transcript) {
  std::smatch p, t;
  const std::regex packets(R"(Sent = (\d+), Received = (\d+), Lost = (\d+) \((\d+)% loss\))");
  const std::regex times(R"(Minimum = (\d+)ms, Maximum = (\d+)ms, Average = (\d+)ms)");
  if (!std::regex_search(transcript, p, packets) || !std::regex_search(transcript, t, times)) return "no statistics";
  return "发送 = " + p[1].str() + "，接收 = " + p[2].str() + "，丢失 = " + p[3].str() + " (" + p[4].str() +
         "% 丢失)，最小 = " + t[1].str() + "ms，平均 = " + t[3].str() + "ms，最大 = " + t[2].str() + "ms";
}

// --- Reaching it and leaving it -----------------------------------------------------------

TEST_F(GraphDlgTest, TheMenuEntryOpensTheGraphBesideTheWindow) {
  RunModal(dlg, [&] {
    bool opened = false;
    QTimer pick;
    pick.setInterval(5);
    QObject::connect(&pick, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (opened || menu == nullptr || !menu->isVisible()) return;
      opened = true;
      for (QAction* a : menu->actions())
        if (a->text() == kGraphEntry) {
          EXPECT_EQ(a->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
          menu->setActiveAction(a);
        }
      QTest::keyClick(menu, Qt::Key_Return);
    });
    pick.start();
    // The graph's entry is not About's, though About's check masks bits off.
    qtest::DialogScript about("关于 Tessaly", [](QWidget* box) { box->close(); });
    PressKey(Qt::Key_Space, Qt::AltModifier);
    qtest::Settle();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(about.opened);
    ASSERT_TRUE(GraphShown());
    EXPECT_EQ(Graph()->windowTitle().toStdString(), kGraphCaption);
    EXPECT_EQ(Graph()->parentWidget(), Main()) << "owned by the main window";
    EXPECT_FALSE(Graph()->isModal());
    EXPECT_FALSE(dlg.Impl().bEnded);
  });
}

// The graph's command and its low bits open the graph and nothing else; the
// About entry's command still opens About; the system's own commands still go
// to the system.
TEST_F(GraphDlgTest, CommandsOpenTheirOwnWindowsAndTheSystemsStayTheSystems) {
  RunModal(dlg, [&] {
    for (UINT id = IDM_GRAPH; id < IDM_GRAPH + 0x10; ++id) {
      qtest::DialogScript about("关于 Tessaly", [](QWidget* box) { box->close(); });
      dlg.SendMessage(WM_SYSCOMMAND, id, 0);
      qtest::Settle();
      EXPECT_FALSE(about.opened) << "id " << id;
      EXPECT_TRUE(GraphShown()) << "id " << id;
      dlg.GraphDlg().Close();
    }
    {
      qtest::DialogScript about("关于 Tessaly", [](QWidget* box) { box->close(); });
      dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
      EXPECT_TRUE(about.opened);
      EXPECT_FALSE(GraphShown());
    }
    dlg.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    qtest::Settle();
    EXPECT_TRUE(dlg.IsIconic()) << "SC_MINIMIZE went to the system";
    EXPECT_FALSE(GraphShown());
    Main()->showNormal();
    qtest::Settle();
  });
}

TEST_F(GraphDlgTest, CtrlGOpensItAndEscGivesTheWindowItsFocusBack) {
  RunModal(dlg, [&] {
    QWidget* clear = Control(dlg, IDC_CLEAR);
    clear->setFocus();
    qtest::Settle();
    ASSERT_EQ(QApplication::focusWidget(), clear);
    PressKey(Qt::Key_G, Qt::ControlModifier);
    qtest::Settle();
    ASSERT_TRUE(GraphShown());
    EXPECT_TRUE(QTest::qWaitForWindowActive(Graph(), 5000));
    QTest::keyClick(Graph(), Qt::Key_Escape);
    qtest::Settle();
    EXPECT_FALSE(GraphShown());
    EXPECT_FALSE(dlg.Impl().bEnded) << "Esc closed the graph, not the window";
    EXPECT_TRUE(QTest::qWaitForWindowActive(Main(), 5000));
    EXPECT_EQ(QApplication::focusWidget(), clear);
  });
}

TEST_F(GraphDlgTest, AScreenReaderHearsTheNameAndTheSummary) {
  fake.recvSteps = {fake::RecvStep::Reply(4), fake::RecvStep::Reply(6)};
  RunModal(dlg, [&] {
    dlg.m_nCount = 2;
    PingHost();
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    ASSERT_TRUE(GraphShown());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Graph());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name).toStdString(), kGraphCaption);
    const std::string summary = "发送 = 2，接收 = 2，丢失 = 0 (0% 丢失)，最小 = 4ms，平均 = 5ms，最大 = 6ms，抖动 = 2ms";
    EXPECT_EQ(window->text(QAccessible::Description).toStdString(), summary);
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(Graph()->Summary());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(QAccessible::Name).toStdString(), summary);
  });
}

// --- What it paints -------------------------------------------------------------------------

TEST_F(GraphDlgTest, KnownTimesGiveMarksAtTheirHeightsAndLostOnesRedAtTheTop) {
  const std::vector<int> times = {10, 20, 40, -1, 30, -1, 5, 25};  // -1: no reply
  for (int t : times) fake.recvSteps.push_back(t >= 0 ? fake::RecvStep::Reply(t) : fake::RecvStep::Timeout(1000));
  RunModal(dlg, [&] {
    dlg.m_nCount = static_cast<UINT>(times.size());
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    PingHost();
    ASSERT_TRUE(GraphShown());
    const QImage img = Grab();
    const int n = static_cast<int>(times.size());
    const double top = 50;  // 40 ms at most: ticks of 10 up to 50
    for (int i = 0; i < n; ++i) {
      const int x = CGraphDlg::kPlotLeft + (2 * i + 1) * (CGraphDlg::kPlotRight - CGraphDlg::kPlotLeft) / (2 * n);
      const std::vector<int> red = RowsOf(img, x, CGraphDlg::kLostColour);
      const std::vector<int> marks = RowsOf(img, x, CGraphDlg::kReplyColour);
      if (times[i] < 0) {
        EXPECT_TRUE(marks.empty()) << "request " << i;
        ASSERT_FALSE(red.empty()) << "request " << i << " lost but not red";
        EXPECT_EQ(red.front(), CGraphDlg::kPlotTop) << "request " << i << " red at the top edge";
        continue;
      }
      EXPECT_TRUE(red.empty()) << "request " << i;
      ASSERT_FALSE(marks.empty()) << "request " << i << " has no mark";
      const double centre = (marks.front() + marks.back()) / 2.0;
      EXPECT_LE(std::abs(centre - ExpectedY(times[i], top)), 1.0)
          << "request " << i << " at " << centre << ", wanted " << ExpectedY(times[i], top);
      EXPECT_EQ(img.pixel(x - 1, static_cast<int>(centre)), Rgb(CGraphDlg::kReplyColour)) << "three pixels wide";
    }
    // Minimum 5, average 130 / 6 = 21, maximum 40: a line of its colour at each.
    const int xLine = CGraphDlg::kPlotLeft + 3;
    EXPECT_EQ(img.pixel(xLine, qRound(ExpectedY(5, top))), Rgb(CGraphDlg::kMinColour));
    EXPECT_EQ(img.pixel(xLine, qRound(ExpectedY(21, top))), Rgb(CGraphDlg::kAvgColour));
    EXPECT_EQ(img.pixel(xLine, qRound(ExpectedY(40, top))), Rgb(CGraphDlg::kMaxColour));
    // The summary says what the statistics block says, and the jitter:
    // |20-10| + |40-20| + |30-40| + |5-30| + |25-5| = 85 over 5.
    EXPECT_EQ(Summary(), SummaryFromStatistics(Transcript()) + "，抖动 = 17ms");
    EXPECT_EQ(Summary(), "发送 = 8，接收 = 6，丢失 = 2 (25% 丢失)，最小 = 5ms，平均 = 21ms，最大 = 40ms，抖动 = 17ms");
  });
}

TEST_F(GraphDlgTest, FiveThousandRequestsStaySharp) {
  constexpr int n = 5000;
  for (int i = 0; i < n; ++i)
    fake.recvSteps.push_back(i % 97 == 0 ? fake::RecvStep::Timeout(10) : fake::RecvStep::Reply(20 + (i % 7) * 10));
  RunModal(dlg, [&] {
    dlg.m_nCount = n;
    dlg.m_nTimeout = 10;
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    PingHost();
    const QImage img = Grab();
    // Inside the plot (left of the lines' labels) only the picture's own
    // colours: no blend of marks drawn over each other.
    const std::set<QRgb> own = {Rgb(0xFFFFFF), Rgb(RGB(225, 225, 225)), Rgb(CGraphDlg::kReplyColour),
                                Rgb(CGraphDlg::kLostColour), Rgb(CGraphDlg::kMinColour), Rgb(CGraphDlg::kAvgColour),
                                Rgb(CGraphDlg::kMaxColour), Rgb(0)};
    int nLostColumns = 0;
    for (int x = CGraphDlg::kPlotLeft + 1; x < CGraphDlg::kPlotRight - 120; ++x) {
      for (int y = CGraphDlg::kPlotTop; y <= CGraphDlg::kPlotBottom; ++y)
        ASSERT_TRUE(own.count(img.pixel(x, y)) == 1) << "a blended pixel at " << x << "," << y;
      if (img.pixel(x, CGraphDlg::kPlotTop) == Rgb(CGraphDlg::kLostColour)) ++nLostColumns;
      // Each column spans its requests' times, 20 to 80 ms on a scale to 100.
      const std::vector<int> marks = RowsOf(img, x, CGraphDlg::kReplyColour);
      ASSERT_FALSE(marks.empty()) << "column " << x;
      // A column with a lost request may lack one of the seven times.
      if (img.pixel(x, CGraphDlg::kPlotTop) == Rgb(CGraphDlg::kLostColour)) continue;
      EXPECT_LE(std::abs(marks.front() - (ExpectedY(80, 100) - 1)), 1.0) << "column " << x;
      EXPECT_LE(std::abs(marks.back() - (ExpectedY(20, 100) + 1)), 1.0) << "column " << x;
    }
    // One request in 97 lost: a red column for each, one pixel wide.
    EXPECT_GE(nLostColumns, 30);
    EXPECT_LE(nLostColumns, 45);
    EXPECT_NE(Summary().find("发送 = 5000，"), std::string::npos) << Summary();
  });
}

TEST_F(GraphDlgTest, ANewPingStartsANewPictureAndClearLeavesIt) {
  fake.recvSteps = {fake::RecvStep::Reply(8), fake::RecvStep::Reply(9), fake::RecvStep::Reply(30)};
  RunModal(dlg, [&] {
    dlg.m_nCount = 2;
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    PingHost();
    const std::string first = Summary();
    EXPECT_NE(first.find("发送 = 2，"), std::string::npos) << first;
    const QImage before = Grab();
    qtest::Click(Control(dlg, IDC_CLEAR));
    qtest::Settle();
    EXPECT_EQ(Summary(), first);
    EXPECT_EQ(Grab(), before) << "Clear changed the picture";
    dlg.m_nCount = 1;
    PingHost();
    EXPECT_EQ(Summary(), "发送 = 1，接收 = 1，丢失 = 0 (0% 丢失)，最小 = 30ms，平均 = 30ms，最大 = 30ms，抖动 = 0ms");
  });
}

TEST_F(GraphDlgTest, ItFollowsTheRunAsItGoes) {
  for (int i = 0; i < 4; ++i) fake.recvSteps.push_back(fake::RecvStep::Reply(10 * (i + 1)));
  std::vector<std::string> seen;
  fake.onRecv = [&](fake::FakePlatform&) {
    // The screen's next frame comes while the request waits.
    QCoreApplication::processEvents();
    if (Graph() != nullptr) seen.push_back(Summary().substr(0, Summary().find("，")));
  };
  RunModal(dlg, [&] {
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    PingHost();
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"发送 = 0", "发送 = 1", "发送 = 2", "发送 = 3"}));
}

}  // namespace
