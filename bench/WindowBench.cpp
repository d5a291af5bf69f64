// What the main window costs on top of the Ping it runs: a long Ping of
// 127.0.0.1 in the real CEchoDlg (on the offscreen platform, driven as a user
// drives it) against the same run through the console front end; a short
// run against a long one, to show that the transcript's cost per line does
// not grow with its length; and the window's peak memory next to that of a
// bare dialog of the toolkit.
//
// Every measurement is a process of its own (this program, started again
// with --child), so that each one's peak memory is its own and no run
// inherits another's caches. The jobs of a round run in a random order, so
// that whatever else the machine is doing weighs on all of them alike; the
// summary gives medians over the rounds, and for the ratios the median of
// each round's own ratio, taken from runs that went back to back.
//
// Needs root (a raw ICMP socket). The benchmark moves itself into a network
// namespace of its own, with only its loopback up, so that no other program's
// echo traffic reaches its socket; all traffic goes to 127.0.0.1.
//
//   window_bench [--rounds N] [--shared-net]
//   window_bench --child window|console|bare COUNT   (one measurement)

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QAbstractButton>
#include <QPlainTextEdit>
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
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/ConsoleWindow.h"
#include "dialogs/CEchoDlg.h"
#include "dialogs/EngineWindow.h"
#include "engine/EchoEngine.h"
#include "engine/PingCommand.h"
#include "res/resource.h"
#include "tests/support/qt/QtTestSupport.h"

#ifndef TESSALY_CONSOLE_PATH
#error "TESSALY_CONSOLE_PATH must name the tessaly-console program"
#endif

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr unsigned kLongRun = 5000;
constexpr unsigned kShortRun = 1000;
constexpr int kDefaultRounds = 7;
// A child that takes longer than this is stuck (an alert nobody closes).
constexpr unsigned kChildSeconds = 300;

constexpr double kTargetWindowOverConsole = 1.5;
constexpr double kTargetLongOverShort = 5.5;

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

std::string Quoted(std::string text) {
  for (char& c : text)
    if (c == ' ' || c == '\n') c = '_';
  return text;
}

// One Ping of 127.0.0.1 in the main window: the host typed into the host box,
// the Ping button clicked; the time is that of the click, which returns once
// the run has written its separator and the window has repainted.
int ChildWindow(int argc, char** argv, unsigned nCount) {
  UseOffscreen();
  QApplication app(argc, argv);
  AfxWinInit(argc, argv);
  // Any message box is read and closed: an alert means the run did not
  // measure what it should.
  CEngineDesktop desktop;
  plat::InstallDesktop(&desktop);
  qtest::BoxCatcher alerts(20);

  CEchoDlg dlg;
  double ms = -1;
  std::string text;
  QTimer::singleShot(0, [&] {
    QWidget* window = qtest::Window(dlg);
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, 2000);
    const PingOptions options = RunOptions(nCount);
    dlg.m_nCount = options.m_nCount;
    dlg.m_bShowDateTime = options.m_bShowDateTime;

    QWidget* host = qtest::Control(dlg, IDC_HOST);
    host->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), kLoopback);
    QWidget* ping = qtest::Control(dlg, IDC_PING);
    QCoreApplication::processEvents();

    const auto start = std::chrono::steady_clock::now();
    QTest::mouseClick(ping, Qt::LeftButton, Qt::NoModifier, ping->rect().center());
    ms = Milliseconds(std::chrono::steady_clock::now() - start);
    CString transcript;
    dlg.GetDlgItemText(IDC_LOG, transcript);
    text = transcript;
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();

  long nSent = 0, nReceived = 0;
  ReadStatistics(text, nSent, nReceived);
  std::printf("ms=%.3f sent=%ld received=%ld lines=%ld text_bytes=%zu alert=%s\n", ms, nSent, nReceived,
              CountLines(text), text.size(), alerts.boxes.empty() ? "-" : Quoted(alerts.boxes.front().text).c_str());
  std::fflush(stdout);
  plat::InstallDesktop(nullptr);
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

