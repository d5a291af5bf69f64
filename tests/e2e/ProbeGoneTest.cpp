// The console over a probe that stops serving it mid-run: stopped, or
// killed. A stop request still ends the run at once with its statistics;
// a probe that went or stopped answering ends the run with the engine's
// alert for the step that failed and one line that names the probe, and
// no request is counted lost because the probe was stuck.
#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/e2e/E2eSupport.h"

namespace {

using tnet::Millis;
using Clock = std::chrono::steady_clock;

// The state letter of process pid (R, S, T, ...), or 0 when it is gone.
char StateOf(pid_t pid) {
  const std::string stat = e2e::ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// The pid of the probe that `parent` started, or -1.
pid_t ProbeOf(pid_t parent) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  pid_t found = -1;
  while (const dirent* e = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    const std::string stat = e2e::ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(tessaly-probe)") == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) found = pid;
  }
  ::closedir(proc);
  return found;
}

// Waits until pid is in state `state`, for as long as only a hang takes.
bool WaitForState(pid_t pid, char state) {
  const Clock::time_point end = Clock::now() + Millis(10000);
  while (StateOf(pid) != state) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(Millis(1));
  }
  return true;
}

class ProbeGone : public ::testing::Test {
 protected:
  void SetUp() override {
    E2E_SKIP_UNLESS_ROOT();
    ns = std::make_unique<tnet::Namespace>();
    e2e::UsePath(*ns, e2e::Path::Probe);
  }

  // A long run to 127.0.0.1 through the probe, under way: its first reply
  // is out, and the probe's pid is known.
  std::unique_ptr<tnet::Process> StartRun(const std::string& timeoutMs) {
    auto console = std::make_unique<tnet::Process>(ns->Wrap(e2e::OnPath(
        e2e::Path::Probe, {e2e::ConsolePath(), "--no-date", "-c", "3000", "-W", timeoutMs, "127.0.0.1"})));
    if (!console->WaitForOutput("Reply from 127.0.0.1", Millis(20000))) {
      ADD_FAILURE() << "the run never got under way: " << console->Finish(Millis(1000)).Describe();
      return nullptr;
    }
    probe = ProbeOf(console->Pid());
    if (probe <= 0) {
      ADD_FAILURE() << "no probe under the console: " << console->Finish(Millis(1000)).Describe();
      return nullptr;
    }
    return console;
  }

  // Made once the test knows it may (a namespace needs root).
  std::unique_ptr<tnet::Namespace> ns;
  pid_t probe = -1;
};

// Stopped with SIGSTOP, the probe answers nothing; Ctrl-C still ends the
// run at once, wherever it waits for the probe, with the statistics of
// what was sent and nothing on standard error (the user stopped it).
TEST_F(ProbeGone, CtrlCEndsARunOverAStoppedProbeWithItsStatistics) {
  const std::unique_ptr<tnet::Process> console = StartRun("3000");
  ASSERT_TRUE(console);
  ASSERT_EQ(::kill(probe, SIGSTOP), 0);
  ASSERT_TRUE(WaitForState(probe, 'T')) << "the probe did not stop";
  const Clock::time_point sent = Clock::now();
  ASSERT_EQ(::kill(console->Pid(), SIGINT), 0);
  const tnet::RunResult r = console->Finish(Millis(10000));
  const auto tookMs = std::chrono::duration_cast<Millis>(Clock::now() - sent).count();
  RecordProperty("stop_ms", static_cast<int>(tookMs));
  std::printf("ended %lld ms after Ctrl-C\n", static_cast<long long>(tookMs));

  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  const e2e::Counts n = e2e::ParseCounts(r.out);
  ASSERT_TRUE(n.found) << r.Describe();
  EXPECT_EQ(n.sent, n.received + n.lost);
  EXPECT_GE(n.received, 1);
  EXPECT_LE(n.lost, 1) << "only the request under way when the stop came may be lost: " << r.out;
  EXPECT_EQ(r.err, "");
  // 100 ms is the promise (measured above); a loaded machine gets room,
  // far short of the 4 s (the request's time-out and a second) that the
  // probe's answer was waited for.
  EXPECT_LT(tookMs, 1000) << r.Describe();
  // The stopped probe went with the run.
  EXPECT_TRUE(WaitForState(probe, 0)) << "the stopped probe was left behind";
}

