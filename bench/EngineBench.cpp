// How fast the echo engine runs against the bare cost of the same socket
// traffic, and whether a transcript write costs more as the transcript grows.
//
// Needs root (a raw ICMP socket); all traffic goes to 127.0.0.1.
//
// The engine and the bare loop take turns, engine, bare, engine, bare, ...,
// and each engine run with the bare run just after it makes a pair whose
// ratio met one load: whatever else the machine is doing weighs on both
// sides alike. The summary gives the median of the pairs' ratios with
// their spread; a round is four pairs, and there are at least 15 pairs.
//
//   engine_bench [--rounds N] [Google Benchmark options for the writes]
//   engine_bench --probe-only [--rounds N]   (the probe's comparison alone)
//   engine_bench --profile engine|bare|probe|raw   (one side alone, for
//                callgrind, strace -c or perf stat; raw: the bare loop on
//                the raw socket)

#include <benchmark/benchmark.h>

#include <linux/icmp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/EchoEngine.h"
#include "engine/EchoMessage.h"
#include "engine/EchoRun.h"
#include "platform/posix/IcmpFilter.h"
#include "platform/Platform.h"
#include "platform/posix/ProbeClient.h"
#include "platform/Window.h"
#include "res/resource.h"
#include "tests/support/transcript/ExpectedTranscript.h"

namespace {

constexpr int kRequestsPerRun = 5000;
constexpr int kRunsPerRound = 4;  // pairs a round
constexpr int kDefaultRounds = 15;
// The fewest pairs a ratio is taken from.
constexpr int kLeastPairs = 15;
constexpr const char* kLoopback = "127.0.0.1";
constexpr int kReceiveTimeoutMs = 1000;
constexpr double kTargetEngineOverBare = 1.05;

constexpr const char* kWriteName = "TranscriptWrite";

// A transcript that throws its text away, counting what the engine wrote.
class NullWindow final : public plat::IWindow {
 public:
  std::string GetItemText(int) override { return {}; }
  void SetItemText(int, const std::string& text) override { Count(text); }
  void AppendItemText(int, const std::string& text) override { Count(text); }
  int MessageBox(const std::string& text, const char*, unsigned) override {
    m_strAlert = text;
    return plat::IDOK;
  }

  long m_nReplies = 0;
  long m_nZeroMs = 0;  // replies that show time=0ms
  long m_nTimeouts = 0;
  std::string m_strAlert;

 private:
  void Count(const std::string& text) {
    if (text.rfind("Reply", 0) == 0) {
      ++m_nReplies;
      if (text.find("time=0ms") != std::string::npos) ++m_nZeroMs;
    }
    else if (text == "timeout\n") ++m_nTimeouts;
  }
};

// The engine's own alerts have no owner; they must not reach the terminal
// in the middle of the figures, and one means the run measured nothing.
class RecordingDesktop final : public plat::IDesktop {
 public:
  int MessageBox(const std::string& text, const char*, unsigned) override {
    if (m_strFirst.empty()) m_strFirst = text;
    return plat::IDOK;
  }
  std::string m_strFirst;
};

// A transcript that keeps its text, as a real one does.
class StringWindow final : public plat::IWindow {
 public:
  std::string GetItemText(int) override { return m_strText; }
  void SetItemText(int, const std::string& text) override { m_strText = text; }
  void AppendItemText(int, const std::string& text) override { m_strText += text; }
  int MessageBox(const std::string&, const char*, unsigned) override { return plat::IDOK; }

