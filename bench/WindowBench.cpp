// What the main window costs on top of the Ping it runs: a long Ping of
// 127.0.0.1 in the real CEchoDlg (on the offscreen platform, driven as a user
// drives it) against the same run through the console front end; a short
// run against a long one, to show that the transcript's cost per line does
// not grow with its length; the window's own work taken apart (the appends,
// the layout of the text, the repaints); and the window's peak memory and
// start-up time next to a bare dialog of the toolkit that shows the same two
// fonts and, for memory, the same 5000 lines.
//
// Every measurement is a process of its own (this program, started again
// with --child), so that each one's peak memory is its own and no run
// inherits another's caches. A round runs the jobs in one order, in which
// the two runs of each ratio go back to back: the console, then the window;
// the window, then its 1000-request run; the bare dialog's start, then the
// console again, then the window with the graph. Each ratio is a pair that
// met one load, the pairs of a ratio alternate A B A B ... over the rounds,
// and there are at least 45 rounds; the summary gives medians over the
// rounds with their lowest and highest, for the ratios the median of the
// pairs' own.
//
// Needs root (a raw ICMP socket). The benchmark moves itself into a network
// namespace of its own, with only its loopback up, so that no other program's
// echo traffic reaches its socket; all traffic goes to 127.0.0.1.
//
//   window_bench [--rounds N] [--shared-net]
//   window_bench --child window|graph|console|bare|parts COUNT   (one measurement)

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/ConsoleWindow.h"
#include "dialogs/CEchoDlg.h"
#include "dialogs/EngineWindow.h"
#include "engine/EchoEngine.h"
#include "engine/PingCommand.h"
#include "framework/qt/AfxViewQt.h"
#include "platform/IcmpDatagram.h"
#include "res/resource.h"
#include "tests/support/qt/QtTestSupport.h"
#include "tests/support/transcript/ExpectedTranscript.h"

#ifndef TESSALY_CONSOLE_PATH
#error "TESSALY_CONSOLE_PATH must name the tessaly-console program"
#endif

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr unsigned kLongRun = 5000;
constexpr unsigned kShortRun = 1000;
constexpr int kDefaultRounds = 15;
// The fewest pairs a ratio is taken from. On a busy machine one pair's
// ratio strays 15 % either way: the median of 15 pairs still moves about 4 %
// from one bench run to the next, as much as the window's whole share of a
// run; that of 45 moves about 2 %.
constexpr int kLeastPairs = 45;
// A child that takes longer than this is stuck (an alert nobody closes).
constexpr unsigned kChildSeconds = 300;

constexpr double kTargetWindowOverConsole = 1.1;
constexpr double kTargetGraphOverConsole = 1.15;
constexpr double kTargetLongOverShort = 5.5;
constexpr double kTargetMemoryOverBare = 1.25;
constexpr double kTargetStartOverBare = 1.3;

// The moment the benchmark started a child, on the monotonic clock, handed
// to the child so that it can tell how long after its exec it first painted.
constexpr const char* kExecTimeVariable = "WINDOW_BENCH_EXEC_NS";

// The window's application object, as the program has one.
CWinApp g_benchApp;

// --- What one measurement reports --------------------------------------------

// One line on standard output: "key=value key=value ...".
struct Figures {
  std::map<std::string, std::string> values;
  bool Has(const std::string& key) const { return values.count(key) != 0; }
  double Number(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? -1.0 : std::atof(it->second.c_str());
  }
};

Figures ParseFigures(const std::string& line) {
  Figures f;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    const std::string word = line.substr(at, end - at);
    const std::size_t eq = word.find('=');
    if (eq != std::string::npos) f.values[word.substr(0, eq)] = word.substr(eq + 1);
    at = end + 1;
  }
  return f;
}

// "Sent = 5000, Received = 4998" out of a run's statistics block.
void ReadStatistics(const std::string& text, long& nSent, long& nReceived) {
  nSent = nReceived = -1;
  const std::size_t at = text.rfind("Packets: Sent = ");
  if (at == std::string::npos) return;
  if (std::sscanf(text.c_str() + at, "Packets: Sent = %ld, Received = %ld", &nSent, &nReceived) != 2)
    nSent = nReceived = -1;
}