// Left stopped, the probe is taken as gone once a request's time-out and a
// second more have passed without its answer.
TEST_F(ProbeGone, AProbeThatStopsAnsweringEndsTheRunAndIsNamed) {
  const std::unique_ptr<tnet::Process> console = StartRun("300");
  ASSERT_TRUE(console);
  ASSERT_EQ(::kill(probe, SIGSTOP), 0);
  const tnet::RunResult r = console->Finish(Millis(30000));

  e2e::ExpectCleanEnd(r);
  EXPECT_FALSE(r.timedOut) << r.Describe();
  EXPECT_TRUE(r.err == "tessaly-console: sendto() failed!\n" + e2e::ProbeStoppedLine(e2e::ProbePath()) ||
              r.err == "tessaly-console: recvfrom() failed!\n" + e2e::ProbeStoppedLine(e2e::ProbePath()))
      << r.Describe();
  // Every request before was answered over loopback; none is put down to
  // the network because the probe was stuck.
  EXPECT_EQ(r.out.find("timeout"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.out.find("Ping statistics"), std::string::npos) << r.Describe();
  EXPECT_TRUE(WaitForState(probe, 0)) << "the stopped probe was left behind";
}

// Stopped while a request waits for its answer (the peer saw the request
// and stays silent), the probe cannot say what reached it: the wait ends
// with the receive's alert, not with a request lost to the network.
TEST(ProbeGoneInAWait, AProbeStoppedDuringTheWaitEndsTheRunWithNoTimeOut) {
  E2E_SKIP_UNLESS_ROOT();
  const std::unique_ptr<tnet::NamespacePair> net = e2e::SilentPeerPair(e2e::Path::Probe);
  const std::unique_ptr<tnet::Process> peer = e2e::StartCraftedPeer(net->peer, "none,none");
  ASSERT_TRUE(peer);
  tnet::Process console(net->client.Wrap(e2e::OnPath(
      e2e::Path::Probe, {e2e::ConsolePath(), "--no-date", "-c", "2", "-W", "2000", net->peerAddr})));
  ASSERT_TRUE(peer->WaitForOutput("request 0 ", Millis(20000))) << console.Finish(Millis(1000)).Describe();
  const pid_t probe = ProbeOf(console.Pid());
  ASSERT_GT(probe, 0);
  ASSERT_EQ(::kill(probe, SIGSTOP), 0);
  const tnet::RunResult r = console.Finish(Millis(30000));

  e2e::ExpectCleanEnd(r);
  EXPECT_FALSE(r.timedOut) << r.Describe();
  EXPECT_EQ(r.err, "tessaly-console: recvfrom() failed!\n" + e2e::ProbeStoppedLine(e2e::ProbePath())) << r.Describe();
  EXPECT_EQ(r.out.find("timeout"), std::string::npos) << r.Describe();
  EXPECT_TRUE(WaitForState(probe, 0)) << "the stopped probe was left behind";
}

// Killed, the probe is gone at once: the step under way fails, and the one
// more line says the helper ended.
TEST_F(ProbeGone, AProbeThatWasKilledEndsTheRunAndIsNamed) {
  const std::unique_ptr<tnet::Process> console = StartRun("3000");
  ASSERT_TRUE(console);
  ASSERT_EQ(::kill(probe, SIGKILL), 0);
  const tnet::RunResult r = console->Finish(Millis(30000));

  e2e::ExpectCleanEnd(r);
  EXPECT_FALSE(r.timedOut) << r.Describe();
  EXPECT_TRUE(r.err == "tessaly-console: sendto() failed!\n" + e2e::ProbeEndedLine(e2e::ProbePath()) ||
              r.err == "tessaly-console: recvfrom() failed!\n" + e2e::ProbeEndedLine(e2e::ProbePath()))
      << r.Describe();
  EXPECT_EQ(r.out.find("timeout"), std::string::npos) << r.Describe();
}

}  // namespace
