// The reply-time graph as its user meets it: reached from the system menu and
// by Ctrl+G, left by Esc with the main window's focus as it was; what it
// paints, read back from a grab of the real widget; what a screen reader
// hears. Runs go over the scripted platform, whose replies take exactly the
// times the test gives them.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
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
  static std::vector<int> RowsOf(const QImage& img, int x, DrawColour c,
                                 const graph::Plot& plot = graph::PlotFor(CGraphDlg::kWidth, CGraphDlg::kHeight)) {
    std::vector<int> rows;
    for (int y = plot.top; y <= plot.bottom; ++y)
      if (img.pixel(x, y) == Rgb(c)) rows.push_back(y);
    return rows;
  }

  // Of the rows by y (which may fall between two), the one where more of
  // the line's colour shows.
  static int LineRow(const QImage& img, double y, DrawColour c) {
    int best = static_cast<int>(y), most = -1;
    for (int row = static_cast<int>(y) - 1; row <= static_cast<int>(y) + 1; ++row) {
      if (row < 0 || row >= img.height()) continue;
      int n = 0;
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, row) == Rgb(c);
      if (n > most) {
        most = n;
        best = row;
      }
    }
    return best;
  }

  // The pointer moves over the widget to a point.
  static void MoveOver(QWidget* w, const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    qtest::Settle();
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
      // A line may pass through the mark's middle row; the rows by it are the mark's.
      EXPECT_EQ(img.pixel(x - 1, static_cast<int>(centre) + 1), Rgb(CGraphDlg::kReplyColour)) << "three pixels wide";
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
                                Rgb(CGraphDlg::kSpreadColour), Rgb(CGraphDlg::kLostColour),
                                Rgb(CGraphDlg::kMinColour), Rgb(CGraphDlg::kAvgColour),
                                Rgb(CGraphDlg::kMaxColour), Rgb(0)};
    int nLostColumns = 0;
    for (int x = CGraphDlg::kPlotLeft + 1; x < CGraphDlg::kPlotRight - 120; ++x) {
      for (int y = CGraphDlg::kPlotTop; y <= CGraphDlg::kPlotBottom; ++y)
        ASSERT_TRUE(own.count(img.pixel(x, y)) == 1) << "a blended pixel at " << x << "," << y;
      if (img.pixel(x, CGraphDlg::kPlotTop) == Rgb(CGraphDlg::kLostColour)) ++nLostColumns;
      // Each column's nine requests spread faintly over their times, 20 to
      // 80 ms on a scale to 100; the median, a line through it, lies
      // between them.
      const std::vector<int> spread = RowsOf(img, x, CGraphDlg::kSpreadColour);
      const std::vector<int> median = RowsOf(img, x, CGraphDlg::kReplyColour);
      ASSERT_FALSE(spread.empty()) << "column " << x;
      ASSERT_FALSE(median.empty()) << "column " << x;
      EXPECT_LE(median.size(), 3u) << "column " << x << ": the median is a line, not a band";
      EXPECT_GT(median.front(), spread.front()) << "column " << x;
      EXPECT_LT(median.back(), spread.back()) << "column " << x;
      if (img.pixel(x, CGraphDlg::kPlotTop) == Rgb(CGraphDlg::kLostColour)) continue;
      EXPECT_LE(std::abs(spread.front() - ExpectedY(80, 100)), 1.5) << "column " << x;
      EXPECT_LE(std::abs(spread.back() - ExpectedY(20, 100)), 1.5) << "column " << x;
    }
    // One request in 97 lost: a red mark for each column that holds one,
    // one pixel wide and as long as the column's share lost (1 of 9: one row).
    EXPECT_GE(nLostColumns, 30);
    EXPECT_LE(nLostColumns, 60);
    EXPECT_NE(Summary().find("发送 = 5000，"), std::string::npos) << Summary();
  });
}

