// Where the real graph window lands on screens of the sizes people use, with
// the main window where it opens: each screen is a run of this program of
// its own over the offscreen platform set to that screen (the platform takes
// its screens once, at start), and the graph opened as its user opens it.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dialogs/CGraphDlg.h"
#include "framework/ViewPlacement.h"
#include "framework/qt/AfxViewQt.h"
#include "res/resource.h"
#include "tests/support/dialogs/DialogFixture.h"
#include "tests/support/placement/LeastCover.h"

namespace {

struct Screen {
  int cx, cy;
  bool bBeside;  // the graph fits right of the centred main window
};

// On 1920 x 1080 the 552 px either side of the centred main window are less
// than the graph's frame, and below there is no room either.
const Screen kScreens[] = {
    {1280, 800, false},
    {1366, 768, false},
    {1600, 900, false},
    {1920, 1080, false},
    {2560, 1440, true},
};

const char kScreenVar[] = "TESSALY_TEST_SCREEN";

RECT Rect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

class GraphPlacementOnScreen : public dlgtest::MainWindowTest {
 public:
  void TestBody() override;

 protected:
  AfxViewWidget* Graph() { return dlg.GraphDlg().Impl().widget.data(); }
  void TearDown() override {
    if (Graph() != nullptr && Graph()->isVisible()) dlg.GraphDlg().Close();
    dlgtest::MainWindowTest::TearDown();
  }
};

// There only in a program that GraphPlacement below started on the screen it
// names.
const bool kOnScreen = qEnvironmentVariableIsSet(kScreenVar) &&
                       (::testing::RegisterTest("GraphPlacementOnScreen", "TheGraphLandsWhereItIsSeen", nullptr,
                                                nullptr, __FILE__, __LINE__,
                                                []() -> ::testing::Test* { return new GraphPlacementOnScreen; }),
                        true);

void GraphPlacementOnScreen::TestBody() {
  const QByteArray spec = qgetenv(kScreenVar);
  Screen screen{};
  int beside = 0;
  ASSERT_EQ(std::sscanf(spec.constData(), "%dx%d:%d", &screen.cx, &screen.cy, &beside), 3) << spec.constData();
  screen.bBeside = beside != 0;
  qtest::RunModal(dlg, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main(), 5000));
    ASSERT_NE(Main()->screen(), nullptr);
    const QRect area = Main()->screen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(screen.cx, screen.cy)) << "the platform did not take the screen";
    Main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main(), 5000));
    qtest::PressKey(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Graph() != nullptr && Graph()->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Graph(), 5000));

    const QRect main = Main()->frameGeometry();
    const QRect graph = Graph()->frameGeometry();
    QWidget* log = qtest::Control(dlg, IDC_LOG);
    const QRect transcript(log->mapToGlobal(QPoint(0, 0)), log->size());
    const std::string where = "screen " + std::to_string(screen.cx) + "x" + std::to_string(screen.cy) + ", main " +
                              std::to_string(main.x()) + "," + std::to_string(main.y()) + " " +
                              std::to_string(main.width()) + "x" + std::to_string(main.height()) + ", graph " +
                              std::to_string(graph.x()) + "," + std::to_string(graph.y()) + " " +
                              std::to_string(graph.width()) + "x" + std::to_string(graph.height());
    EXPECT_GT(graph.width(), 640) << where << ": the picture is 640 wide, its frame more";
    EXPECT_TRUE(area.contains(graph)) << where;

    const POINT p = AfxPlaceView(Rect(main), graph.width(), graph.height(), Rect(area), Rect(transcript));
    EXPECT_TRUE(graph.topLeft() == QPoint(p.x, p.y))
        << where << "; the rule places it at " << p.x << "," << p.y;

    if (screen.bBeside) {
      EXPECT_FALSE(graph.intersects(main)) << where;
      EXPECT_GT(graph.left(), main.right()) << where;
    } else {
      const auto least = placement::LeastCover(Rect(area), graph.width(), graph.height(), Rect(transcript), Rect(main));
      EXPECT_EQ(placement::Overlap(Rect(graph), Rect(transcript)), least.first) << where;
      EXPECT_EQ(placement::Overlap(Rect(graph), Rect(main)), least.second) << where;
    }
    std::printf("placed: %s, transcript covered %lld px\n", where.c_str(),
                placement::Overlap(Rect(graph), Rect(transcript)));
  });
}

// Each screen is a program of its own: the offscreen platform's screen comes
// from a file it reads at start.
TEST(GraphPlacement, OnEachScreenTheGraphLandsWhereItIsSeen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Screen& s : kScreens) {
    const std::string name = std::to_string(s.cx) + "x" + std::to_string(s.cy);
    SCOPED_TRACE(name);
    const QString config = dir.filePath(QString::fromStdString(name + ".json"));
    QFile f(config);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": %1, "height": %2,
                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(s.cx)
                .arg(s.cy)
                .toUtf8());
    f.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QString::fromLatin1(kScreenVar), QString::fromStdString(name + ":" + (s.bBeside ? "1" : "0")));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=GraphPlacementOnScreen.TheGraphLandsWhereItIsSeen")});
    ASSERT_TRUE(child.waitForStarted(60000));
    // Only a hang reaches the deadline.
    ASSERT_TRUE(child.waitForFinished(100000)) << "hung";
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.constData();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    for (const QByteArray& line : out.split('\n'))
      if (line.startsWith("placed: ")) std::printf("%s\n", line.constData());
  }
}

}  // namespace
