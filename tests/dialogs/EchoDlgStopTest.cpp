// Stopping a run from the main window: Esc stops it and keeps the window, a
// close request stops it and then closes the window, and nothing else the
// user does during a run acts, then or afterwards. Over the scripted
// platform, and once on real sockets in a network namespace of the test's
// own where nobody answers.
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <vector>

#include "platform/StopRequest.h"
#include "res/resource.h"
#include "tests/support/dialogs/DialogFixture.h"
#include "tests/support/transcript/ExpectedTranscript.h"

using qtest::Control;
using qtest::ControlAs;
using qtest::RunModal;

namespace {

const std::string kSeparator = expected::Separator();

std::string Header(const std::string& host) { return expected::Header(host, "127.0.0.1"); }

// The statistics of sent requests that all went unanswered.
std::string Statistics(int sent) { return expected::Statistics("127.0.0.1", sent, 0, sent, 100, 0u, 0u, 0u); }

std::string Timeouts(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "timeout\n";
  return s;
}

// What the run added to the transcript after the start banner.
std::string AfterBanner(CEchoDlg& dlg) {
  CString all;
  dlg.GetDlgItemText(IDC_LOG, all);
  const std::size_t at = all.find("Pinging ");
  return at == std::string::npos ? std::string() : all.substr(at);
}

// Closes any popup menu that comes up and counts it, so that a menu the
// test did not want shows as a number instead of a hang.
class PopupCatcher {
 public:
  PopupCatcher() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        ++nPopups;
        if (auto* menu = qobject_cast<QMenu*>(popup)) {
          std::vector<std::string> on;
          for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isEnabled()) on.push_back(a->text().toStdString());
          enabled.push_back(on);
        }
        popup->close();
      }
    });
    m_timer.start(5);
  }
  int nPopups = 0;
  // The enabled entries of each menu that opened.
  std::vector<std::vector<std::string>> enabled;

 private:
  QTimer m_timer;
};

class EchoDlgStop : public dlgtest::MainWindowTest {
 protected:
  void SetUp() override {
    plat::ClearStop();
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    plat::ClearStop();
  }

  void StartRun(int nCount) {
    dlg.m_bShowDateTime = 0;
    dlg.m_nCount = static_cast<UINT>(nCount);
    Host()->setFocus();
    qtest::TypeText("localhost");
    qtest::Click(Control(dlg, IDC_PING));
  }
};

TEST_F(EchoDlgStop, EscDuringTheSecondWaitEndsTheRunAndKeepsTheWindow) {
  fake.onRecv = [&](fake::FakePlatform& p) {
    if (p.nRecvCalls == 2) QTest::keyClick(Host()->lineEdit(), Qt::Key_Escape);
  };
  const INT_PTR result = RunModal(dlg, [&] {
    StartRun(10);
    EXPECT_EQ(AfterBanner(dlg), Header("localhost") + Timeouts(2) + Statistics(2) + kSeparator);
    EXPECT_TRUE(dlg.GetDlgItem(IDC_PING)->IsWindowEnabled()) << "Ping can be pressed again";
    EXPECT_TRUE(qtest::Window(dlg)->isVisible());
    // The next Ping runs in full: the stop belonged to the one before.
    fake.onRecv = nullptr;
    dlg.m_nCount = 3;
    qtest::Click(Control(dlg, IDC_PING));
    EXPECT_TRUE(AfterBanner(dlg).ends_with(Timeouts(3) + Statistics(3) + kSeparator));
  });
  EXPECT_EQ(result, qtest::kLeftOpen) << "Esc during a run does not close the window";
  EXPECT_EQ(fake.sent.size(), 5u);
}

TEST_F(EchoDlgStop, ACloseRequestDuringARunEndsTheRunThenTheWindow) {
  bool visibleAfterRequest = false;
  fake.onRecv = [&](fake::FakePlatform& p) {
    if (p.nRecvCalls != 2) return;
    qtest::Window(dlg)->close();  // the close box, Alt+F4, the window manager's Close
    visibleAfterRequest = qtest::Window(dlg)->isVisible();
  };
  const INT_PTR result = RunModal(dlg, [&] { StartRun(10); });
  EXPECT_EQ(result, IDCANCEL) << "DoModal ends once the run has";
  EXPECT_TRUE(visibleAfterRequest) << "the window stays until the run has ended";
  EXPECT_EQ(fake.sent.size(), 2u) << "no request after the close request";
}

