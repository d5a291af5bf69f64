// The main window's memory over long runs: a Ping of 127.0.0.1 in the real
// CEchoDlg (offscreen), first of 1000 requests, then of 5000 more, then six
// rounds of Clear and 1000. Built with the sanitizers, the runs are watched
// for every invalid access and, at exit, for leaks; this program checks what
// a leak check cannot see, memory that stays reachable and grows:
//
//  - From the end of the first run to the end of the second, the heap grows
//    by less than 2 KB for each new transcript line: a generous bound, three
//    times what a line costs once laid out and painted, and below what
//    keeping a request's buffers would cost.
//  - Once cleared, the transcript's memory serves the runs that follow: the
//    six rounds of Clear and 1000 requests never reach what the long
//    transcript held. (The document keeps the room of a cleared text and
//    gives it back in steps of its own, so the rounds do not end at one
//    level, and a steady-state test would trip over the toolkit's caches.)
//
// After each run the whole transcript is read, a page at a time, so that
// every line has been laid out whatever the run's pace left undrawn. The
// measure is the allocator's count of bytes in use, which does not move with
// the machine's load (the resident size does: the sanitizer keeps freed
// memory in quarantine), so the bounds hold under any ctest -j.
//
// Needs root for the raw socket (exit 77 otherwise). memcheck_window.sh runs
// it in a network namespace of its own with only loopback up.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes the program holds (GCC ships no
// header for its allocator interface).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "dialogs/CEchoDlg.h"
#include "dialogs/EngineWindow.h"
#include "platform/Window.h"
#include "res/resource.h"
#include "tests/support/qt/QtTestSupport.h"
#include "tests/support/transcript/ExpectedTranscript.h"

namespace {

constexpr int kSkip = 77;
constexpr unsigned kFirstRun = 1000;
constexpr unsigned kLongRun = 5000;
constexpr double kBytesPerLine = 2048;
constexpr int kRounds = 6;
constexpr int kDifferentLines = 3000;

CWinApp g_app;

long long HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<long long>(mallinfo2().uordblks);
#endif
}

long RssKb() {
  long kb = -1;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr)
      if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
  }
  return kb;
}

long Lines(const std::string& text) {
  long n = 0;
  for (const char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

int g_nFailures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  if (!ok) ++g_nFailures;
}

struct Mark {
  long long heap;
  long rssKb;
  long lines;
  std::size_t bytes;
};

class Session {
 public:
  explicit Session(CEchoDlg& dlg) : m_dlg(dlg) {}

  void TypeHost(const char* host) {
    QWidget* box = qtest::Control(m_dlg, IDC_HOST);
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), host);
  }

  // One Ping of nCount requests, by a click on the button as the user does.
  void Ping(unsigned nCount) {
    m_dlg.m_nCount = nCount;
    QWidget* ping = qtest::Control(m_dlg, IDC_PING);
    QTest::mouseClick(ping, Qt::LeftButton, Qt::NoModifier, ping->rect().center());
    Settle();
    CString text;
    m_dlg.GetDlgItemText(IDC_LOG, text);
    const std::string sent = "Sent = " + std::to_string(nCount) + ",";
    Check(text.rfind(sent) != std::string::npos && text.size() > 120 &&
              text.compare(text.size() - 121, 121, expected::Separator()) == 0,
          "a run of " + std::to_string(nCount) + " requests ran to its separator");
  }

  // The user reads the whole transcript, a page at a time from the top: every
  // line gets laid out and painted, whatever the run's pace left undrawn, so
  // that the heap holds all that a transcript line can cost.
  void ReadAll() {
    auto* pane = qobject_cast<QAbstractScrollArea*>(qtest::Control(m_dlg, IDC_LOG));
    QScrollBar* bar = pane->verticalScrollBar();
    for (int v = bar->minimum();; v += std::max(1, bar->pageStep())) {
      bar->setValue(std::min(v, bar->maximum()));
      pane->viewport()->repaint();
      if (v >= bar->maximum()) break;
    }
  }

  // Lines whose texts all differ, as times that vary from reply to reply
  // make them.
  void ShowDifferentLines(int nLines) {
    std::string text;
    for (int i = 0; i < nLines; ++i)
      text += "Reply from 127.0.0.1: bytes=32 time=" + std::to_string(i) + "ms TTL=64\r\n";
    m_dlg.SetDlgItemText(IDC_LOG, text.c_str());
  }

  void Clear() {
    QWidget* clear = qtest::Control(m_dlg, IDC_CLEAR);
    QTest::mouseClick(clear, Qt::LeftButton, Qt::NoModifier, clear->rect().center());
    Settle();
  }

  Mark Take(const char* name) {
    Settle();
    CString text;
    m_dlg.GetDlgItemText(IDC_LOG, text);
    const Mark m{HeapInUse(), RssKb(), Lines(text), text.size()};
    std::printf("%-22s heap in use %10lld bytes, rss %7ld kB, transcript %6ld lines, %8zu bytes\n", name, m.heap,
                m.rssKb, m.lines, m.bytes);
    return m;
  }

 private:
  static void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  CEchoDlg& m_dlg;
};

}  // namespace