// 5,000 requests, 5 % lost, 0 to 30 ms: the lines still run across the
// marks and each label stands on its own plate, legible.
TEST_F(GraphDlgTest, LinesAndLabelsShowOverFiveThousandMarks) {
  constexpr int n = 5000;
  for (int i = 0; i < n; ++i)
    fake.recvSteps.push_back(i % 20 == 7 ? fake::RecvStep::Timeout(10) : fake::RecvStep::Reply((i * 7919) % 31));
  RunModal(dlg, [&] {
    dlg.m_nCount = n;
    dlg.m_nTimeout = 10;
    PingHost();
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    qtest::Settle();
    const QImage img = Grab();
    const double top = 40;  // 30 ms at most: ticks of 10 up to 40
    for (auto [ms, colour] : {std::pair{0, CGraphDlg::kMinColour}, std::pair{30, CGraphDlg::kMaxColour}}) {
      const int y = LineRow(img, ExpectedY(ms, top), colour);
      int nOn = 0;
      for (int x = CGraphDlg::kPlotLeft + 1; x < CGraphDlg::kPlotRight; ++x) nOn += img.pixel(x, y) == Rgb(colour);
      EXPECT_GE(nOn, (CGraphDlg::kPlotRight - CGraphDlg::kPlotLeft) * 7 / 10) << ms << " ms: the line is covered";
    }
    // The average, 15 ms, over the columns' spreads, and its label.
    std::smatch m;
    const std::string summary = Summary();
    ASSERT_TRUE(std::regex_search(summary, m, std::regex("平均 = (\\d+)ms")));
    const int avg = std::stoi(m[1].str());
    const int yAvg = LineRow(img, ExpectedY(avg, top), CGraphDlg::kAvgColour);
    int nAvg = 0;
    for (int x = CGraphDlg::kPlotLeft + 1; x < CGraphDlg::kPlotRight; ++x) nAvg += img.pixel(x, yAvg) == Rgb(CGraphDlg::kAvgColour);
    EXPECT_GE(nAvg, (CGraphDlg::kPlotRight - CGraphDlg::kPlotLeft) * 7 / 10) << "the average line is covered";
    // Each label: text of its colour at the plot's right end, on a plate
    // with nothing of the marks on it.
    for (auto [ms, colour] : {std::pair{0, CGraphDlg::kMinColour}, std::pair{avg, CGraphDlg::kAvgColour},
                              std::pair{30, CGraphDlg::kMaxColour}}) {
      const int y = LineRow(img, ExpectedY(ms, top), colour);
      int nText = 0;
      for (int yy = std::max(CGraphDlg::kPlotTop, y - 16); yy <= std::min(CGraphDlg::kPlotBottom - 1, y + 16); ++yy)
        for (int x = CGraphDlg::kPlotRight - 70; x < CGraphDlg::kPlotRight - 2; ++x) {
          if (yy == y) continue;
          // Text of the label's colour, smoothed against its white plate.
          const QColor c(img.pixel(x, yy));
          const QColor want(Rgb(colour));
          const auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
          };
          if (c != QColor(Qt::white) && distance(c, want) * 5 < distance(QColor(Qt::white), want) * 3) ++nText;
        }
            EXPECT_GE(nText, 12) << "no label for " << ms << " ms";
    }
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

// --- Opened at any time ------------------------------------------------------------------

// Ctrl+G in the middle of a run opens the graph at once, and it shows the
// requests that went before it opened.
TEST_F(GraphDlgTest, OpenedDuringARunItShowsTheRequestsBeforeIt) {
  const std::vector<int> times = {10, 20, -1, 40, 15, 25, 35, 5};
  for (int t : times) fake.recvSteps.push_back(t >= 0 ? fake::RecvStep::Reply(t) : fake::RecvStep::Timeout(1000));
  std::string atOpen;
  bool bShownDuringRun = false;
  fake.onRecv = [&](fake::FakePlatform& p) {
    if (p.nRecvCalls != 6) return;
    // The user presses Ctrl+G in the main window as the sixth request waits.
    QTest::keyClick(Main(), Qt::Key_G, Qt::ControlModifier);
    bShownDuringRun = GraphShown();
    if (bShownDuringRun) atOpen = Summary();
  };
  RunModal(dlg, [&] {
    dlg.m_nCount = static_cast<UINT>(times.size());
    PingHost();
    ASSERT_TRUE(bShownDuringRun) << "Ctrl+G did nothing during the run";
    EXPECT_EQ(atOpen.substr(0, atOpen.find("，")), "发送 = 5");
    const QImage img = Grab();
    const int n = static_cast<int>(times.size());
    for (int i = 0; i < n; ++i) {
      const int x = CGraphDlg::XOf(i, n, graph::PlotFor(CGraphDlg::kWidth, CGraphDlg::kHeight));
      if (times[i] < 0)
        EXPECT_FALSE(RowsOf(img, x, CGraphDlg::kLostColour).empty()) << "request " << i;
      else
        EXPECT_FALSE(RowsOf(img, x, CGraphDlg::kReplyColour).empty()) << "request " << i << " before the graph opened";
    }
  });
}

// During a run the window's menu opens without holding the run up, with
// the graph's entry enabled; choosing it opens the graph.
TEST_F(GraphDlgTest, TheMenuEntryOpensItDuringARun) {
  for (int i = 0; i < 6; ++i) fake.recvSteps.push_back(fake::RecvStep::Reply(5 + i));
  bool bPicked = false;
  fake.onRecv = [&](fake::FakePlatform& p) {
    if (p.nRecvCalls == 2) QTest::keyClick(Main(), Qt::Key_Space, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (bPicked || menu == nullptr) return;
    for (QAction* a : menu->actions())
      if (a->text() == kGraphEntry && a->isEnabled()) {
        bPicked = true;
        a->trigger();
        menu->close();
      }
  };
  RunModal(dlg, [&] {
    dlg.m_nCount = 6;
    PingHost();
    EXPECT_TRUE(bPicked) << "no enabled graph entry in the menu during the run";
    EXPECT_TRUE(GraphShown());
    EXPECT_EQ(Summary().substr(0, Summary().find("，")), "发送 = 6");
  });
}

// A run stopped by Esc after four of eight: the axis spans the four sent.
TEST_F(GraphDlgTest, TheAxisCountsTheRequestsSent) {
  for (int i = 0; i < 8; ++i) fake.recvSteps.push_back(fake::RecvStep::Reply(10));
  fake.onRecv = [&](fake::FakePlatform& p) {
    if (p.nRecvCalls == 4) QTest::keyClick(Main(), Qt::Key_Escape);
  };
  RunModal(dlg, [&] {
    dlg.m_nCount = 8;
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    PingHost();
    EXPECT_EQ(dlg.GraphDlg().Picture().Sent(), 4);
    EXPECT_EQ(dlg.GraphDlg().Picture().Slots(), 4);
    const QImage img = Grab();
    // The fourth request stands where the last of four stands.
    const graph::Plot plot = graph::PlotFor(CGraphDlg::kWidth, CGraphDlg::kHeight);
    EXPECT_FALSE(RowsOf(img, CGraphDlg::XOf(3, 4, plot), CGraphDlg::kReplyColour).empty());
    EXPECT_TRUE(RowsOf(img, CGraphDlg::XOf(7, 8, plot), CGraphDlg::kReplyColour).empty())
        << "room left for the four never sent";
  });
}

// --- Its size ---------------------------------------------------------------------------------

TEST_F(GraphDlgTest, ResizedItIsLaidOutAgain) {
  const std::vector<int> times = {10, 40, -1, 25};
  for (int t : times) fake.recvSteps.push_back(t >= 0 ? fake::RecvStep::Reply(t) : fake::RecvStep::Timeout(1000));
  RunModal(dlg, [&] {
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    PingHost();
    const QSize before = Graph()->Picture()->size();
    EXPECT_EQ(before, QSize(CGraphDlg::kWidth, CGraphDlg::kHeight));
    Graph()->resize(Graph()->size() * 2);
    qtest::Settle();
    const QSize after = Graph()->Picture()->size();
    ASSERT_GT(after.width(), 2 * before.width() - 40);
    ASSERT_GT(after.height(), 2 * before.height() - 80);
    const QImage img = Grab();
    ASSERT_EQ(img.size(), after);
    const graph::Plot plot = graph::PlotFor(after.width(), after.height());
    // The axes at the new plot's edges.
    EXPECT_EQ(img.pixel(plot.left, plot.top + 5), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(plot.right - 5, plot.bottom), qRgb(0, 0, 0));
    // Ten ticks now fit: 40 ms at most on ticks of 5 up to 45.
    const double top = 45;
    const auto yOf = [&](double ms) { return plot.bottom - ms * plot.Height() / top; };
    for (int i = 0; i < 4; ++i) {
      const int x = CGraphDlg::XOf(i, 4, plot);
      const std::vector<int> marks = RowsOf(img, x, CGraphDlg::kReplyColour, plot);
      if (times[i] < 0) {
        EXPECT_TRUE(marks.empty());
        continue;
      }
      ASSERT_FALSE(marks.empty()) << "request " << i;
      EXPECT_LE(std::abs((marks.front() + marks.back()) / 2.0 - yOf(times[i])), 1.0) << "request " << i;
    }
    // A grid line at each tick of 5 ms (10, 25 and 40 have the lines).
    for (int ms : {5, 15, 20, 30, 35, 45})
      EXPECT_EQ(img.pixel(plot.left + 2, qRound(yOf(ms))), Rgb(RGB(225, 225, 225))) << ms << " ms";
    // Never smaller than its least size.
    Graph()->resize(10, 10);
    qtest::Settle();
    EXPECT_GE(Graph()->Picture()->width(), graph::kMinWidth);
    EXPECT_GE(Graph()->Picture()->height(), graph::kMinHeight);
  });
}

// --- Values under the pointer and from the keys ---------------------------------------------

TEST_F(GraphDlgTest, ThePointerAndTheKeysTellOfEachRequest) {
  const std::vector<int> times = {12, 40, -1, 25};
  for (int t : times) fake.recvSteps.push_back(t >= 0 ? fake::RecvStep::Reply(t) : fake::RecvStep::Timeout(1000));
  RunModal(dlg, [&] {
    PingHost();
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    ASSERT_TRUE(GraphShown());
    QWidget* plotWidget = Graph()->Picture();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Graph(), 5000));
    EXPECT_EQ(Graph()->focusWidget(), plotWidget) << "the picture takes the window's keyboard";
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(plotWidget);
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->text(QAccessible::Name).toStdString(), "响应时间图");
    const auto point = [&] { return Graph()->PointLine()->text().toStdString(); };
    const auto heard = [&] { return acc->text(QAccessible::Name).toStdString(); };
    const graph::Plot plot = graph::PlotFor(plotWidget->width(), plotWidget->height());
    // The pointer over the third request, then the second.
    MoveOver(plotWidget, QPoint(CGraphDlg::XOf(2, 4, plot), 100));
    EXPECT_EQ(point(), "请求 3：丢失");
    MoveOver(plotWidget, QPoint(CGraphDlg::XOf(1, 4, plot) + 3, 200));
    EXPECT_EQ(point(), "请求 2：40ms");
    // The keys, as a screen reader hears them.
    const std::vector<std::pair<Qt::Key, std::string>> walk = {
        {Qt::Key_Right, "请求 1：12ms"}, {Qt::Key_Right, "请求 2：40ms"}, {Qt::Key_Right, "请求 3：丢失"},
        {Qt::Key_Right, "请求 4：25ms"}, {Qt::Key_Right, "请求 4：25ms"}, {Qt::Key_Home, "请求 1：12ms"},
        {Qt::Key_Left, "请求 1：12ms"},  {Qt::Key_End, "请求 4：25ms"},   {Qt::Key_Left, "请求 3：丢失"}};
    for (const auto& [key, text] : walk) {
      QTest::keyClick(plotWidget, key);
      EXPECT_EQ(point(), text);
      EXPECT_EQ(heard(), text);
      EXPECT_EQ(acc->text(QAccessible::Description).toStdString(), text);
    }
    EXPECT_EQ(dlg.GraphDlg().Current(), 2);
    EXPECT_TRUE(GraphShown()) << "the keys closed the graph";
  });
}