long CountLines(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The run options shared by the window and the console: the defaults, with
// the date stamp off as `tessaly-console --no-date` has it.
PingOptions RunOptions(unsigned nCount) {
  PingOptions options;
  options.m_nCount = nCount;
  options.m_bShowDateTime = 0;
  return options;
}

// --- Children ------------------------------------------------------------------

// The toolkit on its offscreen platform, unless the caller chose another.
void UseOffscreen() {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Notes when the first dialog window has been painted: its first paint
// event, and then the rest of that pass (its controls) before the next turn
// of the event loop. Gives the time since this process was exec'd and the
// peak memory up to then.
class FirstPaint : public QObject {
 public:
  FirstPaint() { qApp->installEventFilter(this); }
  double msSinceExec = -1;
  long peakKb = -1;

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::Paint || m_bSeen || !obj->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(obj);
    if (!w->isWindow() || qobject_cast<QDialog*>(w) == nullptr || qobject_cast<QMessageBox*>(w) != nullptr)
      return false;
    m_bSeen = true;
    QTimer::singleShot(0, this, [this] {
      const std::int64_t now = plat::MonotonicNs();
      const char* start = std::getenv(kExecTimeVariable);
      if (start != nullptr) msSinceExec = static_cast<double>(now - std::atoll(start)) / 1e6;
      peakKb = PeakRssKb();
    });
    return false;
  }

 private:
  bool m_bSeen = false;
};

// Counts the paints of one widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int nPaints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++nPaints;
    return false;
  }
};

// The transcript of a run of nCount requests to 127.0.0.1 as the window
// holds it afterwards (date stamp off), after the start banner.
std::string RunTranscript(unsigned nCount) {
  const int n = static_cast<int>(nCount);
  std::string text = expected::Header(kLoopback, kLoopback);
  for (unsigned i = 0; i < nCount; ++i) text += expected::ReplyLine(kLoopback, 0);
  return text + expected::Statistics(kLoopback, n, n, 0, 0, 0, 0, 0) + expected::Separator();
}

// The window's start banner.
const std::string kBanner = expected::StartBanner();

std::string Quoted(std::string text) {
  for (char& c : text)
    if (c == ' ' || c == '\n') c = '_';
  return text;
}