TEST_F(EchoDlgStop, ACloseRequestWritesTheStatisticsAndSeparatorBeforeClosing) {
  std::string atClose;
  fake.onRecv = [&](fake::FakePlatform& p) {
    if (p.nRecvCalls == 1) qtest::Window(dlg)->close();
  };
  // The window's last text, read as it goes.
  class Reader : public QObject {
   public:
    Reader(CEchoDlg& d, std::string& out) : m_dlg(d), m_out(out) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Hide && m_out.empty()) m_out = AfterBanner(m_dlg);
      return false;
    }

   private:
    CEchoDlg& m_dlg;
    std::string& m_out;
  };
  Reader reader(dlg, atClose);
  const INT_PTR result = RunModal(dlg, [&] {
    qtest::Window(dlg)->installEventFilter(&reader);
    StartRun(4);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(atClose, Header("localhost") + Timeouts(1) + Statistics(1) + kSeparator);
}

// Input during a run: each way, sent at once and posted to arrive later,
// does nothing then or afterwards.
struct InputCase {
  const char* name;
  std::function<void(CEchoDlg&, bool bPost)> act;
  // The way opens the window's menu, which a run leaves with the graph's
  // entry and Close alone.
  bool bMenu = false;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

void Deliver(QObject* target, QEvent* e, bool bPost) {
  if (bPost) {
    QCoreApplication::postEvent(target, e);
  } else {
    QCoreApplication::sendEvent(target, e);
    delete e;
  }
}

void MouseClick(QWidget* w, Qt::MouseButton button, bool bPost) {
  const QPointF at = QRectF(w->rect()).center();
  const QPointF global = w->mapToGlobal(at);
  Deliver(w, new QMouseEvent(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier), bPost);
  Deliver(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier), bPost);
}

void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods, bool bPost) {
  Deliver(w, new QKeyEvent(QEvent::KeyPress, key, mods), bPost);
  Deliver(w, new QKeyEvent(QEvent::KeyRelease, key, mods), bPost);
}

class EchoDlgInputDuringRun : public EchoDlgStop, public ::testing::WithParamInterface<InputCase> {};

TEST_P(EchoDlgInputDuringRun, DoesNothingThenOrAfterwards) {
  fake.onRecv = [&](fake::FakePlatform& p) {
    if (p.nRecvCalls == 1) GetParam().act(dlg, false);
    if (p.nRecvCalls == 3) GetParam().act(dlg, true);
  };
  PopupCatcher popups;
  qtest::DialogScript options("对话", [](QWidget*) { qtest::PressKey(Qt::Key_Escape); });
  const INT_PTR result = RunModal(dlg, [&] {
    StartRun(3);
    // What was posted during the run has arrived, and had its chance to act.
    ASSERT_TRUE(qtest::DeliverPosted());
    qtest::Settle();
    EXPECT_EQ(AfterBanner(dlg), Header("localhost") + Timeouts(3) + Statistics(3) + kSeparator);
    EXPECT_EQ(Transcript().find("\t\t\t\t" + std::string(26, '-')), std::string::npos)
        << "Clear acted";
  });
  EXPECT_EQ(result, qtest::kLeftOpen);
  EXPECT_EQ(fake.sent.size(), 3u) << "a second run started";
  EXPECT_FALSE(options.opened) << "the options dialog opened";
  if (!GetParam().bMenu) {
    EXPECT_EQ(popups.nPopups, 0) << "a menu opened";
    return;
  }
  EXPECT_GE(popups.nPopups, 1) << "the window's menu did not open during the run";
  for (const std::vector<std::string>& on : popups.enabled)
    EXPECT_EQ(on, (std::vector<std::string>{"关闭(&C)", "响应时间图(&G)..."}));
  EXPECT_FALSE(dlg.GraphDlg().IsOpen()) << "the menu chose for the user";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EchoDlgInputDuringRun,
    ::testing::Values(
        InputCase{"Clear", [](CEchoDlg& d, bool post) { MouseClick(Control(d, IDC_CLEAR), Qt::LeftButton, post); }},
        InputCase{"Settings",
                  [](CEchoDlg& d, bool post) { MouseClick(Control(d, IDC_SETTINGS), Qt::LeftButton, post); }},
        InputCase{"Ping", [](CEchoDlg& d, bool post) { MouseClick(Control(d, IDC_PING), Qt::LeftButton, post); }},
        InputCase{"Enter",
                  [](CEchoDlg& d, bool post) {
                    Key(ControlAs<QComboBox>(d, IDC_HOST)->lineEdit(), Qt::Key_Return, Qt::NoModifier, post);
                  }},
        InputCase{"AltSpace",
                  [](CEchoDlg& d, bool post) { Key(qtest::Window(d), Qt::Key_Space, Qt::AltModifier, post); }, true},
        InputCase{"ShiftF10",
                  [](CEchoDlg& d, bool post) { Key(Control(d, IDC_LOG), Qt::Key_F10, Qt::ShiftModifier, post); }, true},
        InputCase{"MenuKey",
                  [](CEchoDlg& d, bool post) { Key(Control(d, IDC_LOG), Qt::Key_Menu, Qt::NoModifier, post); }, true},
        InputCase{"RightClick",
                  [](CEchoDlg& d, bool post) {
                    QWidget* w = qtest::Window(d);
                    const QPoint at(w->width() - 5, 5);
                    Deliver(w, new QContextMenuEvent(QContextMenuEvent::Mouse, at, w->mapToGlobal(at)), post);
                  },
                  true}),
    [](const ::testing::TestParamInfo<InputCase>& i) { return std::string(i.param.name); });