TEST_F(GraphDlgTest, OverFiveThousandTheColumnsTellTheirSpan) {
  constexpr int n = 5000;
  for (int i = 0; i < n; ++i)
    fake.recvSteps.push_back(i < 9 && i == 4 ? fake::RecvStep::Timeout(10) : fake::RecvStep::Reply(10 + i % 9));
  RunModal(dlg, [&] {
    dlg.m_nCount = n;
    dlg.m_nTimeout = 10;
    PingHost();
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    QWidget* plotWidget = Graph()->Picture();
    const graph::Plot plot = graph::PlotFor(plotWidget->width(), plotWidget->height());
    MoveOver(plotWidget, QPoint(plot.left, 100));
    // The first column holds requests 1 to 9: 10 to 18 ms, the fifth lost.
    EXPECT_EQ(Graph()->PointLine()->text().toStdString(), "请求 1–9：中位 15ms (10ms–18ms)，丢失 1 个 (11%)");
  });
}

// --- In the theme's colours -------------------------------------------------------------

// The contrast of two colours as WCAG weighs it: 1 to 21.
double Contrast(DrawColour a, DrawColour b) {
  const auto luminance = [](DrawColour c) {
    double l = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
      const double v = ((c >> (8 * i)) & 0xFF) / 255.0;
      l += weights[i] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return l;
  };
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// On any ground a theme gives, every mark and line stands out from it as
// much as on white, or at least as much as a graphic needs (3:1); so does
// the median from the faint spread around it, and the muted text is as
// legible as it is on white.
TEST(GraphColours, OnEveryGroundTheMarksStandOutAsOnWhite) {
  const graph::Colours white = graph::ColoursOn(RGB(255, 255, 255), RGB(0, 0, 0));
  const auto enough = [](double onWhite) { return std::min(3.0, 0.75 * onWhite); };
  struct Ground {
    const char* name;
    DrawColour paper, ink;
  };
  const Ground grounds[] = {{"white", RGB(255, 255, 255), RGB(0, 0, 0)},
                            {"light grey", RGB(240, 240, 240), RGB(20, 20, 20)},
                            {"Adwaita dark", RGB(45, 45, 45), RGB(238, 238, 236)},
                            {"black", RGB(0, 0, 0), RGB(255, 255, 255)},
                            {"dark blue", RGB(20, 30, 60), RGB(220, 220, 220)}};
  for (const Ground& g : grounds) {
    const graph::Colours c = graph::ColoursOn(g.paper, g.ink);
    EXPECT_EQ(c.background, g.paper) << g.name;
    EXPECT_EQ(c.ink, g.ink) << g.name;
    const std::pair<DrawColour, DrawColour> marks[] = {
        {c.reply, white.reply}, {c.lost, white.lost}, {c.min, white.min}, {c.avg, white.avg}, {c.max, white.max}};
    for (const auto& [mine, plain] : marks)
      EXPECT_GE(Contrast(mine, g.paper), enough(Contrast(plain, RGB(255, 255, 255))))
          << g.name << ": colour " << std::hex << mine << " is harder to see than " << plain << " on white";
    EXPECT_GE(Contrast(c.muted, g.paper), 4.5) << g.name;
    EXPECT_GE(Contrast(c.reply, c.spread), enough(Contrast(white.reply, white.spread))) << g.name;
    // The spread and the grid are faint, but there.
    EXPECT_GT(Contrast(c.spread, g.paper), 1.2) << g.name;
    EXPECT_GT(Contrast(c.grid, g.paper), 1.1) << g.name;
  }
}

// Under a dark palette the graph is painted on the palette's ground with
// its text, in the marks' colours for a dark ground.
TEST_F(GraphDlgTest, UnderADarkPaletteItIsPaintedInItsColours) {
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  dark.setColor(QPalette::Base, QColor(45, 45, 45));
  dark.setColor(QPalette::Text, QColor(238, 238, 236));
  dark.setColor(QPalette::Window, QColor(53, 53, 53));
  dark.setColor(QPalette::WindowText, QColor(238, 238, 236));
  QApplication::setPalette(dark);
  const graph::Colours c = graph::ColoursOn(RGB(45, 45, 45), RGB(238, 238, 236));
  const std::vector<int> times = {10, 20, -1, 40};
  for (int t : times) fake.recvSteps.push_back(t >= 0 ? fake::RecvStep::Reply(t) : fake::RecvStep::Timeout(1000));
  RunModal(dlg, [&] {
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    PingHost();
    qtest::Settle();
    const QImage img = Grab();
    const graph::Plot plot = graph::PlotFor(img.width(), img.height());
    EXPECT_EQ(img.pixel(plot.left + 5, plot.top + 30), Rgb(c.background)) << "not on the palette's ground";
    EXPECT_EQ(img.pixel(plot.left, plot.top + 30), Rgb(c.ink)) << "the axis is not in the palette's text";
    for (int i = 0; i < 4; ++i) {
      const int x = CGraphDlg::XOf(i, 4, plot);
      EXPECT_FALSE(RowsOf(img, x, times[i] < 0 ? c.lost : c.reply, plot).empty()) << "request " << i;
    }
    // The lines at the minimum and the maximum, across the plot.
    for (auto [ms, colour] : {std::pair{10, c.min}, std::pair{40, c.max}}) {
      const int y = LineRow(img, ExpectedY(ms, 50), colour);
      int nOn = 0;
      for (int x = plot.left + 1; x < plot.right; ++x) nOn += img.pixel(x, y) == Rgb(colour);
      EXPECT_GE(nOn, plot.Width() * 7 / 10) << ms << " ms";
    }
    // Nothing of the plain colours for a white ground.
    int nWhite = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) nWhite += img.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_EQ(nWhite, 0);
  });
  QApplication::setPalette(before);
}