  std::string m_strText;
};

// The raw socket as the platform opens it: ICMP, with incoming echo
// requests filtered out so that only replies and errors arrive.
int OpenFilteredRawSocket() {
  const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return -1;
  icmp_filter filter{};
  filter.data = 1u << ICMP_ECHO;
  if (::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What one side of a round gave.
struct Side {
  double dUsPerRequest = -1;
  double dCpuUsPerRequest = -1;  // the thread's own time, user and system
  long nLost = 0;
  long nZeroMs = 0;
  std::string strError;
};

// The time this thread ran, in user space and in the kernel (the loopback
// reply is made in the sender's system call); a busy machine that takes the
// processor away meanwhile adds to the wall time only.
double ThreadCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

double Microseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Whole Pings through the real engine, set up as the Ping command sets one
// up, with the transcript going nowhere.
Side RunEngine(int nRuns) {
  NullWindow window;
  RecordingDesktop desktop;
  plat::InstallDesktop(&desktop);
  const std::string strAddress = kLoopback;
  PingOptions options;
  options.m_nTimeout = kReceiveTimeoutMs;
  options.m_nCount = kRequestsPerRun;
  Side side;
  const double cpuStart = ThreadCpuUs();
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < nRuns && desktop.m_strFirst.empty(); ++n) RunEcho(theEngine, &window, strAddress.c_str(), options);
  const double us = Microseconds(std::chrono::steady_clock::now() - start);
  const double cpuUs = ThreadCpuUs() - cpuStart;
  plat::InstallDesktop(nullptr);
  if (!desktop.m_strFirst.empty()) {
    side.strError = "engine alert: " + desktop.m_strFirst;
    return side;
  }
  side.dUsPerRequest = us / (static_cast<double>(nRuns) * kRequestsPerRun);
  side.dCpuUsPerRequest = cpuUs / (static_cast<double>(nRuns) * kRequestsPerRun);
  side.nLost = static_cast<long>(nRuns) * kRequestsPerRun - window.m_nReplies;
  side.nZeroMs = window.m_nZeroMs;
  return side;
}

// The engine as it runs where ping sockets are closed: through the probe.
Side RunEngineThroughProbe(int nRuns) {
  plat::PreferProbe(true);
  plat::SetProbePath(TESSALY_PROBE_PATH);
  Side side = RunEngine(nRuns);
  plat::PreferProbe(false);
  return side;
}

// The kind of socket the platform gives the engine: a ping socket where the
// system allows this user one, else the raw socket.
bool PingSocketsAllowed() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The floor under the engine: one send of a 44-byte echo request and one
// blocking receive per request on the same kind of socket, with the same
// filters, nothing else.
Side RunBareLoop(int nRuns, bool bRawAlways = false) {
  Side side;
  const bool ping = !bRawAlways && PingSocketsAllowed();
  const int fd = ping ? ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP) : OpenFilteredRawSocket();
  const std::uint16_t wId = static_cast<std::uint16_t>(::getpid() & 0xFFFF);
  // The platform's raw socket takes only our own replies and errors.
  if (fd < 0 || (!ping && !plat::AttachEchoFilter(fd, static_cast<std::uint8_t>(wId & 0xFF),
                                                  static_cast<std::uint8_t>(wId >> 8)))) {
    side.strError = std::string(ping ? "ping" : "raw") + " socket: " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return side;
  }
  // Only so that a lost reply cannot hang the benchmark; a blocking receive
  // costs the same with or without it.
  timeval tv{kReceiveTimeoutMs / 1000, (kReceiveTimeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

  char request[CEchoEngine::kBufferSize];
  echo::BuildRequest(request, sizeof request, wId);
  const int nPacketLen = CEchoEngine::kDataSize + echo::kHeaderSize + echo::kStampSize;
  echo::StampRequest(request, nPacketLen, 0, 0);

  sockaddr_in dest{};
  dest.sin_family = AF_INET;
  dest.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  char reply[CEchoEngine::kBufferSize];
  long nReplies = 0;

  const double cpuStart = ThreadCpuUs();
  const auto start = std::chrono::steady_clock::now();
  for (int run = 0; run < nRuns; ++run) {
    for (int i = 0; i < kRequestsPerRun; ++i) {
      ::sendto(fd, request, static_cast<size_t>(nPacketLen), 0,
               reinterpret_cast<const sockaddr*>(&dest), sizeof dest);
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      if (::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLen) > 0)
        ++nReplies;
    }
  }
  const double us = Microseconds(std::chrono::steady_clock::now() - start);
  const double cpuUs = ThreadCpuUs() - cpuStart;
  ::close(fd);
  side.dUsPerRequest = us / (static_cast<double>(nRuns) * kRequestsPerRun);
  side.dCpuUsPerRequest = cpuUs / (static_cast<double>(nRuns) * kRequestsPerRun);
  side.nLost = static_cast<long>(nRuns) * kRequestsPerRun - nReplies;
  return side;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "median [lowest-highest]"
std::string Spread(const std::vector<double>& v, const char* fmt) {
  if (v.empty()) return "-";
  char text[96];
  const std::string f = std::string(fmt) + " [" + fmt + "-" + fmt + "]";
  std::snprintf(text, sizeof text, f.c_str(), Median(v), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
  return text;
}

// The middle half of the pairs' ratios, "lower quarter-upper quarter".
std::string MiddleHalf(std::vector<double> v, const char* fmt) {
  if (v.empty()) return "-";
  std::sort(v.begin(), v.end());
  char text[96];
  const std::string f = std::string(fmt) + "-" + fmt;
  std::snprintf(text, sizeof text, f.c_str(), v[(v.size() - 1) / 4], v[(3 * (v.size() - 1) + 3) / 4]);
  return text;
}

// The engine against the bare loop, pair by pair; false when a side
// could not measure.
bool CompareWithBareLoop(int nRounds, std::string& figures) {
  std::vector<double> engine, bare, ratio, engineCpu, bareCpu, ratioCpu;
  long nLost = 0;
  const int nPairs = std::max(nRounds * kRunsPerRound, kLeastPairs);
  std::printf("== engine against the bare loop (%s): %d pairs of runs of %d requests, engine then bare\n",
              PingSocketsAllowed() ? "ping socket" : "raw socket, filtered", nPairs, kRequestsPerRun);
  std::vector<double> roundRatios;
  for (int pair = 1; pair <= nPairs; ++pair) {
    const Side e = RunEngine(1);
    const Side b = e.strError.empty() ? RunBareLoop(1) : e;
    if (!b.strError.empty()) {
      std::printf("engine_bench: %s\n", b.strError.c_str());
      return false;
    }
    engine.push_back(e.dUsPerRequest);
    bare.push_back(b.dUsPerRequest);
    ratio.push_back(e.dUsPerRequest / b.dUsPerRequest);
    engineCpu.push_back(e.dCpuUsPerRequest);
    bareCpu.push_back(b.dCpuUsPerRequest);
    ratioCpu.push_back(e.dCpuUsPerRequest / b.dCpuUsPerRequest);
    nLost += e.nLost + b.nLost;
    roundRatios.push_back(ratio.back());
    if (static_cast<int>(roundRatios.size()) == kRunsPerRound || pair == nPairs) {
      std::printf("round %d: engine %.3f us, bare %.3f us, pairs' ratios %s\n", (pair + kRunsPerRound - 1) / kRunsPerRound,
                  e.dUsPerRequest, b.dUsPerRequest, Spread(roundRatios, "%.3f").c_str());
      std::fflush(stdout);
      roundRatios.clear();
    }
  }
  const double r = Median(ratio);
  std::printf("\n== summary: medians over %d pairs [lowest-highest]\n", nPairs);
  std::printf("engine      %s us/request\n", Spread(engine, "%.3f").c_str());
  std::printf("bare loop   %s us/request\n", Spread(bare, "%.3f").c_str());
  std::printf("ratio       %s engine/bare, the median of the %d pairs' own, middle half %s (target <= %.2f: %s)\n",
              Spread(ratio, "%.3f").c_str(), nPairs, MiddleHalf(ratio, "%.3f").c_str(), kTargetEngineOverBare,
              r <= kTargetEngineOverBare ? "ok" : "MISSED");
  std::printf("engine's own cost %.3f us/request over the bare loop's\n", Median(engine) - Median(bare));
  std::printf("on the processor (the thread's own time, user and system; waits for the processor left out):\n");
  std::printf("  engine    %s us/request\n", Spread(engineCpu, "%.3f").c_str());
  std::printf("  bare loop %s us/request\n", Spread(bareCpu, "%.3f").c_str());
  std::printf("  ratio     %s engine/bare\n", Spread(ratioCpu, "%.3f").c_str());
  if (nLost != 0) std::printf("note: %ld requests lost over all pairs\n", nLost);
  char text[256];
  std::snprintf(text, sizeof text, "engine_us=%.3f bare_us=%.3f ratio=%.4f ratio_min=%.4f ratio_max=%.4f cpu_ratio=%.4f lost=%ld",
                Median(engine), Median(bare), r, *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()), Median(ratioCpu), nLost);
  figures = text;
  return true;
}

// The engine through the probe against the bare loop on the raw socket that
// the probe holds, pair by pair as above. Only root can flood, and root
// never goes through the probe: users send paced, 2 ms apart, and the probe
// waits asleep between requests rather than spinning on a processor. So
// this is the relay's cost at its worst, a figure to watch and no target;
// the target for the probe is the paced user's run in bench/run.sh.
bool CompareProbeWithRawLoop(int nRounds, std::string& figures) {
  std::vector<double> probe, bare, ratio;
  long nLost = 0, nZero = 0, nReplies = 0;
  const int nPairs = std::max(nRounds * kRunsPerRound, kLeastPairs);
  std::printf("\n== engine through tessaly-probe against the bare loop on a raw socket: %d pairs of runs of %d "
              "requests, probe then bare\n",
              nPairs, kRequestsPerRun);
  std::vector<double> roundRatios;
  for (int pair = 1; pair <= nPairs; ++pair) {
    const Side e = RunEngineThroughProbe(1);
    const Side b = e.strError.empty() ? RunBareLoop(1, true) : e;
    if (!b.strError.empty()) {
      std::printf("engine_bench: %s\n", b.strError.c_str());
      return false;
    }
    probe.push_back(e.dUsPerRequest);
    bare.push_back(b.dUsPerRequest);
    ratio.push_back(e.dUsPerRequest / b.dUsPerRequest);
    nLost += e.nLost + b.nLost;
    nZero += e.nZeroMs;
    nReplies += kRequestsPerRun - e.nLost;
    roundRatios.push_back(ratio.back());
    if (static_cast<int>(roundRatios.size()) == kRunsPerRound || pair == nPairs) {
      std::printf("round %d: probe %.3f us, bare raw %.3f us, pairs' ratios %s\n",
                  (pair + kRunsPerRound - 1) / kRunsPerRound, e.dUsPerRequest, b.dUsPerRequest,
                  Spread(roundRatios, "%.3f").c_str());
      std::fflush(stdout);
      roundRatios.clear();
    }
  }
  const double r = Median(ratio);
  std::printf("probe       %s us/request\n", Spread(probe, "%.3f").c_str());
  std::printf("bare raw    %s us/request\n", Spread(bare, "%.3f").c_str());
  std::printf("ratio       %s probe/bare, the median of the %d pairs' own, root flooding, for information (no "
              "target: users are paced)\n",
              Spread(ratio, "%.3f").c_str(), nPairs);
  // Where the time goes: the request over one pipe and the send's outcome
  // with the loopback reply over the other (a write and a read on each
  // side, some 2.7 us the round trip between two processes waiting awake;
  // a socketpair's costs 5), the probe's poll for the request and its
  // receive of the datagram from its raw socket, the signal mask kept
  // around the client's write, and the checks. Asleep, each side would pay
  // a wake-up, some 50 us on a virtual machine whose idle processors halt.
  std::printf("the relay's own cost %.3f us/request (the request, the datagram and the send's outcome over "
              "two pipes, and both sides' system calls for them)\n",
              Median(probe) - Median(bare));
  std::printf("replies through the probe that show time=0ms: %ld of %ld (%.2f%%)\n", nZero, nReplies,
              nReplies > 0 ? 100.0 * static_cast<double>(nZero) / static_cast<double>(nReplies) : 0.0);
  if (nLost != 0) std::printf("note: %ld requests lost over all pairs\n", nLost);
  char text[160];
  std::snprintf(text, sizeof text, " probe_us=%.3f bare_raw_us=%.3f probe_ratio=%.4f probe_zero_ms=%ld/%ld",
                Median(probe), Median(bare), r, nZero, nReplies);
  figures += text;
  return true;
}

// One engine write of a typical reply line into a transcript that holds
// state.range(0) bytes. The text is cut back to that size now and then,
// which costs the same at every size, so the transcript stays where it is.
void BM_TranscriptWrite(benchmark::State& state) {
  const auto nBase = static_cast<std::size_t>(state.range(0));
  const std::string line = expected::ReplyLine("127.0.0.1", 0);
  constexpr int kWritesPerCut = 64;

  StringWindow window;
  window.m_strText.reserve(nBase + kWritesPerCut * line.size() + 1);
  while (window.m_strText.size() < nBase) window.m_strText += line;
  window.m_strText.resize(nBase);

  CEchoEngine engine;
  engine.m_hDlg = &window;
  int n = 0;
  for (auto _ : state) {
    engine.AppendToLog(line);
    if (++n == kWritesPerCut) {
      window.m_strText.resize(nBase);
      n = 0;
    }
  }
  benchmark::DoNotOptimize(window.m_strText.data());
  state.SetLabel(std::to_string(nBase / 1024) + " KB transcript");
}

// Keeps the medians of the writes for the summary while the console shows
// every figure.
class SummaryReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) {
        m_errors[run.benchmark_name()] = run.error_message;
        continue;
      }
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      m_medians[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
          run.GetAdjustedRealTime();
    }
  }