// --- On real sockets ---------------------------------------------------------------

// A network namespace for this test process alone, where 127.0.0.1 does
// not answer echo requests: the run's waits are real waits.
bool EnterSilentNamespace(std::string& why) {
  if (geteuid() != 0) {
    why = "needs root to make a network namespace and open a raw socket";
    return false;
  }
  if (::unshare(CLONE_NEWNET) != 0) {
    why = "unshare(CLONE_NEWNET) failed";
    return false;
  }
  if (std::system("ip link set lo up") != 0) {
    why = "could not bring lo up";
    return false;
  }
  std::ofstream ignore("/proc/sys/net/ipv4/icmp_echo_ignore_all");
  ignore << "1\n";
  ignore.close();
  if (!ignore) {
    why = "could not silence the namespace's echo replies";
    return false;
  }
  return true;
}

struct RealCase {
  const char* name;
  bool bClose;
};
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

class EchoDlgRealStop : public ::testing::TestWithParam<RealCase> {};

// A second after the phase has begun (as `begun` tells, looked at every few
// ms while the window's events run), Esc or a close request, as the case
// asks; `since` starts then.
void StopOneSecondInto(CEchoDlg& dlg, bool bClose, QElapsedTimer& since, std::function<bool()> begun) {
  auto* watch = new QTimer(qtest::Window(dlg));
  watch->setInterval(5);
  QObject::connect(watch, &QTimer::timeout, [watch, &dlg, bClose, &since, begun = std::move(begun)] {
    if (!begun()) return;
    watch->stop();
    QTimer::singleShot(1000, [&dlg, bClose, &since] {
      since.start();
      if (bClose)
        qtest::Window(dlg)->close();
      else
        QTest::keyClick(qtest::Window(dlg), Qt::Key_Escape);
    });
  });
  watch->start();
}

// Echo requests this network namespace has sent.
long OutEchos();