// --- Saving -------------------------------------------------------------------------------

class GraphSaveTest : public GraphDlgTest {
 protected:
  void SetUp() override {
    GraphDlgTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    const std::vector<int> times = {12, 40, -1, 25};
    for (int t : times)
      fake.recvSteps.push_back(t >= 0 ? fake::RecvStep::Reply(static_cast<DWORD>(t)) : fake::RecvStep::Timeout(1000));
  }
  std::vector<std::string> Lines(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<std::string> lines;
    for (const QByteArray& l : f.readAll().split('\n'))
      if (!l.isEmpty()) lines.push_back(l.trimmed().toStdString());
    return lines;
  }
  QTemporaryDir dir;
};

// Ctrl+S proposes a name from the host and the date; the file holds the
// picture as the window shows it.
TEST_F(GraphSaveTest, ThePictureSavedIsThePictureShown) {
  RunModal(dlg, [&] {
    PingHost();
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    std::string proposed;
    qtest::DialogScript save("另存为", [&](QWidget* w) {
      auto* fd = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(fd, nullptr);
      if (!fd->selectedFiles().isEmpty()) proposed = QFileInfo(fd->selectedFiles().front()).fileName().toStdString();
      // The user types the name over the one proposed, and presses Enter.
      auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(path);
      static_cast<QDialog*>(fd)->accept();
    });
    QTest::keyClick(Graph()->Picture(), Qt::Key_S, Qt::ControlModifier);
    qtest::Settle();
    ASSERT_TRUE(save.opened);
    EXPECT_TRUE(std::regex_match(proposed, std::regex(R"(tessaly-localhost-\d{8}-\d{6}\.png)"))) << proposed;
    QImage saved;
    ASSERT_TRUE(saved.load(path, "PNG")) << "no PNG at " << path.toStdString() << "; said: " << Graph()->PointLine()->text().toStdString();
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), Grab());
    EXPECT_EQ(Graph()->PointLine()->text(), QStringLiteral("图片已保存到 ") + path);
  });
}

