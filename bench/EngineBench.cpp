// How fast the echo engine runs against the bare cost of the same socket
// traffic, and whether a transcript write costs more as the transcript grows.
//
// Needs root (a raw ICMP socket); all traffic goes to 127.0.0.1.
//
// The engine and the bare loop are repeated and interleaved at random, so
// that whatever else the machine is doing weighs on both alike; the summary
// compares their medians.

#include <benchmark/benchmark.h>

#include <linux/icmp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/EchoEngine.h"
#include "engine/EchoMessage.h"
#include "engine/EchoRun.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "res/resource.h"

namespace {

constexpr int kRequestsPerRun = 5000;
constexpr int kRunsPerRepetition = 4;
constexpr const char* kLoopback = "127.0.0.1";
constexpr int kReceiveTimeoutMs = 1000;

constexpr const char* kEngineName = "Engine/5000_requests";
constexpr const char* kBareName = "BareLoop/5000_requests";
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
  long m_nTimeouts = 0;
  std::string m_strAlert;

 private:
  void Count(const std::string& text) {
    if (text.rfind("Reply", 0) == 0) ++m_nReplies;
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

void SetRequestCounters(benchmark::State& state, long nRequests, long nReplies) {
  // Seconds per request; the console shows it with its own prefix (us).
  state.counters["per_request"] = benchmark::Counter(
      static_cast<double>(nRequests), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["lost"] = static_cast<double>(nRequests - nReplies);
}

// One whole Ping through the real engine per iteration, set up as the Ping
// command sets it up, with the transcript going nowhere.
void BM_Engine(benchmark::State& state) {
  NullWindow window;
  RecordingDesktop desktop;
  plat::InstallDesktop(&desktop);
  const std::string strAddress = kLoopback;
  long nRequests = 0;

  EchoRunSettings run;
  run.pszDest = strAddress.c_str();
  run.nTimeout = kReceiveTimeoutMs;
  run.nCount = kRequestsPerRun;
  run.hDlg = &window;
  for (auto _ : state) {
    RunEcho(theEngine, run);
    nRequests += kRequestsPerRun;
    if (!desktop.m_strFirst.empty()) break;
  }

  plat::InstallDesktop(nullptr);
  if (!desktop.m_strFirst.empty()) {
    state.SkipWithError(("engine alert: " + desktop.m_strFirst).c_str());
    return;
  }
  SetRequestCounters(state, nRequests, window.m_nReplies);
}

// The floor under the engine: one send of a 44-byte echo request and one
// blocking receive per request on the same kind of socket, nothing else.
void BM_BareLoop(benchmark::State& state) {
  const int fd = OpenFilteredRawSocket();
  if (fd < 0) {
    state.SkipWithError(("raw socket: " + std::string(std::strerror(errno))).c_str());
    return;
  }
  // Only so that a lost reply cannot hang the benchmark; a blocking receive
  // costs the same with or without it.
  timeval tv{kReceiveTimeoutMs / 1000, (kReceiveTimeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

  char request[CEchoEngine::kBufferSize];
  echo::BuildRequest(request, sizeof request, static_cast<std::uint16_t>(::getpid() & 0xFFFF));
  const int nPacketLen = CEchoEngine::kDataSize + echo::kHeaderSize + echo::kStampSize;
  echo::StampRequest(request, nPacketLen, 0, 0);

  sockaddr_in dest{};
  dest.sin_family = AF_INET;
  dest.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  char reply[CEchoEngine::kBufferSize];
  long nRequests = 0;
  long nReplies = 0;

  for (auto _ : state) {
    for (int i = 0; i < kRequestsPerRun; ++i) {
      ::sendto(fd, request, static_cast<size_t>(nPacketLen), 0,
               reinterpret_cast<const sockaddr*>(&dest), sizeof dest);
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      if (::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLen) > 0)
        ++nReplies;
    }
    nRequests += kRequestsPerRun;
  }
  ::close(fd);
  SetRequestCounters(state, nRequests, nReplies);
}

// One engine write of a typical reply line into a transcript that holds
// state.range(0) bytes. The text is cut back to that size now and then,
// which costs the same at every size, so the transcript stays where it is.
void BM_TranscriptWrite(benchmark::State& state) {
  const auto nBase = static_cast<std::size_t>(state.range(0));
  const std::string line = "Reply from 127.0.0.1: time=0ms \n";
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

// Keeps the medians for the summary while the console shows every figure.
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
      const std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      Median& m = m_medians[name];
      m.dNsPerIteration = run.GetAdjustedRealTime();
      auto it = run.counters.find("per_request");
      if (it != run.counters.end()) m.dUsPerRequest = it->second.value * 1e6;
      it = run.counters.find("lost");
      if (it != run.counters.end()) m.dLost = it->second.value;
    }
  }

  void PrintSummary() const {
    std::printf("\n== summary (medians)\n");
    for (const auto& [name, message] : m_errors)
      std::printf("%-28s FAILED: %s\n", name.c_str(), message.c_str());
    const Median* engine = Find(kEngineName);
    const Median* bare = Find(kBareName);
    if (engine != nullptr)
      std::printf("engine      %8.2f us/request (lost per %d-request repetition: %.0f)\n",
                  engine->dUsPerRequest, kRequestsPerRun * kRunsPerRepetition, engine->dLost);
    if (bare != nullptr)
      std::printf("bare loop   %8.2f us/request (lost per %d-request repetition: %.0f)\n",
                  bare->dUsPerRequest, kRequestsPerRun * kRunsPerRepetition, bare->dLost);
    if (engine != nullptr && bare != nullptr && bare->dUsPerRequest > 0) {
      const double ratio = engine->dUsPerRequest / bare->dUsPerRequest;
      std::printf("ratio       %8.3f engine/bare (target <= 1.10: %s)\n", ratio,
                  ratio <= 1.10 ? "met" : "NOT met");
    }
    for (const auto& [name, m] : m_medians) {
      if (name.rfind(kWriteName, 0) != 0) continue;
      std::printf("%-28s %8.1f ns/write\n", name.c_str(), m.dNsPerIteration);
    }

    // One line for scripts; a figure that was not measured shows as -.
    const Median* small = Find(std::string(kWriteName) + "/1024");
    const Median* large = Find(std::string(kWriteName) + "/1048576");
    std::printf("figures: engine_us=%s bare_us=%s ratio=%s write_1k_ns=%s write_1m_ns=%s\n",
                Figure(engine, &Median::dUsPerRequest, "%.3f").c_str(),
                Figure(bare, &Median::dUsPerRequest, "%.3f").c_str(),
                engine != nullptr && bare != nullptr && bare->dUsPerRequest > 0
                    ? Format("%.4f", engine->dUsPerRequest / bare->dUsPerRequest).c_str()
                    : "-",
                Figure(small, &Median::dNsPerIteration, "%.2f").c_str(),
                Figure(large, &Median::dNsPerIteration, "%.2f").c_str());
  }

 private:
  struct Median {
    double dNsPerIteration = 0;
    double dUsPerRequest = 0;
    double dLost = 0;
  };

  static std::string Format(const char* fmt, double value) {
    char text[32];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
  }

  static std::string Figure(const Median* m, double Median::*field, const char* fmt) {
    return m != nullptr ? Format(fmt, m->*field) : "-";
  }

  const Median* Find(const std::string& name) const {
    auto it = m_medians.find(name);
    return it == m_medians.end() ? nullptr : &it->second;
  }

  std::map<std::string, Median> m_medians;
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

  benchmark::RegisterBenchmark(kEngineName, BM_Engine)
      ->Iterations(kRunsPerRepetition)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(kBareName, BM_BareLoop)
      ->Iterations(kRunsPerRepetition)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(kWriteName, BM_TranscriptWrite)
      ->Arg(1 << 10)
      ->Arg(1 << 20)
      ->MinTime(0.2)
      ->Unit(benchmark::kNanosecond);

  // Our defaults come first, so that anything given on the command line wins.
  std::vector<char*> args{argv[0]};
  std::string defaults[] = {"--benchmark_repetitions=9",
                            "--benchmark_enable_random_interleaving=true",
                            "--benchmark_display_aggregates_only=true"};
  for (std::string& d : defaults) args.push_back(d.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int nArgs = static_cast<int>(args.size());
  args.push_back(nullptr);

  benchmark::Initialize(&nArgs, args.data());
  if (benchmark::ReportUnrecognizedArguments(nArgs, args.data())) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