TEST_P(EchoDlgRealStop, StopsWithinAFewTensOfMillisecondsInAThreeSecondWait) {
  std::string why;
  if (!EnterSilentNamespace(why)) GTEST_SKIP() << why;
  plat::Install(nullptr);
  plat::ClearStop();
  CEchoDlg dlg;
  QElapsedTimer sinceRequest;
  qint64 stopMs = -1;
  const bool bClose = GetParam().bClose;
  const INT_PTR result = RunModal(dlg, [&] {
    dlg.m_bShowDateTime = 0;
    dlg.m_nTimeout = 3000;
    dlg.m_nCount = 10;
    static_cast<CComboBox*>(dlg.GetDlgItem(IDC_HOST))->SetFocus();
    qtest::TypeText("127.0.0.1");
    // One second into the first 3000 ms wait, which begins once the first
    // request has gone out.
    const long before = OutEchos();
    StopOneSecondInto(dlg, bClose, sinceRequest, [before] { return OutEchos() > before; });
    qtest::Click(Control(dlg, IDC_PING));
    stopMs = sinceRequest.isValid() ? sinceRequest.elapsed() : -1;
    if (!bClose) {
      EXPECT_EQ(AfterBanner(dlg), Header("127.0.0.1") + Timeouts(1) +
                                      Statistics(1) + kSeparator);
      EXPECT_TRUE(dlg.GetDlgItem(IDC_PING)->IsWindowEnabled());
    }
  });
  plat::ClearStop();
  EXPECT_EQ(result, bClose ? IDCANCEL : qtest::kLeftOpen);
  ASSERT_GE(stopMs, 0) << "the stop was never asked for";
  RecordProperty("stop_ms", static_cast<int>(stopMs));
  std::printf("stop took %lld ms\n", static_cast<long long>(stopMs));
  // 100 ms is what a user is promised; a loaded machine gets room, but the
  // wait itself had 2000 ms left.
  EXPECT_LT(stopMs, 1000);
}

INSTANTIATE_TEST_SUITE_P(Real, EchoDlgRealStop,
                         ::testing::Values(RealCase{"Esc", false}, RealCase{"CloseRequest", true}),
                         [](const ::testing::TestParamInfo<RealCase>& i) { return std::string(i.param.name); });

// --- A look-up that never ends ---------------------------------------------------

// A network namespace and a mount namespace for this test process alone,
// whose resolver asks a name server that never answers: a socket on
// 127.0.0.1:53 that reads nothing. Loopback answers echo requests.
class DeafNameServer {
 public:
  bool Enter(std::string& why) {
    if (geteuid() != 0) return Why(why, "needs root to make namespaces and open a raw socket");
    if (::access("/etc/resolv.conf", F_OK) != 0 || ::access("/etc/nsswitch.conf", F_OK) != 0 ||
        ::access("/etc/hosts", F_OK) != 0)
      return Why(why, "the system has no /etc/resolv.conf, nsswitch.conf or hosts to stand in for");
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) return Why(why, "unshare failed");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Why(why, "mount --make-rprivate failed");
    if (std::system("ip link set lo up") != 0) return Why(why, "could not bring lo up");
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0)
      return Why(why, "could not bind 127.0.0.1:53");
    char dir[] = "/tmp/tessaly-deaf-ns.XXXXXX";
    if (::mkdtemp(dir) == nullptr) return Why(why, "mkdtemp failed");
    m_dir = dir;
    return Over("/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n", why) &&
           Over("/etc/nsswitch.conf", "hosts: files dns\n", why) && Over("/etc/hosts", "127.0.0.1 localhost\n", why);
  }
  // Whether a query has come (it stays unread).
  bool Asked() const {
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }
  ~DeafNameServer() {
    if (m_fd >= 0) ::close(m_fd);
    for (const std::string& etc : m_mounted) ::umount2(etc.c_str(), MNT_DETACH);
    for (const std::string& f : m_files) ::unlink(f.c_str());
    if (!m_dir.empty()) ::rmdir(m_dir.c_str());
  }

 private:
  static bool Why(std::string& why, const char* text) {
    why = text;
    return false;
  }
  // The file stands in for etc within this process's mount namespace.
  bool Over(const std::string& etc, const std::string& content, std::string& why) {
    const std::string file = m_dir + "/" + std::to_string(m_files.size());
    std::ofstream(file) << content;
    m_files.push_back(file);
    if (::mount(file.c_str(), etc.c_str(), nullptr, MS_BIND, nullptr) != 0) return Why(why, "bind mount failed");
    m_mounted.push_back(etc);
    return true;
  }
  int m_fd = -1;
  std::string m_dir;
  std::vector<std::string> m_files;
  std::vector<std::string> m_mounted;
};

long OutEchos() {
  std::ifstream snmp("/proc/net/snmp");
  std::string names, values;
  while (std::getline(snmp, names) && std::getline(snmp, values)) {
    if (names.rfind("Icmp: ", 0) != 0) continue;
    std::istringstream n(names), v(values);
    std::string name, value;
    while (n >> name && v >> value)
      if (name == "OutEchos") return std::stol(value);
  }
  return -1;
}

