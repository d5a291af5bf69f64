// The Windows main window under Wine on a long Ping of 127.0.0.1: how long
// 5000 requests at a time-out of 0 take in the window against the console
// on the same run, the two taking turns (console, window, console, window,
// ...) so that a machine whose pace drifts during the benchmark weighs on
// both alike, and the ratio of each pair; the same with the reply-time
// graph open beside the window, its pairs taking turns with the others';
// how many requests any lost;
// how long Esc takes to the statistics while a run waits on a silent host
// with the transcript scrolled far down; and apart from the runs, how long
// Clear takes with 5000 lines (a run's) and with 20,000, and how long the
// window then took at worst to answer a WM_NULL from another thread. The
// window is the real one over the real platform; the driver presses its
// buttons and keys with posted messages.
//
// Needs the right to a raw socket (root under Wine) and a silent loopback
// address: bench/run.sh runs it in a network namespace of its own where
// echo requests to 127.0.0.2 are dropped.
//
//   win32_window_bench.exe [ROUNDS [CONSOLE.exe]]
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// The reply-time graph's window, open or not.
constexpr wchar_t kViewClass[] = L"TessalyView";
bool Visible(HWND) {
  const HWND view = FindWindowW(kViewClass, nullptr);
  return view != nullptr && IsWindowVisible(view) != FALSE;
}
bool Hidden(HWND h) { return !Visible(h); }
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

// The console on count requests at a time-out of 0, its output in a file;
// its time in ms, and its Lost count (-1 when it said none).
double RunConsole(const std::string& console, int count, int& lost) {
  lost = -1;
  wchar_t dir[MAX_PATH] = {};
  wchar_t file[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, L"tcb", 0, file);
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  std::string cmd = "\"" + console + "\" --no-date -W 0 -c " + std::to_string(count) + " 127.0.0.1";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  si.hStdInput = nullptr;
  PROCESS_INFORMATION pi{};
  const auto start = Clock::now();
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    CloseHandle(out);
    DeleteFileW(file);
    return -1;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  const double ms = MsSince(start);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(out);
  std::FILE* f = _wfopen(file, L"rb");
  if (f != nullptr) {
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      const char* at = std::strstr(line, "Lost = ");
      if (at != nullptr) lost = std::atoi(at + 7);
    }
    std::fclose(f);
  }
  DeleteFileW(file);
  return ms;
}