// One Ping of 127.0.0.1 in the main window: the host typed into the host box,
// the Ping button clicked; the time is that of the click, which returns once
// the run has written its separator and the window has repainted. Also
// counts the transcript's repaints during the run, and notes the window's
// first paint after start-up. With bGraph the reply-time graph is open
// beside the window all the while, and its repaints are counted too.
int ChildWindow(int argc, char** argv, unsigned nCount, bool bGraph = false) {
  UseOffscreen();
  QApplication app(argc, argv);
  AfxWinInit(argc, argv);
  // Any message box is read and closed: an alert means the run did not
  // measure what it should.
  CEngineDesktop desktop;
  plat::InstallDesktop(&desktop);
  qtest::BoxCatcher alerts(20);
  FirstPaint first;

  CEchoDlg dlg;
  double ms = -1;
  int nFrames = -1;
  int nGraphFrames = -1;
  std::string text;
  QTimer::singleShot(0, [&] {
    QWidget* window = qtest::Window(dlg);
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, 2000);
    dlg.Options() = RunOptions(nCount);

    QWidget* host = qtest::Control(dlg, IDC_HOST);
    host->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), kLoopback);
    QWidget* ping = qtest::Control(dlg, IDC_PING);
    QCoreApplication::processEvents();

    // The graph opens once the host is typed: it takes the keyboard, and the
    // click on Ping goes to the button itself.
    std::unique_ptr<PaintCounter> graphFrames;
    if (bGraph) {
      dlg.SendMessage(WM_SYSCOMMAND, IDM_GRAPH, 0);
      if (AfxViewWidget* graph = dlg.GraphDlg().Impl().widget.data()) {
        (void)QTest::qWaitForWindowExposed(graph, 2000);
        // At twice the size it opens with: a bigger picture costs more a frame.
        graphFrames = std::make_unique<PaintCounter>(graph->Picture());
        graph->resize(graph->size() * 2);
        // The paint at the new size is the set-up's, not the run's: the
        // toolkit may hold it back for a while.
        (void)QTest::qWaitFor([&] { return graphFrames->nPaints > 0; }, 2000);
        graphFrames->nPaints = 0;
      }
      QCoreApplication::processEvents();
    }
    auto* pane = qobject_cast<QAbstractScrollArea*>(qtest::Control(dlg, IDC_LOG));
    PaintCounter frames(pane->viewport());
    const auto start = std::chrono::steady_clock::now();
    QTest::mouseClick(ping, Qt::LeftButton, Qt::NoModifier, ping->rect().center());
    ms = Milliseconds(std::chrono::steady_clock::now() - start);
    nFrames = frames.nPaints;
    nGraphFrames = graphFrames ? graphFrames->nPaints : -1;
    CString transcript;
    dlg.GetDlgItemText(IDC_LOG, transcript);
    text = transcript;
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();

  long nSent = 0, nReceived = 0;
  ReadStatistics(text, nSent, nReceived);
  std::printf("ms=%.3f sent=%ld received=%ld lines=%ld text_bytes=%zu frames=%d graph_frames=%d first_paint_ms=%.3f "
              "start_kb=%ld alert=%s\n",
              ms, nSent, nReceived, CountLines(text), text.size(), nFrames, nGraphFrames, first.msSinceExec, first.peakKb,
              alerts.boxes.empty() ? "-" : Quoted(alerts.boxes.front().text).c_str());
  std::fflush(stdout);
  plat::InstallDesktop(nullptr);
  AfxWinTerm();
  return 0;
}