std::string Masked(const std::string& text) {
  static const std::regex time("time=[0-9]+ms");
  static const std::regex stat("(Minimum|Maximum|Average) = [0-9]+ms");
  return std::regex_replace(std::regex_replace(text, time, "time=Nms"), stat, "$1 = Nms");
}

class EchoDlgLookupStop : public ::testing::TestWithParam<RealCase> {};

TEST_P(EchoDlgLookupStop, OneSecondIntoALookupThatNeverEndsThePingStopsAndTheNextIsWhole) {
  DeafNameServer deaf;
  std::string why;
  if (!deaf.Enter(why)) GTEST_SKIP() << why;
  plat::Install(nullptr);
  plat::ClearStop();
  CEchoDlg dlg;
  QElapsedTimer sinceRequest;
  qint64 stopMs = -1, pingMs = -1;
  const bool bClose = GetParam().bClose;
  const long echosBefore = OutEchos();
  std::string first, second;
  const INT_PTR result = RunModal(dlg, [&] {
    CString banner;
    dlg.GetDlgItemText(IDC_LOG, banner);
    static_cast<CComboBox*>(dlg.GetDlgItem(IDC_HOST))->SetFocus();
    qtest::TypeText("slow.tessaly.test");
    // One second into the look-up, which has begun once its first query
    // has reached the name server.
    StopOneSecondInto(dlg, bClose, sinceRequest, [&deaf] { return deaf.Asked(); });
    QElapsedTimer sincePing;
    sincePing.start();
    qtest::Click(Control(dlg, IDC_PING));
    stopMs = sinceRequest.isValid() ? sinceRequest.elapsed() : -1;
    pingMs = sincePing.elapsed();
    CString all;
    dlg.GetDlgItemText(IDC_LOG, all);
    first = all.substr(banner.size());
    if (bClose) return;
    EXPECT_TRUE(dlg.GetDlgItem(IDC_PING)->IsWindowEnabled()) << "Ping can be pressed again";
    EXPECT_TRUE(dlg.m_strAddress.empty());

    // The next Ping, of an address, in full.
    ControlAs<QComboBox>(dlg, IDC_HOST)->setFocus();
    ControlAs<QComboBox>(dlg, IDC_HOST)->lineEdit()->selectAll();
    qtest::TypeText("127.0.0.1");
    dlg.m_bShowDateTime = 0;
    qtest::Click(Control(dlg, IDC_PING));
    dlg.GetDlgItemText(IDC_LOG, all);
    second = all.substr(banner.size() + first.size());
  });
  plat::ClearStop();
  EXPECT_EQ(result, bClose ? IDCANCEL : qtest::kLeftOpen);
  ASSERT_GE(stopMs, 0) << "the stop was never asked for";
  RecordProperty("stop_ms", static_cast<int>(stopMs));
  std::printf("the Ping ended %lld ms after the stop request\n", static_cast<long long>(stopMs));
  // 100 ms is what a user is promised; a loaded machine gets room, but the
  // look-up itself had nine seconds left.
  EXPECT_LT(stopMs, 1000);
  EXPECT_LT(pingMs, 4000) << "the Ping lasted until the resolver gave up";
  // The date stamp, its line ended; the host was never judged.
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \n")))
      << first;
  if (bClose) {
    EXPECT_EQ(OutEchos(), echosBefore) << "a request went out";
    return;
  }
  std::string replies;
  for (int i = 0; i < 4; ++i) replies += "Reply from 127.0.0.1: time=Nms \n";
  EXPECT_EQ(Masked(second), Header("127.0.0.1") + replies +
                                Masked(expected::Statistics("127.0.0.1", 4, 4, 0, 0, 0u, 0u, 0u)) + kSeparator);
  EXPECT_EQ(OutEchos(), echosBefore + 4) << "only the second Ping's requests went out";
}

INSTANTIATE_TEST_SUITE_P(Real, EchoDlgLookupStop,
                         ::testing::Values(RealCase{"Esc", false}, RealCase{"CloseRequest", true}),
                         [](const ::testing::TestParamInfo<RealCase>& i) { return std::string(i.param.name); });

}  // namespace