// The figures read back are the run's: the transcript's times, its TTL
// and byte count, empty for the lost one, and the requests' sending times
// as far apart as the clock had them.
TEST_F(GraphSaveTest, TheFiguresSavedAreTheRunsFigures) {
  RunModal(dlg, [&] {
    dlg.m_bShowTTL = 1;
    dlg.m_bShowBytes = 1;
    PingHost();
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    const QString path = dir.filePath(QStringLiteral("figures.csv"));
    qtest::DialogScript save("另存为", [&](QWidget* w) {
      auto* fd = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(fd, nullptr);
      EXPECT_TRUE(fd->selectedFiles().front().endsWith(QStringLiteral(".csv")));
      // The user types the name over the one proposed, and presses Enter.
      auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(path);
      static_cast<QDialog*>(fd)->accept();
    });
    QTest::keyClick(Graph()->Picture(), Qt::Key_E, Qt::ControlModifier);
    qtest::Settle();
    ASSERT_TRUE(save.opened);
    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "request,sent,time_ms,ttl,bytes");
    // The transcript's own lines, one to each request.
    std::vector<std::string> fromTranscript;
    const std::string log = Transcript();
    const std::regex reply(R"(bytes=(\d+) time=(\d+)ms TTL=(\d+))");
    std::vector<std::string> rest;
    std::vector<long long> sentMs;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(lines[i], m,
                                   std::regex(R"((\d+),(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)\.(\d{3}),(.*))")))
          << lines[i];
      EXPECT_EQ(m[1].str(), std::to_string(i));
      sentMs.push_back(((std::stoll(m[5].str()) * 60 + std::stoll(m[6].str())) * 60 + std::stoll(m[7].str())) * 1000 +
                       std::stoll(m[8].str()));
      rest.push_back(m[9].str());
    }
    EXPECT_EQ(rest, (std::vector<std::string>{"12,64,32", "40,64,32", ",,", "25,64,32"}));
    for (auto it = std::sregex_iterator(log.begin(), log.end(), reply); it != std::sregex_iterator(); ++it)
      fromTranscript.push_back((*it)[2].str() + ",64," + (*it)[1].str());
    EXPECT_EQ(fromTranscript, (std::vector<std::string>{"12,64,32", "40,64,32", "25,64,32"}));
    // The scripted clock moves on by each request's wait: 12, 40, then the
    // time-out of 1000.
    ASSERT_EQ(sentMs.size(), 4u);
    EXPECT_EQ(sentMs[1] - sentMs[0], 12);
    EXPECT_EQ(sentMs[2] - sentMs[1], 40);
    EXPECT_EQ(sentMs[3] - sentMs[2], 1000);
  });
}