// The window's own work for an nCount-request run, taken apart, in the real
// main window with nothing on the network: the engine's writes through the
// window's interface with no repaint among them (the appends), the one
// insertion of all their text into the pane (the layout, with the scroll to
// the newest line), one repaint of what then shows, and the repaint of one
// frame's worth of new lines, as a run has several of.
int ChildParts(int argc, char** argv, unsigned nCount) {
  UseOffscreen();
  QApplication app(argc, argv);
  AfxWinInit(argc, argv);
  CEchoDlg dlg;
  double appendsMs = -1, layoutMs = -1, repaintMs = -1, frameMs = -1;
  QTimer::singleShot(0, [&] {
    (void)QTest::qWaitForWindowExposed(QApplication::activeModalWidget(), 2000);
    CEngineWindow pane(dlg);
    auto* log = static_cast<CRichEditCtrl*>(dlg.GetDlgItem(IDC_LOG));
    const std::string line = expected::ReplyLine(kLoopback, 0);
    // Only the framework's own means: holding the window's input and
    // letting it go again repaints at once; reading the transcript's length
    // first puts the waiting text in.
    const auto repaintNow = [&] {
      dlg.BeginModalState();
      dlg.EndModalState();
    };
    // Starts the frame now, so that no repaint falls among the appends.
    repaintNow();
    auto t = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < nCount; ++i) pane.AppendItemText(IDC_LOG, line);
    appendsMs = Milliseconds(std::chrono::steady_clock::now() - t);
    t = std::chrono::steady_clock::now();
    (void)log->GetTextLength();
    layoutMs = Milliseconds(std::chrono::steady_clock::now() - t);
    t = std::chrono::steady_clock::now();
    repaintNow();
    repaintMs = Milliseconds(std::chrono::steady_clock::now() - t);
    // Frames of new lines: a quarter of the run each, then its repaint.
    constexpr int kFrames = 4;
    double frames = 0;
    for (int f = 0; f < kFrames; ++f) {
      repaintNow();
      for (unsigned i = 0; i < nCount / kFrames; ++i) pane.AppendItemText(IDC_LOG, line);
      (void)log->GetTextLength();
      t = std::chrono::steady_clock::now();
      repaintNow();
      frames += Milliseconds(std::chrono::steady_clock::now() - t);
    }
    frameMs = frames / kFrames;
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  std::printf("ms=0 appends_ms=%.3f layout_ms=%.3f repaint_ms=%.3f frame_ms=%.3f alert=-\n", appendsMs, layoutMs,
              repaintMs, frameMs);
  std::fflush(stdout);
  AfxWinTerm();
  return 0;
}

// The same Ping through the console front end's window, in this process:
// the transcript goes to /dev/null, as `tessaly-console ... >/dev/null` has it.
int ChildConsole(unsigned nCount) {
  std::fflush(stdout);
  const int report = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (report < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) {
    std::perror("window_bench: /dev/null");
    return 1;
  }
  close(null);

  ConsoleWindow window("tessaly-console");
  plat::InstallDesktop(&window);
  std::string strAddress;
  const int nRepliesBefore = g_nReplyCount;
  const auto start = std::chrono::steady_clock::now();
  const PingOutcome outcome = RunPing(window, kLoopback, strAddress, RunOptions(nCount));
  const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
  plat::InstallDesktop(nullptr);
  std::fflush(stdout);

  // The console keeps no text; the count of replies comes from the engine.
  const long nReceived = static_cast<long>(g_nReplyCount) - nRepliesBefore;
  dprintf(report, "ms=%.3f sent=%u received=%ld alert=-\n", ms, nCount, nReceived);
  close(report);
  return outcome == PingOutcome::Replied ? 0 : 1;
}

// A bare dialog of the toolkit, as large as the main window, with the same
// two fonts: the dialog's for a label and a button, the transcript's for a
// read-only text pane that starts with the banner's first line. After its
// first paint the pane takes the text that an nLines-request run leaves in
// the window, all at once, scrolls to its end and repaints; then it closes.
// What any Qt program of this kind holds to show that text.
int ChildBare(int argc, char** argv, unsigned nLines) {
  UseOffscreen();
  QApplication app(argc, argv);
  QFont::insertSubstitution(QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei"));
  QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
  FirstPaint first;
  QDialog dlg;
  dlg.resize(800, 407);
  QFont dialogFont(QStringLiteral("宋体"));
  dialogFont.setPixelSize(12);
  dlg.setFont(dialogFont);
  auto* layout = new QVBoxLayout(&dlg);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("主机名:"), &dlg));
  row->addWidget(new QPushButton(QStringLiteral("Ping"), &dlg));
  row->addStretch();
  layout->addLayout(row);
  auto* pane = new QPlainTextEdit(&dlg);
  pane->setReadOnly(true);
  pane->setLineWrapMode(QPlainTextEdit::NoWrap);
  pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont paneFont(QStringLiteral("微软雅黑"));
  paneFont.setPointSizeF(9.5);
  pane->document()->setDefaultFont(paneFont);
  pane->setPlainText(QString::fromStdString(kBanner));
  layout->addWidget(pane);
  QTimer::singleShot(0, [&] {
    (void)QTest::qWaitForWindowExposed(&dlg, 2000);
    QCoreApplication::processEvents();
    if (nLines > 0) {
      QTextCursor c(pane->document());
      c.movePosition(QTextCursor::End);
      c.insertText(QString::fromStdString(RunTranscript(nLines)));
      pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
      pane->viewport()->repaint();
      QCoreApplication::processEvents();
    }
    dlg.reject();
  });
  dlg.exec();
  std::printf("ms=0 first_paint_ms=%.3f start_kb=%ld alert=-\n", first.msSinceExec, first.peakKb);
  std::fflush(stdout);
  return 0;
}

// --- The benchmark itself --------------------------------------------------------

