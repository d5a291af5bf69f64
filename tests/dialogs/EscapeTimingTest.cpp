// Esc timed around the end of a run: during the run, or within a second of
// its end, it only stops; after that second it closes the window, as on an
// idle window. The framework's clock is the test's, so that the times are
// exact however busy the machine.
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/StopRequest.h"
#include "res/resource.h"
#include "tests/support/dialogs/DialogFixture.h"

using qtest::Control;
using qtest::RunModal;

namespace {

DWORD g_dwNow = 0;
DWORD TestTicks() { return g_dwNow; }

// What comes before the Esc that the table times.
enum class Before {
  Nothing,      // the window has been idle since it opened
  Run,          // a run of four requests, answered
  StoppedRun,   // a run that an Esc during its second wait stopped
  PostedEsc,    // a run during whose last wait an Esc was posted, to arrive late
  LookUp,       // a Ping whose host was not found: only a look-up
  GraphClosed,  // the graph, opened and closed by Esc
};

struct EscCase {
  const char* name;
  Before before;
  DWORD dwAfterMs;  // from the end of what came before to the Esc
  bool bRepeat;     // the Esc is the key's repeat
  bool bCloses;
};
void PrintTo(const EscCase& c, std::ostream* os) { *os << c.name; }

class EscapeTiming : public dlgtest::MainWindowTest, public ::testing::WithParamInterface<EscCase> {
 protected:
  void SetUp() override {
    plat::ClearStop();
    MainWindowTest::SetUp();
    g_dwNow = 0xFFFFFC00u;  // the clock wraps during the grace
    AfxSetTickSource(&TestTicks);
  }
  void TearDown() override {
    AfxSetTickSource(nullptr);
    MainWindowTest::TearDown();
    plat::ClearStop();
  }

  void Ping(const char* host, int nCount) {
    dlg.m_bShowDateTime = 0;
    dlg.m_nCount = static_cast<UINT>(nCount);
    Host()->setFocus();
    Host()->lineEdit()->selectAll();
    qtest::TypeText(host);
    qtest::Click(Control(dlg, IDC_PING));
  }

  static void Esc(QWidget* to, bool bRepeat, bool bPost) {
    auto* press = new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), bRepeat);
    if (bPost) {
      QCoreApplication::postEvent(to, press);
      return;
    }
    QCoreApplication::sendEvent(to, press);
    delete press;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QString(), bRepeat);
    QCoreApplication::sendEvent(to, &release);
  }
};

TEST_P(EscapeTiming, OnlyStopsUntilASecondAfterTheRunOrTheGraph) {
  const EscCase& c = GetParam();
  const INT_PTR result = RunModal(dlg, [&] {
    QWidget* focus = Host()->lineEdit();
    switch (c.before) {
      case Before::Nothing:
        break;
      case Before::Run:
        ScriptReplies(4);
        Ping("localhost", 4);
        break;
      case Before::StoppedRun:
        fake.onRecv = [&](fake::FakePlatform& p) {
          if (p.nRecvCalls == 2) Esc(focus, false, false);
        };
        Ping("localhost", 10);
        EXPECT_EQ(fake.sent.size(), 2u) << "the Esc during the run stopped it";
        break;
      case Before::PostedEsc:
        fake.onRecv = [&](fake::FakePlatform& p) {
          if (p.nRecvCalls == 4) Esc(focus, false, true);
        };
        Ping("localhost", 4);
        qtest::Settle();
        break;
      case Before::LookUp:
        Ping("no such host", 4);
        EXPECT_TRUE(Transcript().ends_with("Unknown host!\n"));
        break;
      case Before::GraphClosed: {
        dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
        qtest::Settle();
        QWidget* graph = QApplication::activeWindow();
        ASSERT_NE(graph, Main());
        ASSERT_TRUE(dlg.GraphDlg().IsOpen());
        Esc(graph, false, false);
        qtest::Settle();
        EXPECT_FALSE(dlg.GraphDlg().IsOpen());
        break;
      }
    }
    qtest::Settle();
    ASSERT_FALSE(dlg.Impl().bEnded) << "what came before ended the window";
    g_dwNow += c.dwAfterMs;
    Esc(focus, c.bRepeat, false);
    qtest::Settle();
  });
  EXPECT_EQ(result, c.bCloses ? IDCANCEL : qtest::kLeftOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EscapeTiming,
    ::testing::Values(EscCase{"OnAnIdleWindow", Before::Nothing, 0, false, true},
                      EscCase{"HeldDownOnAnIdleWindow", Before::Nothing, 0, true, false},
                      EscCase{"AtTheEndOfARun", Before::Run, 0, false, false},
                      EscCase{"JustInsideTheGrace", Before::Run, kAfxEscapeGraceMs - 1, false, false},
                      EscCase{"AfterTheGrace", Before::Run, kAfxEscapeGraceMs, false, true},
                      EscCase{"HeldDownLongAfterARun", Before::Run, 10 * kAfxEscapeGraceMs, true, false},
                      EscCase{"ASecondPressAfterAStop", Before::StoppedRun, 400, false, false},
                      EscCase{"ASecondPressAfterTheGrace", Before::StoppedRun, kAfxEscapeGraceMs, false, true},
                      EscCase{"PostedDuringTheLastWait", Before::PostedEsc, 0, false, false},
                      EscCase{"PostedThenAnotherAfterTheGrace", Before::PostedEsc, kAfxEscapeGraceMs, false, true},
                      EscCase{"AtTheEndOfALookUp", Before::LookUp, 0, false, false},
                      EscCase{"AfterALookUpsGrace", Before::LookUp, kAfxEscapeGraceMs, false, true},
                      EscCase{"AgainAfterTheGraphClosed", Before::GraphClosed, 300, false, false},
                      EscCase{"AfterTheGraphsGrace", Before::GraphClosed, kAfxEscapeGraceMs, false, true}),
    [](const ::testing::TestParamInfo<EscCase>& i) { return std::string(i.param.name); });

}  // namespace