int main(int argc, char** argv) {
  if (geteuid() != 0) {
    std::printf("SKIP: needs root to open a raw ICMP socket\n");
    return kSkip;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setvbuf(stdout, nullptr, _IOLBF, 0);

  QApplication app(argc, argv);
  AfxWinInit(argc, argv);

  // No alert belongs in these runs; each one is a failure, and closed so that
  // the run goes on.
  CEngineDesktop desktop;
  plat::InstallDesktop(&desktop);
  std::optional<qtest::BoxCatcher> alerts(std::in_place);

  {
    CEchoDlg dlg;
    Session s(dlg);
    QTimer::singleShot(0, [&] {
      QWidget* window = qtest::Window(dlg);
      window->activateWindow();
      (void)QTest::qWaitForWindowActive(window, 2000);
      s.TypeHost("127.0.0.1");
      s.Take("opened");

      s.Ping(kFirstRun);
      s.ReadAll();
      const Mark first = s.Take("after 1000");
      s.Ping(kLongRun);
      s.ReadAll();
      const Mark second = s.Take("after 5000 more");
      long long highest = 0;
      for (int i = 0; i < kRounds; ++i) {
        s.Clear();
        s.Ping(kFirstRun);
        s.ReadAll();
        highest = std::max(highest, s.Take("after Clear and 1000").heap);
      }

      s.ShowDifferentLines(kDifferentLines);
      s.ReadAll();
      s.Take("different lines");
      s.Clear();
      const Mark cleared = s.Take("after their Clear");

      const long lines = second.lines - first.lines;
      const double perLine = lines > 0 ? static_cast<double>(second.heap - first.heap) / lines : 0;
      const double perByte = second.bytes > first.bytes
                                 ? static_cast<double>(second.heap - first.heap) /
                                       static_cast<double>(second.bytes - first.bytes)
                                 : 0;
      std::printf("growth over the long run: %.0f bytes a transcript line, %.1f a byte of its text\n", perLine,
                  perByte);
      std::printf("highest after Clear: %lld bytes, %lld under the long transcript's\n", highest,
                  second.heap - highest);
      Check(lines >= static_cast<long>(kLongRun), "the long run wrote a line a request");
      Check(perLine < kBytesPerLine, "the heap grows by less than 2 KB a transcript line");
      Check(highest < second.heap,
            "after Clear, " + std::to_string(kRounds * kFirstRun) +
                " more requests in short runs stay under what the 6000-line transcript held");
      Check(cleared.heap < highest,
            "a Clear gives back what " + std::to_string(kDifferentLines) + " lines of different texts cost");
      dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
  for (const qtest::BoxSeen& box : alerts->boxes) Check(false, "no alert (got \"" + box.text + "\")");
  alerts.reset();
  plat::InstallDesktop(nullptr);
  AfxWinTerm();

  if (g_nFailures == 0)
    std::printf("ok: the window's memory follows its transcript\n");
  else
    std::printf("FAIL: %d check(s) failed\n", g_nFailures);
  return g_nFailures == 0 ? 0 : 1;
}