// Leaves the machine's network for one of our own with only loopback, up.
bool IsolateNetwork(std::string& why) {
  if (unshare(CLONE_NEWNET) != 0) {
    why = std::string("unshare: ") + std::strerror(errno);
    return false;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    why = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  if (ok) {
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    ok = ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
  }
  if (!ok) why = std::string("bringing lo up: ") + std::strerror(errno);
  close(fd);
  return ok;
}

struct Outcome {
  bool ok = false;
  double wallMs = 0;  // the child process from start to exit
  long maxRssKb = 0;  // its peak resident set
  Figures figures;
  std::string error;
};

// Runs argv as a child with its standard output captured (the console's
// own output goes to /dev/null when quiet).
Outcome RunChild(const std::vector<std::string>& args, bool bDiscardOutput) {
  Outcome out;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    out.error = "pipe failed";
    return out;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    int target = fds[1];
    if (bDiscardOutput) target = open("/dev/null", O_WRONLY);
    dup2(target, STDOUT_FILENO);
    // The toolkit's notes on the offscreen platform would break up the
    // figures; a child that fails says so in its figures or its status.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDERR_FILENO);
    alarm(kChildSeconds);
    setenv(kExecTimeVariable, std::to_string(plat::MonotonicNs()).c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    out.error = "fork failed";
    return out;
  }
  std::string captured;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    captured.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  out.wallMs = Milliseconds(std::chrono::steady_clock::now() - start);
  out.maxRssKb = usage.ru_maxrss;
  if (!captured.empty()) out.figures = ParseFigures(captured.substr(0, captured.find('\n')));
  if (WIFSIGNALED(status)) {
    out.error = std::string("killed by signal ") + std::to_string(WTERMSIG(status));
  } else if (bDiscardOutput && WEXITSTATUS(status) != 0) {
    out.error = "exit status " + std::to_string(WEXITSTATUS(status));
  } else if (!bDiscardOutput && !out.figures.Has("ms")) {
    out.error = "no figures (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  } else if (out.figures.Has("alert") && out.figures.values.at("alert") != "-") {
    out.error = "alert: " + out.figures.values.at("alert");
  } else {
    out.ok = true;
  }
  return out;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Job {
  std::string name;
  std::vector<std::string> args;
  bool bDiscardOutput = false;
  unsigned nCount = 0;
};

// "median [lowest-highest]" of a figure over the rounds.
std::string Spread(const std::vector<double>& v, const char* fmt) {
  if (v.empty()) return "-";
  char text[128];
  const std::string f = std::string(fmt) + " [" + fmt + "-" + fmt + "]";
  std::snprintf(text, sizeof text, f.c_str(), Median(v), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
  return text;
}

int Benchmark(int rounds, bool bShareNet) {
  if (geteuid() != 0) {
    std::printf("window_bench: needs root to open a raw ICMP socket; nothing measured\n");
    return 0;
  }
  std::string strNet = "own network namespace, loopback only";
  if (!bShareNet) {
    std::string why;
    if (!IsolateNetwork(why)) {
      std::fprintf(stderr, "window_bench: no network namespace of its own (%s); using the machine's\n",
                   why.c_str());
      strNet = "the machine's network namespace";
    }
  } else {
    strNet = "the machine's network namespace";
  }

  const std::string self = "/proc/self/exe";
  char selfPath[4096];
  const ssize_t n = readlink(self.c_str(), selfPath, sizeof selfPath - 1);
  if (n <= 0) {
    std::perror("window_bench: readlink");
    return 1;
  }
  selfPath[n] = '\0';
  const std::string me = selfPath;
  const auto count = [](unsigned c) { return std::to_string(c); };
  const std::vector<Job> jobs = {
      {"window_5000", {me, "--child", "window", count(kLongRun)}, false, kLongRun},
      {"window_1000", {me, "--child", "window", count(kShortRun)}, false, kShortRun},
      {"console_5000", {me, "--child", "console", count(kLongRun)}, false, kLongRun},
      {"console_process_5000",
       {TESSALY_CONSOLE_PATH, "-c", count(kLongRun), "--no-date", kLoopback},
       true,
       kLongRun},
      {"bare_5000", {me, "--child", "bare", count(kLongRun)}, false, 0},
      {"bare_start", {me, "--child", "bare", "0"}, false, 0},
      {"parts_5000", {me, "--child", "parts", count(kLongRun)}, false, 0},
      {"graph_5000", {me, "--child", "graph", count(kLongRun)}, false, kLongRun},
  };

  // Every figure of every round, by job and key; "ms" and "rss_mb" besides
  // the children's own.
  std::map<std::string, std::map<std::string, std::vector<double>>> fig;
  std::map<std::string, long> lost;
  long windowTextBytes = 0, windowLines = 0;
  rounds = std::max(rounds, kLeastPairs);
  std::printf("== window_bench: Ping of %s, %u and %u requests, %d rounds (%s)\n", kLoopback, kShortRun,
              kLongRun, rounds, strNet.c_str());
  // The runs that a ratio compares go back to back, always in the same
  // order, so that each round's ratio meets one load; a job with nothing to
  // pair with comes last.
  const std::vector<const Job*> order = {&jobs[2], &jobs[0], &jobs[1], &jobs[5], &jobs[2],
                                         &jobs[7], &jobs[4], &jobs[6], &jobs[3]};
  std::vector<double> roundWc, roundLs, roundMem, roundStart, roundStartMem, roundGc, roundGraphMem;
  for (int round = 1; round <= rounds; ++round) {
    // The console's run just before each run it is paired with.
    double consoleBefore = -1, consoleForWindow = -1, consoleForGraph = -1;
    std::printf("round %d:", round);
    for (const Job* j : order) {
      const Outcome o = RunChild(j->args, j->bDiscardOutput);
      if (!o.ok) {
        std::printf("\nwindow_bench: %s failed: %s\n", j->name.c_str(), o.error.c_str());
        return 1;
      }
      // The console process is timed from outside, start and exit included.
      const double t = j->bDiscardOutput ? o.wallMs : o.figures.Number("ms");
      if (j->name == "console_5000") consoleBefore = t;
      if (j->name == "window_5000") consoleForWindow = consoleBefore;
      if (j->name == "graph_5000") consoleForGraph = consoleBefore;
      auto& f = fig[j->name];
      f["ms"].push_back(t);
      f["rss_mb"].push_back(static_cast<double>(o.maxRssKb) / 1024.0);
      for (const char* key : {"first_paint_ms", "appends_ms", "layout_ms", "repaint_ms", "frame_ms", "frames", "graph_frames"})
        if (o.figures.Has(key)) f[key].push_back(o.figures.Number(key));
      if (o.figures.Has("start_kb")) f["start_mb"].push_back(o.figures.Number("start_kb") / 1024.0);
      if (o.figures.Has("received") && o.figures.Number("received") >= 0)
        lost[j->name] += static_cast<long>(j->nCount) - static_cast<long>(o.figures.Number("received"));
      if (j->name == "window_5000") {
        windowTextBytes = static_cast<long>(o.figures.Number("text_bytes"));
        windowLines = static_cast<long>(o.figures.Number("lines"));
      }
      if (j->name.rfind("parts", 0) == 0 || j->name.rfind("bare", 0) == 0)
        std::printf(" %s=%ldMB", j->name.c_str(), o.maxRssKb / 1024);
      else
        std::printf(" %s=%.0fms/%ldMB", j->name.c_str(), t, o.maxRssKb / 1024);
      std::fflush(stdout);
    }
    const auto last = [&](const char* job, const char* key) { return fig[job][key].back(); };
    roundWc.push_back(last("window_5000", "ms") / consoleForWindow);
    roundLs.push_back(last("window_5000", "ms") / last("window_1000", "ms"));
    roundMem.push_back(last("window_5000", "rss_mb") / last("bare_5000", "rss_mb"));
    // The window's start just before the bare dialog's: its short run.
    roundStart.push_back(last("window_1000", "first_paint_ms") / last("bare_start", "first_paint_ms"));
    roundStartMem.push_back(last("window_1000", "start_mb") / last("bare_start", "start_mb"));
    roundGc.push_back(last("graph_5000", "ms") / consoleForGraph);
    roundGraphMem.push_back(last("graph_5000", "rss_mb") / last("bare_5000", "rss_mb"));
    std::printf("  (%.2f, %.2f, %.2f)\n", roundWc.back(), roundGc.back(), roundLs.back());
  }

  const auto all = [&](const char* job, const char* key) -> const std::vector<double>& { return fig[job][key]; };
  const auto med = [&](const char* job, const char* key) { return Median(all(job, key)); };
  const auto verdict = [](double v, double target) { return v <= target ? "ok" : "MISSED"; };
  const double ratioWc = Median(roundWc), ratioLs = Median(roundLs), ratioMem = Median(roundMem);
  const double ratioStart = Median(roundStart), ratioStartMem = Median(roundStartMem);
  const double w5 = med("window_5000", "ms"), c5 = med("console_5000", "ms");

  std::printf("\n== summary: medians over %d rounds [lowest-highest]; ratios: the median of the %d pairs' own, "
              "each pair back to back\n",
              rounds, rounds);
  std::printf("window, %u requests        %s ms\n", kLongRun, Spread(all("window_5000", "ms"), "%.1f").c_str());
  std::printf("console, %u requests       %s ms (RunPing over the console window, in-process)\n", kLongRun,
              Spread(all("console_5000", "ms"), "%.1f").c_str());
  std::printf("tessaly-console process     %s ms (-c %u --no-date %s >/dev/null, start to exit)\n",
              Spread(all("console_process_5000", "ms"), "%.1f").c_str(), kLongRun, kLoopback);
  std::printf("ratio window/console        %s (target <= %.2f: %s)\n", Spread(roundWc, "%.3f").c_str(),
              kTargetWindowOverConsole, verdict(ratioWc, kTargetWindowOverConsole));
  std::printf("  the window's own work     %.1f ms over the console's run; its parts, for %u lines:\n", w5 - c5,
              kLongRun);
  std::printf("    appends                 %s ms (the engine's writes into the window, nothing repainted)\n",
              Spread(all("parts_5000", "appends_ms"), "%.2f").c_str());
  std::printf("    layout                  %s ms (all the text into the pane at once, and the scroll)\n",
              Spread(all("parts_5000", "layout_ms"), "%.2f").c_str());
  std::printf("    repaint                 %s ms a frame of new lines; %s frames in a run\n",
              Spread(all("parts_5000", "frame_ms"), "%.2f").c_str(), Spread(all("window_5000", "frames"), "%.0f").c_str());
  std::printf("window + graph, %u         %s ms; the graph painted %s times\n", kLongRun,
              Spread(all("graph_5000", "ms"), "%.1f").c_str(), Spread(all("graph_5000", "graph_frames"), "%.0f").c_str());
  std::printf("ratio window+graph/console  %s (target <= %.2f: %s)\n", Spread(roundGc, "%.3f").c_str(),
              kTargetGraphOverConsole, verdict(Median(roundGc), kTargetGraphOverConsole));
  std::printf("peak memory, window + graph %s MB; ratio to the bare dialog %s (target <= %.2f: %s)\n",
              Spread(all("graph_5000", "rss_mb"), "%.1f").c_str(), Spread(roundGraphMem, "%.3f").c_str(),
              kTargetMemoryOverBare, verdict(Median(roundGraphMem), kTargetMemoryOverBare));
  std::printf("window, %u requests        %s ms\n", kShortRun, Spread(all("window_1000", "ms"), "%.1f").c_str());
  std::printf("ratio %u/%u               %s (target <= %.2f: %s)\n", kLongRun, kShortRun, Spread(roundLs, "%.3f").c_str(),
              kTargetLongOverShort, verdict(ratioLs, kTargetLongOverShort));
  std::printf("peak memory, window %u     %s MB (transcript: %ld lines, %ld bytes of text)\n", kLongRun,
              Spread(all("window_5000", "rss_mb"), "%.1f").c_str(), windowLines, windowTextBytes);
  std::printf("peak memory, bare dialog    %s MB (the same two fonts and the same %u-request transcript)\n",
              Spread(all("bare_5000", "rss_mb"), "%.1f").c_str(), kLongRun);
  std::printf("ratio window/bare dialog    %s (target <= %.2f: %s)\n", Spread(roundMem, "%.3f").c_str(),
              kTargetMemoryOverBare, verdict(ratioMem, kTargetMemoryOverBare));
  std::printf("peak memory at first paint  window %s MB, bare dialog %s MB: %s\n",
              Spread(all("window_1000", "start_mb"), "%.1f").c_str(), Spread(all("bare_start", "start_mb"), "%.1f").c_str(),
              Spread(roundStartMem, "%.3f").c_str());
  std::printf("peak memory, window %u     %s MB; console process %s MB\n", kShortRun,
              Spread(all("window_1000", "rss_mb"), "%.1f").c_str(), Spread(all("console_process_5000", "rss_mb"), "%.1f").c_str());
  std::printf("start-up, exec to first paint: window %s ms, bare dialog %s ms\n",
              Spread(all("window_1000", "first_paint_ms"), "%.1f").c_str(),
              Spread(all("bare_start", "first_paint_ms"), "%.1f").c_str());
  std::printf("ratio start-up window/bare  %s (target <= %.2f: %s)\n", Spread(roundStart, "%.3f").c_str(),
              kTargetStartOverBare, verdict(ratioStart, kTargetStartOverBare));
  long nLost = 0;
  for (const auto& [name, l] : lost) nLost += l;
  if (nLost != 0) std::printf("note: %ld requests lost over all runs\n", nLost);
  std::printf("figures: window_5000_ms=%.1f window_1000_ms=%.1f console_5000_ms=%.1f console_process_ms=%.1f "
              "window_over_console=%.3f long_over_short=%.3f window_5000_mb=%.1f bare_5000_mb=%.1f "
              "memory_over_bare=%.3f window_start_mb=%.1f bare_start_mb=%.1f start_memory_over_bare=%.3f window_first_paint_ms=%.1f "
              "bare_first_paint_ms=%.1f start_over_bare=%.3f appends_ms=%.2f layout_ms=%.2f frame_ms=%.2f "
              "frames=%.0f lost=%ld graph_over_console=%.3f graph_memory_over_bare=%.3f\n",
              w5, med("window_1000", "ms"), c5, med("console_process_5000", "ms"), ratioWc, ratioLs,
              med("window_5000", "rss_mb"), med("bare_5000", "rss_mb"), ratioMem, med("window_1000", "start_mb"),
              med("bare_start", "start_mb"), ratioStartMem, med("window_1000", "first_paint_ms"), med("bare_start", "first_paint_ms"),
              ratioStart, med("parts_5000", "appends_ms"), med("parts_5000", "layout_ms"),
              med("parts_5000", "frame_ms"), med("window_5000", "frames"), nLost, Median(roundGc), Median(roundGraphMem));
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: window_bench [--rounds N] [--shared-net]\n"
                       "       window_bench --child window|graph|console|bare|parts COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
    const std::string what = argv[2];
    const unsigned nCount = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    int qtArgc = 1;
    if (what == "window" && nCount > 0) return ChildWindow(qtArgc, argv, nCount);
    if (what == "graph" && nCount > 0) return ChildWindow(qtArgc, argv, nCount, true);
    if (what == "console" && nCount > 0) return ChildConsole(nCount);
    if (what == "bare") return ChildBare(qtArgc, argv, nCount);
    if (what == "parts" && nCount > 0) return ChildParts(qtArgc, argv, nCount);
    return Usage();
  }
  int rounds = kDefaultRounds;
  bool bShareNet = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
      if (rounds <= 0) return Usage();
    } else if (std::strcmp(argv[i], "--shared-net") == 0) {
      bShareNet = true;
    } else {
      return Usage();
    }
  }
  return Benchmark(rounds, bShareNet);
}
