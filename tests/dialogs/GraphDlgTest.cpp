// The reply-time graph as its user meets it: reached from the system menu and
// by Ctrl+G, left by Esc with the main window's focus as it was; what it
// paints, read back from a grab of the real widget; what a screen reader
// hears. Runs go over the scripted platform, whose replies take exactly the
// times the test gives them.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "dialogs/CGraphDlg.h"
#include "framework/qt/AfxQt.h"
#include "framework/qt/AfxViewQt.h"
#include "res/resource.h"
#include "tests/support/dialogs/DialogFixture.h"
#include "tests/support/graph/ExpectedMenu.h"
#include "tests/support/transcript/ExpectedTranscript.h"

using qtest::Control;
using qtest::PressKey;
using qtest::RunModal;

namespace {

const std::string kGraphCaption = "响应时间图 - Tessaly";
const QString kGraphEntry = QStringLiteral("响应时间图(&G)...");

QRgb Rgb(DrawColour c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The picture as it opens is 640 × 320 pixels; its plot runs from column 60
// to column 619 and from row 36 (the top edge, where lost requests show) to
// row 280 (the time axis, 0 ms).
constexpr int kLeft = 60, kTop = 36, kRight = 620, kBottom = 280;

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
  static std::vector<int> RowsOf(const QImage& img, int x, DrawColour c, int top = kTop, int bottom = kBottom) {
    std::vector<int> rows;
    for (int y = top; y <= bottom; ++y)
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

TEST_F(GraphDlgTest, ItsMenuOffersTheSavesOnceARunHasEnded) {
  RunModal(dlg, [&] {
    PressKey(Qt::Key_G, Qt::ControlModifier);
    qtest::Settle();
    ASSERT_TRUE(GraphShown());
    // The menu the keyboard opens on the picture, as the user reads it: the
    // text and the keys, "" for a separator.
    const auto menuItems = [&] {
      std::vector<std::string> items;
      QWidget* picture = Graph()->Picture();
      const QPoint middle = picture->rect().center();
      QContextMenuEvent open(QContextMenuEvent::Keyboard, middle, picture->mapToGlobal(middle));
      QCoreApplication::sendEvent(picture, &open);
      qtest::Settle();
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      EXPECT_NE(menu, nullptr) << "no menu opened";
      if (menu == nullptr) return items;
      for (const QAction* a : menu->actions()) {
        std::string item = a->text().toStdString();
        if (!a->shortcut().isEmpty()) {
          item += '\t';
          item += a->shortcut().toString().toStdString();
        }
        if (!a->isEnabled() && !a->isSeparator()) item += " (grayed)";
        items.push_back(item);
      }
      menu->close();
      qtest::Settle();
      return items;
    };
    EXPECT_EQ(menuItems(), graphmenu::Expected(false));
    PingHost();
    EXPECT_EQ(menuItems(), graphmenu::Expected(true));
    EXPECT_TRUE(GraphShown());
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
    // 40 ms at most: ticks of 10 up to 50, 4.88 rows to a millisecond. The
    // eight requests stand 70 columns apart; each mark's centre, and none
    // for the lost ones.
    const struct {
      int x;
      double y;  // 0: lost
    } want[] = {{95, 231.2}, {165, 182.4}, {235, 84.8}, {305, 0}, {375, 133.6}, {445, 0}, {515, 255.6}, {585, 158.0}};
    for (int i = 0; i < 8; ++i) {
      const int x = want[i].x;
      const std::vector<int> red = RowsOf(img, x, graph::kLostColour);
      const std::vector<int> marks = RowsOf(img, x, graph::kReplyColour);
      if (want[i].y == 0) {
        EXPECT_TRUE(marks.empty()) << "request " << i;
        ASSERT_FALSE(red.empty()) << "request " << i << " lost but not red";
        EXPECT_EQ(red.front(), kTop) << "request " << i << " red at the top edge";
        continue;
      }
      EXPECT_TRUE(red.empty()) << "request " << i;
      ASSERT_FALSE(marks.empty()) << "request " << i << " has no mark";
      const double centre = (marks.front() + marks.back()) / 2.0;
      EXPECT_LE(std::abs(centre - want[i].y), 1.0) << "request " << i << " at " << centre << ", wanted " << want[i].y;
      // A line may pass through the mark's middle row; the rows by it are the mark's.
      EXPECT_EQ(img.pixel(x - 1, static_cast<int>(centre) + 1), Rgb(graph::kReplyColour)) << "three pixels wide";
    }
    // Minimum 5, average 130 / 6 = 21, maximum 40: a line of its colour at each.
    EXPECT_EQ(img.pixel(63, 256), Rgb(graph::kMinColour));
    EXPECT_EQ(img.pixel(63, 178), Rgb(graph::kAvgColour));
    EXPECT_EQ(img.pixel(63, 85), Rgb(graph::kMaxColour));
    // The summary says what the statistics block says, and the jitter:
    // |20-10| + |40-20| + |30-40| + |5-30| + |25-5| = 85 over 5.
    EXPECT_EQ(Summary(), expected::GraphSummaryOf(Transcript()) + "，抖动 = 17ms");
    EXPECT_EQ(Summary(), "发送 = 8，接收 = 6，丢失 = 2 (25% 丢失)，最小 = 5ms，平均 = 21ms，最大 = 40ms，抖动 = 17ms");
  });
}

// Shares that are no whole percent: 1 of 3 lost is 33 %, 2 of 3 is 66 %,
// in the summary as in the statistics block.
TEST_F(GraphDlgTest, AnInexactLossReadsAsTheTranscriptHasIt) {
  fake.recvSteps = {fake::RecvStep::Reply(4), fake::RecvStep::Timeout(1000), fake::RecvStep::Reply(9),
                    fake::RecvStep::Timeout(1000), fake::RecvStep::Reply(7), fake::RecvStep::Timeout(1000)};
  const struct {
    const char* block;
    const char* summary;
  } runs[] = {{"Sent = 3, Received = 2, Lost = 1 (33% loss),",
               "发送 = 3，接收 = 2，丢失 = 1 (33% 丢失)，最小 = 4ms，平均 = 6ms，最大 = 9ms，抖动 = 5ms"},
              {"Sent = 3, Received = 1, Lost = 2 (66% loss),",
               "发送 = 3，接收 = 1，丢失 = 2 (66% 丢失)，最小 = 7ms，平均 = 7ms，最大 = 7ms，抖动 = 0ms"}};
  RunModal(dlg, [&] {
    dlg.m_nCount = 3;
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    for (const auto& run : runs) {
      qtest::Click(Control(dlg, IDC_CLEAR));
      PingHost();
      const std::string transcript = Transcript();
      EXPECT_NE(transcript.find(run.block), std::string::npos) << transcript;
      // The summary's figures before its jitter are the block's.
      EXPECT_EQ(Summary().substr(0, Summary().rfind("，抖动 = ")), expected::GraphSummaryOf(transcript));
      EXPECT_EQ(Summary(), run.summary);
    }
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
    const std::set<QRgb> own = {Rgb(0xFFFFFF), Rgb(RGB(225, 225, 225)), Rgb(graph::kReplyColour),
                                Rgb(graph::kSpreadColour), Rgb(graph::kLostColour),
                                Rgb(graph::kMinColour), Rgb(graph::kAvgColour),
                                Rgb(graph::kMaxColour), Rgb(0)};
    int nLostColumns = 0;
    for (int x = kLeft + 1; x < kRight - 120; ++x) {
      for (int y = kTop; y <= kBottom; ++y)
        ASSERT_TRUE(own.count(img.pixel(x, y)) == 1) << "a blended pixel at " << x << "," << y;
      if (img.pixel(x, kTop) == Rgb(graph::kLostColour)) ++nLostColumns;
      // Each column's nine requests spread faintly over their times, 20 to
      // 80 ms on a scale to 100 (rows 231.2 to 84.8); the median, a line
      // through it, lies between them.
      const std::vector<int> spread = RowsOf(img, x, graph::kSpreadColour);
      const std::vector<int> median = RowsOf(img, x, graph::kReplyColour);
      ASSERT_FALSE(spread.empty()) << "column " << x;
      ASSERT_FALSE(median.empty()) << "column " << x;
      EXPECT_LE(median.size(), 3u) << "column " << x << ": the median is a line, not a band";
      EXPECT_GT(median.front(), spread.front()) << "column " << x;
      EXPECT_LT(median.back(), spread.back()) << "column " << x;
      if (img.pixel(x, kTop) == Rgb(graph::kLostColour)) continue;
      EXPECT_LE(std::abs(spread.front() - 84.8), 1.5) << "column " << x;
      EXPECT_LE(std::abs(spread.back() - 231.2), 1.5) << "column " << x;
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
    // 30 ms at most: ticks of 10 up to 40, 6.1 rows to a millisecond. The
    // lines at 0, at the average and at 30 ms, each over at least 392 of
    // the plot's 560 columns.
    std::smatch m;
    const std::string summary = Summary();
    ASSERT_TRUE(std::regex_search(summary, m, std::regex("平均 = (\\d+)ms")));
    const int avg = std::stoi(m[1].str());
    ASSERT_EQ(avg, 15) << summary;
    const struct {
      int ms;
      double y;
      DrawColour colour;
    } lines[] = {{0, 280.0, graph::kMinColour}, {avg, 188.5, graph::kAvgColour}, {30, 97.0, graph::kMaxColour}};
    for (const auto& line : lines) {
      const int y = LineRow(img, line.y, line.colour);
      int nOn = 0;
      for (int x = kLeft + 1; x < kRight; ++x) nOn += img.pixel(x, y) == Rgb(line.colour);
      EXPECT_GE(nOn, 392) << line.ms << " ms: the line is covered";
    }
    // Each label: text of its colour at the plot's right end, on a plate
    // with nothing of the marks on it.
    for (const auto& [ms, wantY, colour] : lines) {
      const int y = LineRow(img, wantY, colour);
      int nText = 0;
      for (int yy = std::max(kTop, y - 16); yy <= std::min(kBottom - 1, y + 16); ++yy)
        for (int x = kRight - 70; x < kRight - 2; ++x) {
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

// What the run's frames leave on the screen: the picture paints only what
// changed, and that must come to what a whole repaint shows.
struct FramesCase {
  const char* name;
  int nRequests;
  int nEvery;  // the frames compared, one in so many
};
void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.name; }

class GraphFrames : public GraphDlgTest, public ::testing::WithParamInterface<FramesCase> {
 protected:
  // The picture's part of its window's backing store, as the frames left it.
  QImage LeftOnScreen() {
    QWidget* picture = Graph()->Picture();
    const QPoint at = picture->mapTo(Graph(), QPoint(0, 0));
    return Graph()
        ->screen()
        ->grabWindow(Graph()->winId(), at.x(), at.y(), picture->width(), picture->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
};

TEST_P(GraphFrames, EachFrameShowsWhatAWholeRepaintShows) {
  const FramesCase& c = GetParam();
  // Times that move the level lines up and down and, once, the scale's top;
  // some lost.
  for (int i = 0; i < c.nRequests; ++i) {
    const int t = i == c.nRequests / 2 ? 180 : 10 + (i * 37) % 60 - (i % 11 == 0 ? 9 : 0);
    fake.recvSteps.push_back(i % 13 == 5 ? fake::RecvStep::Timeout(10) : fake::RecvStep::Reply(t));
  }
  int nCompared = 0;
  std::string mismatch;
  fake.onRecv = [&](fake::FakePlatform& p) {
    // The screen's next frame comes while the request waits.
    qtest::Settle();
    if (p.nRecvCalls % c.nEvery != 0 || !GraphShown()) return;
    ++nCompared;
    if (mismatch.empty() && LeftOnScreen() != Grab()) mismatch = "before request " + std::to_string(p.nRecvCalls);
  };
  RunModal(dlg, [&] {
    dlg.m_nCount = static_cast<UINT>(c.nRequests);
    dlg.m_nTimeout = 10;
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    PingHost();
    ASSERT_TRUE(GraphShown());
    qtest::Settle();
    EXPECT_EQ(mismatch, "");
    EXPECT_GT(nCompared, 5);
    EXPECT_EQ(LeftOnScreen(), Grab()) << "after the run";
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphFrames,
                         ::testing::Values(
                             // A mark for each request.
                             FramesCase{"FewRequests", 60, 1},
                             // Several requests to a column.
                             FramesCase{"ManyRequests", 1500, 37}),
                         [](const ::testing::TestParamInfo<FramesCase>& i) { return std::string(i.param.name); });

// The graph painted blank before the run: the run's first frame paints the
// request scale anew and what it leaves of the plot must be what a whole
// repaint shows.
class GraphOpenedBlank : public GraphFrames {};

TEST_F(GraphOpenedBlank, TheFirstFramesOfARunShowWhatAWholeRepaintShows) {
  for (int i = 0; i < 3; ++i) fake.recvSteps.push_back(fake::RecvStep::Reply(20));
  int nCompared = 0;
  std::string mismatch;
  fake.onRecv = [&](fake::FakePlatform& p) {
    qtest::Settle();
    if (!GraphShown()) return;
    ++nCompared;
    if (mismatch.empty() && LeftOnScreen() != Grab()) mismatch = "before request " + std::to_string(p.nRecvCalls);
  };
  RunModal(dlg, [&] {
    dlg.m_nCount = 3;
    Main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main(), 5000));
    Host()->setFocus();
    qtest::TypeText("localhost");
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    qtest::Settle();
    qtest::Click(Control(dlg, IDC_PING));
    qtest::Settle();
    EXPECT_EQ(mismatch, "");
    EXPECT_EQ(nCompared, 3);
  });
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
    // The eight requests stand 70 columns apart from column 95.
    for (int i = 0; i < 8; ++i) {
      const int x = 95 + 70 * i;
      if (times[i] < 0)
        EXPECT_FALSE(RowsOf(img, x, graph::kLostColour).empty()) << "request " << i;
      else
        EXPECT_FALSE(RowsOf(img, x, graph::kReplyColour).empty()) << "request " << i << " before the graph opened";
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
    // The fourth request stands where the last of four stands (column
    // 550), not where the fourth of eight would (305); nothing stands where
    // the last of eight would (585).
    EXPECT_FALSE(RowsOf(img, 550, graph::kReplyColour).empty());
    EXPECT_TRUE(RowsOf(img, 305, graph::kReplyColour).empty()) << "placed as one of eight";
    EXPECT_TRUE(RowsOf(img, 585, graph::kReplyColour).empty()) << "room left for the four never sent";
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
    EXPECT_EQ(before, QSize(640, 320));
    // The user drags the window's corner until the picture is twice its
    // size: 1280 × 640.
    for (int i = 0; i < 3 && Graph()->Picture()->size() != QSize(1280, 640); ++i) {
      Graph()->resize(Graph()->size() + QSize(1280, 640) - Graph()->Picture()->size());
      qtest::Settle();
    }
    const QSize after = Graph()->Picture()->size();
    ASSERT_EQ(after, QSize(1280, 640));
    const QImage img = Grab();
    ASSERT_EQ(img.size(), after);
    // The plot now runs from column 60 to 1259 and from row 36 to row 600.
    // The axes at its new edges.
    EXPECT_EQ(img.pixel(60, 41), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(1255, 600), qRgb(0, 0, 0));
    // Ten ticks now fit: 40 ms at most on ticks of 5 up to 45, 12.53 rows
    // to a millisecond; the four requests 300 columns apart.
    const struct {
      int x;
      double y;  // 0: lost
    } want[] = {{210, 474.67}, {510, 98.67}, {810, 0}, {1110, 286.67}};
    for (int i = 0; i < 4; ++i) {
      const std::vector<int> marks = RowsOf(img, want[i].x, graph::kReplyColour, 36, 600);
      if (want[i].y == 0) {
        EXPECT_TRUE(marks.empty());
        continue;
      }
      ASSERT_FALSE(marks.empty()) << "request " << i;
      EXPECT_LE(std::abs((marks.front() + marks.back()) / 2.0 - want[i].y), 1.0) << "request " << i;
    }
    // A grid line at each tick of 5 ms (10, 25 and 40 have the lines).
    for (auto [ms, y] : {std::pair{5, 537}, {15, 412}, {20, 349}, {30, 224}, {35, 161}, {45, 36}})
      EXPECT_EQ(img.pixel(62, y), Rgb(RGB(225, 225, 225))) << ms << " ms";
    // Never smaller than its least size.
    Graph()->resize(10, 10);
    qtest::Settle();
    EXPECT_GE(Graph()->Picture()->width(), 360);
    EXPECT_GE(Graph()->Picture()->height(), 200);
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
    ASSERT_EQ(plotWidget->size(), QSize(640, 320));
    // The pointer over the third request (column 410), then by the second
    // (270).
    MoveOver(plotWidget, QPoint(410, 100));
    EXPECT_EQ(point(), "请求 3：丢失");
    MoveOver(plotWidget, QPoint(273, 200));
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
    ASSERT_EQ(plotWidget->size(), QSize(640, 320));
    // The plot's first column.
    MoveOver(plotWidget, QPoint(60, 100));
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
    ASSERT_EQ(img.size(), QSize(640, 320));
    EXPECT_EQ(img.pixel(65, 66), Rgb(c.background)) << "not on the palette's ground";
    EXPECT_EQ(img.pixel(60, 66), Rgb(c.ink)) << "the axis is not in the palette's text";
    // The four requests stand 140 columns apart from column 130.
    for (int i = 0; i < 4; ++i)
      EXPECT_FALSE(RowsOf(img, 130 + 140 * i, times[i] < 0 ? c.lost : c.reply).empty()) << "request " << i;
    // The lines at the minimum, 10 ms (row 231.2 on the scale to 50), and
    // the maximum, 40 ms (row 84.8), over at least 392 of the 560 columns.
    const struct {
      int ms;
      double y;
      DrawColour colour;
    } lines[] = {{10, 231.2, c.min}, {40, 84.8, c.max}};
    for (const auto& line : lines) {
      const int y = LineRow(img, line.y, line.colour);
      int nOn = 0;
      for (int x = kLeft + 1; x < kRight; ++x) nOn += img.pixel(x, y) == Rgb(line.colour);
      EXPECT_GE(nOn, 392) << line.ms << " ms";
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

// What the window keeps of its labels from one frame to the next never
// shows: after a run watched frame by frame, the picture shown is the one
// drawn afresh into the file.
TEST_F(GraphSaveTest, AfterARunWatchedFrameByFrameThePictureShownIsDrawnAfresh) {
  fake.onRecv = [&](fake::FakePlatform&) { qtest::Settle(); };
  RunModal(dlg, [&] {
    dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
    PingHost();
    const QString path = dir.filePath(QStringLiteral("frames.png"));
    ASSERT_TRUE(dlg.GraphDlg().SavePictureTo(path.toStdString()));
    QImage saved;
    ASSERT_TRUE(saved.load(path, "PNG"));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), Grab());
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
      for (const AfxMenuItems::Item& item : dlg.GraphDlg().ContextMenu().Impl().items.Items())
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