TEST_F(GraphSaveTest, AFileThatCannotBeWrittenIsSaidPlainly) {
  RunModal(dlg, [&] {
    PingHost();
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    qtest::BoxCatcher boxes;
    const std::string nowhere = dir.filePath(QStringLiteral("no-such-folder/figures.csv")).toStdString();
    EXPECT_FALSE(dlg.GraphDlg().SaveFiguresTo(nowhere));
    EXPECT_FALSE(dlg.GraphDlg().SavePictureTo(dir.filePath(QStringLiteral("no-such-folder/p.png")).toStdString()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.boxes.size() >= 2; }, 20000));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "无法导出数据 “" + nowhere + "”：No such file or directory");
    EXPECT_EQ(boxes.boxes[0].caption, AfxGetAppName());
    EXPECT_EQ(boxes.boxes[0].owner, Graph());
    EXPECT_EQ(boxes.boxes[1].text.rfind("无法保存图片 “", 0), 0u) << boxes.boxes[1].text;
    EXPECT_NE(boxes.boxes[1].text.find("No such file or directory"), std::string::npos) << boxes.boxes[1].text;
  });
}

TEST_F(GraphSaveTest, CtrlCCopiesTheSummaryAndSavingWaitsForTheRunsEnd) {
  RunModal(dlg, [&] {
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    PingHost();
    Graph()->activateWindow();
    QTest::keyClick(Graph()->Picture(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), Summary());
    EXPECT_EQ(Graph()->PointLine()->text().toStdString(), "摘要已复制。");
  });
  // Names from odd host text keep to what any file system takes.
  dlg.GraphDlg().SetHost("a b/c:d");
  EXPECT_TRUE(std::regex_match(dlg.GraphDlg().ProposedName("csv"), std::regex(R"(tessaly-a_b_c_d-\d{8}-\d{6}\.csv)")))
      << dlg.GraphDlg().ProposedName("csv");
}

