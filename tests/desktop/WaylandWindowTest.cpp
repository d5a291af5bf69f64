// The main window on a Wayland compositor with no X server anywhere: it
// opens, pings 127.0.0.1, stops a run with Esc, opens its menu with
// Shift+F10 and closes. Run by
// wayland.sh, which starts the compositor (weston's headless back end) and
// a network namespace where the test may silence loopback. Keys and clicks
// go to the widgets themselves: a headless compositor has no seat.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "dialogs/CEchoDlg.h"
#include "dialogs/EngineWindow.h"
#include "platform/Platform.h"
#include "platform/StopRequest.h"
#include "platform/Window.h"
#include "res/resource.h"
#include "tests/support/qt/QtTestSupport.h"
#include "tests/support/transcript/ExpectedTranscript.h"

namespace {

std::string Transcript(CEchoDlg& dlg) {
  CString all;
  dlg.GetDlgItemText(IDC_LOG, all);
  return all;
}

// Loopback in this test's own namespace stops answering echo requests.
bool SilenceLoopback() {
  std::ofstream ignore("/proc/sys/net/ipv4/icmp_echo_ignore_all");
  ignore << "1\n";
  ignore.close();
  return static_cast<bool>(ignore);
}

TEST(WaylandWindow, OpensPingsStopsARunWithEscOpensItsMenuAndCloses) {
  ASSERT_EQ(QGuiApplication::platformName().toStdString(), "wayland");
  plat::Install(nullptr);
  plat::ClearStop();
  CEngineDesktop desktop;
  plat::InstallDesktop(&desktop);
  CEchoDlg dlg;
  AfxGetApp()->m_pMainWnd = &dlg;
  std::string afterFirst, afterSecond;
  qint64 stopMs = -1;
  bool exposed = false;
  std::string lastEntry;
  const INT_PTR result = qtest::RunModal(dlg, [&] {
    QWidget* window = qtest::Window(dlg);
    exposed = QTest::qWaitForWindowExposed(window, 5000);
    auto* host = qtest::ControlAs<QComboBox>(dlg, IDC_HOST);
    QTest::keyClicks(host->lineEdit(), "127.0.0.1");
    dlg.m_bShowDateTime = 0;
    const std::string banner = Transcript(dlg);
    QTest::keyClick(host->lineEdit(), Qt::Key_Return);
    afterFirst = Transcript(dlg).substr(banner.size());

    ASSERT_TRUE(SilenceLoopback()) << "could not silence loopback in the test's namespace";
    dlg.m_nTimeout = 3000;
    dlg.m_nCount = 10;
    QElapsedTimer sinceEsc;
    QTimer::singleShot(1000, [&] {
      sinceEsc.start();
      QTest::keyClick(window, Qt::Key_Escape);
    });
    const std::size_t before = Transcript(dlg).size();
    qtest::Click(qtest::Control(dlg, IDC_PING));
    stopMs = sinceEsc.isValid() ? sinceEsc.elapsed() : -1;
    afterSecond = Transcript(dlg).substr(before);
    EXPECT_TRUE(window->isVisible()) << "Esc during a run keeps the window";

    // No window manager's menu here: Shift+F10 opens the window's own.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || !menu->isVisible()) return;
      if (!menu->actions().isEmpty()) lastEntry = menu->actions().last()->text().toStdString();
      menu->close();
    });
    poll.start(5);
    QTest::keyClick(qtest::Control(dlg, IDC_PING), Qt::Key_F10, Qt::ShiftModifier);
    poll.stop();
    window->close();
  });
  AfxGetApp()->m_pMainWnd = nullptr;
  plat::InstallDesktop(nullptr);
  EXPECT_TRUE(exposed) << "the compositor never showed the window";
  std::string replies;
  for (int i = 0; i < 4; ++i) replies += "Reply from 127.0.0.1: time=";
  std::string seen;
  for (std::size_t at = afterFirst.find("Reply from 127.0.0.1: time="); at != std::string::npos;
       at = afterFirst.find("Reply from 127.0.0.1: time=", at + 1))
    seen += "Reply from 127.0.0.1: time=";
  EXPECT_TRUE(afterFirst.starts_with(expected::Header("127.0.0.1", "127.0.0.1"))) << afterFirst;
  EXPECT_EQ(seen, replies) << afterFirst;
  EXPECT_TRUE(afterFirst.ends_with(expected::Separator())) << afterFirst;
  EXPECT_EQ(afterSecond, expected::Header("127.0.0.1", "127.0.0.1") + "timeout\n" +
                             expected::Statistics("127.0.0.1", 1, 0, 1, 100, 0u, 0u, 0u) + expected::Separator());
  ASSERT_GE(stopMs, 0) << "Esc was never pressed";
  std::printf("the run ended %lld ms after Esc\n", static_cast<long long>(stopMs));
  EXPECT_LT(stopMs, 1000);
  EXPECT_EQ(lastEntry, "关于 Tessaly(&A)...") << "Shift+F10 opened no menu with the About entry";
  EXPECT_EQ(result, IDCANCEL) << "the close request closed the window";
}

}  // namespace
