// The Windows main window under Wine on a long Ping of 127.0.0.1: how long
// 5000 requests at a time-out of 0 take in the window (bench/run.sh times the
// console on the same run), how many of them it lost, and how long Esc takes
// to the statistics while a run waits on a silent host with the transcript
// scrolled far down; apart from the runs, how long Clear takes with the 5000
// lines of the run before. The window is the real one over the real
// platform; the driver presses its buttons and keys with posted messages.
//
// Needs the right to a raw socket (root under Wine) and a silent loopback
// address: bench/run.sh runs it in a network namespace of its own where
// echo requests to 127.0.0.2 are dropped.
//
//   win32_window_bench.exe [ROUNDS]
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/win32/BenchProgram.h"
#include "res/resource.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

bool WaitFor(bool (*cond)(HWND), HWND h, int nSeconds) {
  const auto start = Clock::now();
  while (!cond(h)) {
    if (MsSince(start) > nSeconds * 1000.0) return false;
    Sleep(1);
  }
  return true;
}

bool Enabled(HWND h) { return IsWindowEnabled(h) != FALSE; }
bool Disabled(HWND h) { return IsWindowEnabled(h) == FALSE; }

std::string LogText(HWND log) {
  const int n = GetWindowTextLengthA(log);
  std::string text(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
  text.resize(static_cast<std::size_t>(std::max(GetWindowTextA(log, text.data(), n + 1), 0)));
  return text;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Press(HWND dlg, int nID) {
  PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, nID)));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  // Loaded here first: the two threads would otherwise race to load them.
  LoadLibraryW(L"RICHED32.DLL");
  std::thread program([] { RunBenchProgram(); });
  HWND dlg = nullptr;
  for (int i = 0; i < 20000 && dlg == nullptr; ++i) {
    dlg = FindWindowW(L"#32770", L"Tessaly ");
    if (dlg == nullptr) Sleep(1);
  }
  if (dlg == nullptr) {
    std::fprintf(stderr, "the window did not open\n");
    std::_Exit(1);
  }
  Sleep(300);
  HWND ping = GetDlgItem(dlg, IDC_PING);
  HWND log = GetDlgItem(dlg, IDC_LOG);

  std::vector<double> runs;
  std::vector<double> clears;  // of a 5000-line transcript: every round's but the first
  int lostAll = 0;
  for (int r = 0; r < rounds; ++r) {
    // The Clear is sent, not posted: the run's clock starts once the window
    // has cleared (a Clear of a long transcript takes seconds under Wine).
    const auto clear = Clock::now();
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_CLEAR, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDC_CLEAR)));
    const double clearMs = MsSince(clear);
    if (r > 0) clears.push_back(clearMs);
    Sleep(100);
    SetBenchRun("127.0.0.1", 5000, 0);
    const auto start = Clock::now();
    Press(dlg, IDC_PING);
    if (!WaitFor(Disabled, ping, 10) || !WaitFor(Enabled, ping, 900)) {
      std::fprintf(stderr, "the run did not end\n");
      std::_Exit(1);
    }
    const double ms = MsSince(start);
    const std::string text = LogText(log);
    const int lost = Count(text, "timeout");
    const int replies = Count(text, "Reply from");
    lostAll += lost;
    runs.push_back(ms);
    std::printf("round %d: window, 5000 requests at time-out 0: %.0f ms, %d replies, %d lost (Clear before it %.0f ms)\n",
                r + 1, ms, replies, lost, clearMs);
    std::fflush(stdout);
  }

  // Esc during a run that waits on a silent host, the transcript 5000
  // lines long and scrolled to its end.
  std::vector<double> escs;
  for (int r = 0; r < rounds; ++r) {
    SetBenchRun("127.0.0.2", 5, 3000);
    Press(dlg, IDC_PING);
    if (!WaitFor(Disabled, ping, 10)) break;
    Sleep(500);
    const auto start = Clock::now();
    PostMessageW(dlg, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    if (!WaitFor(Enabled, ping, 30)) break;
    escs.push_back(MsSince(start));
    std::printf("round %d: Esc to statistics with %d lines above: %.0f ms\n", r + 1,
                std::max(Count(LogText(log), "\n"), Count(LogText(log), "\r")), escs.back());
    std::fflush(stdout);
  }

  std::printf("figures: window_5000_ms=%.0f lost=%d esc_ms=%.0f clear_ms=%.0f\n", Median(runs), lostAll, Median(escs),
              Median(clears));
  std::fflush(stdout);
  PostMessageW(dlg, WM_CLOSE, 0, 0);
  program.join();
  return lostAll == 0 ? 0 : 3;
}