// Clear's command sent to the window and waited for, with another thread
// sending it WM_NULL meanwhile; Clear's time, and the longest WM_NULL.
double TimeClear(HWND dlg, double& worstNullMs) {
  std::atomic<bool> done{false};
  std::atomic<double> worst{0};
  std::thread probe([&] {
    while (!done.load()) {
      const auto t = Clock::now();
      DWORD_PTR r = 0;
      SendMessageTimeoutW(dlg, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &r);
      const double ms = MsSince(t);
      if (ms > worst.load()) worst.store(ms);
      Sleep(2);
    }
  });
  const auto start = Clock::now();
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_CLEAR, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDC_CLEAR)));
  const double ms = MsSince(start);
  done.store(true);
  probe.join();
  worstNullMs = worst.load();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string console = argc > 2 ? argv[2] : "";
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
  // The transcript is looked up each time: a Clear of a long one puts a
  // new control in its place.
  const auto log = [dlg] { return GetDlgItem(dlg, IDC_LOG); };

  // The window's runs of one kind, each with its ratio to the console's
  // run just before it.
  struct Turns {
    std::vector<double> runs;
    std::vector<double> ratios;
    int lost = 0;
    double Add(double ms, double consoleMs, int nLost) {
      lost += nLost;
      runs.push_back(ms);
      const double ratio = consoleMs > 0 ? ms / consoleMs : 0.0;
      if (consoleMs > 0) ratios.push_back(ratio);
      return ratio;
    }
  };
  Turns plain;
  Turns graph;
  std::vector<double> consoles;
  int consoleLost = 0;
  if (!console.empty()) {
    int ignored = 0;
    RunConsole(console, 1, ignored);  // Wine's first start of it
  }
  // The console's turn: its 5000-request run less a 1-request run just
  // before it (the program's own start); -1 without a console.
  const auto consoleTurn = [&] {
    if (console.empty()) return -1.0;
    int lost = 0;
    const double startMs = RunConsole(console, 1, lost);
    const double fullMs = RunConsole(console, 5000, lost);
    if (startMs < 0 || fullMs < 0) return -1.0;
    consoles.push_back(fullMs - startMs);
    consoleLost += std::max(lost, 0);
    return fullMs - startMs;
  };
  // The window's turn; its time, and what its transcript holds. Clear is
  // sent, not posted: the run's clock starts once the window has cleared.
  const auto windowTurn = [&](int& lost, int& replies) {
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_CLEAR, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDC_CLEAR)));
    Sleep(100);
    SetBenchRun("127.0.0.1", 5000, 0);
    const auto start = Clock::now();
    Press(dlg, IDC_PING);
    if (!WaitFor(Disabled, ping, 10) || !WaitFor(Enabled, ping, 900)) {
      std::fprintf(stderr, "the run did not end\n");
      std::_Exit(1);
    }
    const double ms = MsSince(start);
    const std::string text = LogText(log());
    lost = Count(text, "timeout");
    replies = Count(text, "Reply from");
    return ms;
  };
  for (int r = 0; r < rounds; ++r) {
    const double consoleMs = consoleTurn();
    int lost = 0, replies = 0;
    const double ms = windowTurn(lost, replies);
    const double ratio = plain.Add(ms, consoleMs, lost);
    std::printf("round %d: console %.0f ms, window %.0f ms (ratio %.2f), 5000 requests at time-out 0, window %d replies, %d lost\n",
                r + 1, consoleMs, ms, ratio, replies, lost);
    std::fflush(stdout);

    // The next pair with the graph open beside the window, as the user
    // opens it (Ctrl+G, the system menu's entry), and closed after it.
    const double graphConsoleMs = consoleTurn();
    PostMessageW(dlg, WM_SYSCOMMAND, IDM_GRAPH, 0);
    if (!WaitFor(Visible, nullptr, 10)) {
      std::fprintf(stderr, "the graph did not open\n");
      std::_Exit(1);
    }
    const double graphMs = windowTurn(lost, replies);
    PostMessageW(FindWindowW(kViewClass, nullptr), WM_CLOSE, 0, 0);
    WaitFor(Hidden, nullptr, 10);
    const double graphRatio = graph.Add(graphMs, graphConsoleMs, lost);
    std::printf("round %d: console %.0f ms, window with the graph open %.0f ms (ratio %.2f), %d replies, %d lost\n",
                r + 1, graphConsoleMs, graphMs, graphRatio, replies, lost);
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
                std::max(Count(LogText(log()), "\n"), Count(LogText(log()), "\r")), escs.back());
    std::fflush(stdout);
  }

  // Clear of the 5000 lines a run leaves (and the Esc rounds' few), then of
  // 20,000 lines put in at once.
  std::vector<double> clears5000;
  std::vector<double> clears20000;
  std::vector<double> nulls20000;
  std::wstring lines;
  for (int i = 0; i < 20000; ++i) lines += L"Reply from 127.0.0.1: time=0ms " + std::to_wstring(i) + L"\r\n";
  for (int r = 0; r < rounds; ++r) {
    SetBenchRun("127.0.0.1", 5000, 0);
    Press(dlg, IDC_PING);
    if (!WaitFor(Disabled, ping, 10) || !WaitFor(Enabled, ping, 900)) break;
    double null5000 = 0;
    clears5000.push_back(TimeClear(dlg, null5000));
    HWND now = GetDlgItem(dlg, IDC_LOG);
    SendMessageW(now, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    SendMessageW(now, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(lines.c_str()));
    double null20000 = 0;
    clears20000.push_back(TimeClear(dlg, null20000));
    nulls20000.push_back(null20000);
    std::printf("round %d: Clear of 5000 lines %.0f ms (WM_NULL within %.0f ms), of 20000 lines %.0f ms (WM_NULL within %.0f ms)\n",
                r + 1, clears5000.back(), null5000, clears20000.back(), null20000);
    std::fflush(stdout);
  }

  // The pairs' spread beside their median, so that a ratio near its limit
  // shows whether it holds still or only happened to fall there.
  const auto lowest = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); };
  const auto highest = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
  std::printf("figures: window_5000_ms=%.0f console_5000_ms=%.0f pair_ratio=%.2f pair_ratio_min=%.2f pair_ratio_max=%.2f "
              "lost=%d console_lost=%d esc_ms=%.0f clear5000_ms=%.0f clear20000_ms=%.0f clear20000_null_ms=%.0f\n",
              Median(plain.runs), Median(consoles), Median(plain.ratios), lowest(plain.ratios), highest(plain.ratios),
              plain.lost, consoleLost,
              Median(escs), Median(clears5000), Median(clears20000), Median(nulls20000));
  std::printf("figures: graph_5000_ms=%.0f graph_pair_ratio=%.2f graph_pair_ratio_min=%.2f graph_pair_ratio_max=%.2f "
              "graph_lost=%d\n",
              Median(graph.runs), Median(graph.ratios), lowest(graph.ratios), highest(graph.ratios), graph.lost);
  std::fflush(stdout);
  PostMessageW(dlg, WM_CLOSE, 0, 0);
  program.join();
  return plain.lost == 0 && consoleLost == 0 && graph.lost == 0 ? 0 : 3;
}