// A bare dialog of the toolkit with a text pane, shown and closed: what any
// Qt program of this kind holds before it does anything of its own.
int ChildBare(int argc, char** argv) {
  UseOffscreen();
  QApplication app(argc, argv);
  QDialog dlg;
  dlg.resize(800, 407);
  auto* layout = new QVBoxLayout(&dlg);
  auto* pane = new QPlainTextEdit(&dlg);
  pane->setPlainText(QStringLiteral("ready\n"));
  layout->addWidget(pane);
  QTimer::singleShot(0, [&] {
    (void)QTest::qWaitForWindowExposed(&dlg, 2000);
    QCoreApplication::processEvents();
    dlg.reject();
  });
  dlg.exec();
  std::printf("ms=0 alert=-\n");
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
      {"bare_dialog", {me, "--child", "bare", "0"}, false, 0},
  };

  std::map<std::string, std::vector<double>> ms, rss;
  std::map<std::string, long> lost;
  long windowTextBytes = 0, windowLines = 0;
  std::mt19937 shuffle(std::random_device{}());
  std::printf("== window_bench: Ping of %s, %u and %u requests, %d rounds (%s)\n", kLoopback, kShortRun,
              kLongRun, rounds, strNet.c_str());
  // The three runs that the ratios compare go back to back, in a random
  // order, so that each round's ratios meet one load; the other two jobs
  // come before or after them.
  std::vector<double> roundWc, roundLs;
  for (int round = 1; round <= rounds; ++round) {
    std::vector<const Job*> compared = {&jobs[0], &jobs[1], &jobs[2]};
    std::shuffle(compared.begin(), compared.end(), shuffle);
    std::vector<std::vector<const Job*>> blocks = {compared, {&jobs[3]}, {&jobs[4]}};
    std::shuffle(blocks.begin(), blocks.end(), shuffle);
    std::vector<const Job*> order;
    for (const auto& b : blocks) order.insert(order.end(), b.begin(), b.end());
    std::printf("round %d:", round);
    for (const Job* j : order) {
      const Outcome o = RunChild(j->args, j->bDiscardOutput);
      if (!o.ok) {
        std::printf("\nwindow_bench: %s failed: %s\n", j->name.c_str(), o.error.c_str());
        return 1;
      }
      // The console process is timed from outside, start and exit included.
      const double t = j->bDiscardOutput ? o.wallMs : o.figures.Number("ms");
      ms[j->name].push_back(t);
      rss[j->name].push_back(static_cast<double>(o.maxRssKb));
      if (o.figures.Has("received") && o.figures.Number("received") >= 0)
        lost[j->name] += static_cast<long>(j->nCount) - static_cast<long>(o.figures.Number("received"));
      if (j->name == "window_5000") {
        windowTextBytes = static_cast<long>(o.figures.Number("text_bytes"));
        windowLines = static_cast<long>(o.figures.Number("lines"));
      }
      std::printf(" %s=%.0fms/%ldMB", j->name.c_str(), t, o.maxRssKb / 1024);
      std::fflush(stdout);
    }
    roundWc.push_back(ms["window_5000"].back() / ms["console_5000"].back());
    roundLs.push_back(ms["window_5000"].back() / ms["window_1000"].back());
    std::printf("  (%.2f, %.2f)\n", roundWc.back(), roundLs.back());
  }

  const double w5 = Median(ms["window_5000"]), w1 = Median(ms["window_1000"]);
  const double c5 = Median(ms["console_5000"]), cp5 = Median(ms["console_process_5000"]);
  // The median of the rounds' own ratios: a load that changes from one round
  // to the next weighs on both sides of each.
  const double ratioWc = Median(roundWc), ratioLs = Median(roundLs);
  const auto mb = [&](const char* name) { return Median(rss[name]) / 1024.0; };
  const auto verdict = [](double v, double target) { return v <= target ? "ok" : "OVER TARGET"; };

  std::printf("\n== summary: medians over %d rounds (ratios: the median of each round's own)\n", rounds);
  std::printf("window, %u requests       %8.1f ms  %6.1f us/request\n", kLongRun, w5, w5 * 1000 / kLongRun);
  std::printf("console, %u requests      %8.1f ms  %6.1f us/request (RunPing over the console window, in-process)\n",
              kLongRun, c5, c5 * 1000 / kLongRun);
  std::printf("tessaly-console process    %8.1f ms  (-c %u --no-date %s >/dev/null, start to exit)\n", cp5, kLongRun,
              kLoopback);
  std::printf("ratio window/console       %8.2f     (target <= %.2f: %s)\n", ratioWc, kTargetWindowOverConsole,
              verdict(ratioWc, kTargetWindowOverConsole));
  std::printf("window, %u requests       %8.1f ms  %6.1f us/request\n", kShortRun, w1, w1 * 1000 / kShortRun);
  std::printf("ratio %u/%u             %8.2f     (target <= %.2f: %s)\n", kLongRun, kShortRun, ratioLs,
              kTargetLongOverShort, verdict(ratioLs, kTargetLongOverShort));
  std::printf("peak memory, window %u    %8.1f MB  (transcript: %ld lines, %ld bytes of text)\n", kLongRun,
              mb("window_5000"), windowLines, windowTextBytes);
  std::printf("peak memory, window %u    %8.1f MB\n", kShortRun, mb("window_1000"));
  std::printf("peak memory, bare dialog   %8.1f MB  (QApplication, QDialog with a QPlainTextEdit, shown and closed)\n",
              mb("bare_dialog"));
  std::printf("peak memory, console       %8.1f MB  (tessaly-console process)\n", mb("console_process_5000"));
  std::printf("window over bare dialog    %8.1f MB  (%.2f x)\n", mb("window_5000") - mb("bare_dialog"),
              mb("window_5000") / mb("bare_dialog"));
  long nLost = 0;
  for (const auto& [name, l] : lost) nLost += l;
  if (nLost != 0) std::printf("note: %ld requests lost over all runs\n", nLost);
  std::printf("figures: window_5000_ms=%.1f window_1000_ms=%.1f console_5000_ms=%.1f console_process_ms=%.1f "
              "window_over_console=%.3f long_over_short=%.3f window_5000_mb=%.1f window_1000_mb=%.1f "
              "bare_dialog_mb=%.1f console_mb=%.1f lost=%ld\n",
              w5, w1, c5, cp5, ratioWc, ratioLs, mb("window_5000"), mb("window_1000"), mb("bare_dialog"),
              mb("console_process_5000"), nLost);
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: window_bench [--rounds N] [--shared-net]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
    const std::string what = argv[2];
    const unsigned nCount = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    int qtArgc = 1;
    if (what == "window" && nCount > 0) return ChildWindow(qtArgc, argv, nCount);
    if (what == "console" && nCount > 0) return ChildConsole(nCount);
    if (what == "bare") return ChildBare(qtArgc, argv);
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