// Ctrl+E during a run opens the save dialog without holding the run up:
// requests go on being sent and answered while it is open, and what is
// saved is what the graph holds as the user accepts.
TEST_F(GraphSaveTest, SavingDuringARunLetsTheRunGoOn) {
  for (int i = 0; i < 4; ++i) fake.recvSteps.push_back(fake::RecvStep::Reply(5));
  const QString path = dir.filePath(QStringLiteral("during.csv"));
  const auto Prompt = [&]() -> QFileDialog* {
    QFileDialog* fd = Graph() != nullptr ? Graph()->findChild<QFileDialog*>() : nullptr;
    return fd != nullptr && fd->isVisible() ? fd : nullptr;
  };
  // A dialog that runs a loop of its own would run it inside the request
  // that opened it; there the watcher finds it, and closes it.
  bool bInRequest = false, bHeld = false, bEnabled = false;
  QTimer watcher;
  watcher.setInterval(5);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!bInRequest || Prompt() == nullptr) return;
    bHeld = true;
    Prompt()->reject();
  });
  int nOpenAt = 0, nAnsweredOpen = 0, nAtAccept = -1;
  fake.onRecv = [&](fake::FakePlatform& p) {
    bInRequest = true;
    if (p.nRecvCalls == 2) {
      for (const CMenu::Item& item : dlg.GraphDlg().ContextMenu().Items())
        if (item.nID == CGraphDlg::kSaveFigures) bEnabled = (item.nFlags & MF_GRAYED) == 0;
      watcher.start();
      QTest::keyClick(Graph()->Picture(), Qt::Key_E, Qt::ControlModifier);
      if (Prompt() != nullptr) nOpenAt = p.nRecvCalls;
    } else if (Prompt() != nullptr && p.nRecvCalls < 7) {
      ++nAnsweredOpen;
    } else if (Prompt() != nullptr) {
      nAtAccept = dlg.GraphDlg().Picture().Sent();
      Prompt()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
      static_cast<QDialog*>(Prompt())->accept();
    }
    bInRequest = false;
  };
  RunModal(dlg, [&] {
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    dlg.m_nCount = 8;
    PingHost();
    EXPECT_TRUE(bEnabled) << "the item was greyed during the run";
    EXPECT_FALSE(bHeld) << "the save dialog held the run up";
    EXPECT_EQ(nOpenAt, 2);
    EXPECT_EQ(nAnsweredOpen, 4) << "requests answered while the dialog was open";
    EXPECT_NE(Transcript().find("Sent = 8, Received = 7, Lost = 1"), std::string::npos) << Transcript();
    // The file holds the requests the graph had when the user accepted.
    ASSERT_GE(nAtAccept, 6);
    EXPECT_EQ(Lines(path).size(), static_cast<std::size_t>(nAtAccept) + 1);
    EXPECT_EQ(Graph()->PointLine()->text(), QStringLiteral("数据已导出到 ") + path);
  });
}