  void PrintSummary(const std::string& engineFigures) const {
    std::printf("\n== transcript writes (medians of 9 repetitions)\n");
    for (const auto& [name, message] : m_errors)
      std::printf("%-28s FAILED: %s\n", name.c_str(), message.c_str());
    for (const auto& [name, ns] : m_medians) std::printf("%-28s %8.1f ns/write\n", name.c_str(), ns);
    // One line for scripts; a figure that was not measured shows as -.
    std::printf("figures: %s write_1k_ns=%s write_1m_ns=%s\n", engineFigures.c_str(),
                Figure(std::string(kWriteName) + "/1024").c_str(),
                Figure(std::string(kWriteName) + "/1048576").c_str());
  }

 private:
  std::string Figure(const std::string& name) const {
    auto it = m_medians.find(name);
    if (it == m_medians.end()) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", it->second);
    return text;
  }

  std::map<std::string, double> m_medians;
  std::map<std::string, std::string> m_errors;
};

}  // namespace

int main(int argc, char** argv) {
  const int probe = OpenFilteredRawSocket();
  if (probe < 0) {
    std::printf("engine_bench: needs root (or cap_net_raw) to open a raw ICMP socket: %s; "
                "nothing measured.\n",
                std::strerror(errno));
    return 0;
  }
  ::close(probe);

  int nRounds = kDefaultRounds;
  bool bProbeOnly = false;
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      nRounds = std::atoi(argv[++i]);
      if (nRounds <= 0) return 2;
    } else if (std::strcmp(argv[i], "--profile") == 0 && i + 1 < argc) {
      const std::string side = argv[++i];
      const Side s = side == "engine"  ? RunEngine(kRunsPerRound)
                     : side == "probe" ? RunEngineThroughProbe(kRunsPerRound)
                     : side == "raw"   ? RunBareLoop(kRunsPerRound, true)
                                       : RunBareLoop(kRunsPerRound);
      std::printf("%s: %.3f us/request %s\n", side.c_str(), s.dUsPerRequest, s.strError.c_str());
      return s.strError.empty() ? 0 : 1;
    } else if (std::strcmp(argv[i], "--probe-only") == 0) {
      bProbeOnly = true;
    } else {
      args.push_back(argv[i]);
    }
  }

  std::string engineFigures;
  if (!bProbeOnly && !CompareWithBareLoop(nRounds, engineFigures)) return 1;
  if (!CompareProbeWithRawLoop(nRounds, engineFigures)) return 1;
  if (bProbeOnly) return 0;

  benchmark::RegisterBenchmark(kWriteName, BM_TranscriptWrite)
      ->Arg(1 << 10)
      ->Arg(1 << 20)
      ->MinTime(0.2)
      ->Unit(benchmark::kNanosecond);

  // Our defaults come first, so that anything given on the command line wins.
  std::vector<char*> gbArgs{args[0]};
  std::string defaults[] = {"--benchmark_repetitions=9", "--benchmark_display_aggregates_only=true"};
  for (std::string& d : defaults) gbArgs.push_back(d.data());
  for (std::size_t i = 1; i < args.size(); ++i) gbArgs.push_back(args[i]);
  int nArgs = static_cast<int>(gbArgs.size());
  gbArgs.push_back(nullptr);

  std::printf("\n");
  benchmark::Initialize(&nArgs, gbArgs.data());
  if (benchmark::ReportUnrecognizedArguments(nArgs, gbArgs.data())) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary(engineFigures);
  benchmark::Shutdown();
  return 0;
}