// A file that cannot be written during a run: the box that says so holds
// nothing up either, and the run goes on while it shows.
TEST_F(GraphSaveTest, AWriteErrorDuringARunHoldsNothingUp) {
  const std::string nowhere = dir.filePath(QStringLiteral("no-such-folder/during.csv")).toStdString();
  const auto Box = [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() ? box : nullptr;
  };
  // A box that runs a loop of its own would run it inside the request that
  // opened it; there the watcher finds it, and closes it.
  bool bInRequest = false, bHeld = false;
  QTimer watcher;
  watcher.setInterval(5);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!bInRequest || Box() == nullptr) return;
    bHeld = true;
    Box()->buttons().front()->click();
  });
  int nAnsweredOpen = 0;
  std::string said;
  fake.onRecv = [&](fake::FakePlatform& p) {
    bInRequest = true;
    if (p.nRecvCalls == 2) {
      watcher.start();
      dlg.GraphDlg().SaveFiguresTo(nowhere);
    } else if (Box() != nullptr) {
      ++nAnsweredOpen;
      said = Box()->text().toStdString();
    }
    bInRequest = false;
  };
  RunModal(dlg, [&] {
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    PingHost();
    EXPECT_FALSE(bHeld) << "the box held the run up";
    EXPECT_EQ(nAnsweredOpen, 2) << "requests answered while the box showed";
    EXPECT_EQ(said, "无法导出数据 “" + nowhere + "”：No such file or directory");
    EXPECT_NE(Transcript().find("Sent = 4, Received = 3, Lost = 1"), std::string::npos) << Transcript();
    ASSERT_NE(Box(), nullptr);
    Box()->buttons().front()->click();
  });
}

}  // namespace
