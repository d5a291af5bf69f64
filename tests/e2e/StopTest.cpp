// Stopping the console: SIGINT or SIGTERM during a run ends the wait under
// way at once, sends nothing more and still writes the statistics and the
// separator; a second SIGINT ends the program at once with status 130.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>
#include <tuple>

#include "tests/e2e/E2eSupport.h"

namespace {

using tnet::Millis;
using Clock = std::chrono::steady_clock;

struct SignalCase {
  const char* name;
  int sig;
};
std::ostream& operator<<(std::ostream& os, const SignalCase& c) { return os << c.name; }

// On both sockets: the wait that a stop ends is the same either way.
class ConsoleStop : public ::testing::TestWithParam<std::tuple<e2e::Path, SignalCase>> {
 protected:
  void SetUp() override {
    E2E_SKIP_UNLESS_ROOT();
    net = e2e::SilentPeerPair(std::get<0>(GetParam()));
  }
  std::unique_ptr<tnet::NamespacePair> net;
};

TEST_P(ConsoleStop, InTheSecondWaitOfTenWritesTheStatisticsOfTwo) {
  const auto& [path, signal] = GetParam();
  tnet::Process console(net->client.Wrap(e2e::OnPath(
      path, {e2e::ConsolePath(), "--no-date", "-c", "10", "-W", "1000", net->peerAddr})));
  // The first wait has ended, and the second request has reached the peer:
  // the signal comes at the start of the second wait, a second before it
  // would end.
  ASSERT_TRUE(console.WaitForOutput("timeout\n", Millis(10000))) << console.Finish(Millis(1000)).Describe();
  ASSERT_TRUE(e2e::WaitUntil([&] { return net->peer.Snmp("Icmp", "InEchos") >= 2; }))
      << "the second request never reached the peer";
  const Clock::time_point sent = Clock::now();
  ASSERT_EQ(::kill(console.Pid(), signal.sig), 0);
  const tnet::RunResult r = console.Finish(Millis(10000));
  const auto tookMs = std::chrono::duration_cast<Millis>(Clock::now() - sent).count();
  RecordProperty("stop_ms", static_cast<int>(tookMs));
  std::printf("stopped %lld ms after the signal\n", static_cast<long long>(tookMs));

  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 1) << r.Describe();
  EXPECT_EQ(e2e::MaskTimes(r.out),
            e2e::ExpectedTranscript(net->peerAddr, net->peerAddr, {"timeout\n", "timeout\n"}, true, 2))
      << r.Describe();
  EXPECT_EQ(r.err, "");
  // 100 ms is the promise, which bench/run.sh measures; a loaded machine
  // gets room here, far short of the wait's second.
  EXPECT_LT(tookMs, 500) << r.Describe();
}

INSTANTIATE_TEST_SUITE_P(, ConsoleStop,
                         ::testing::Combine(::testing::Values(e2e::Path::Raw, e2e::Path::PingSocket),
                                            ::testing::Values(SignalCase{"Sigint", SIGINT},
                                                              SignalCase{"Sigterm", SIGTERM})),
                         [](const auto& tpi) {
                           return e2e::PathName(std::get<0>(tpi.param)) + "_" + std::get<1>(tpi.param).name;
                         });

// Runs the console with its standard output on fd; gives its pid.
pid_t Spawn(const std::vector<std::string>& argv, int outFd) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outFd, STDOUT_FILENO);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// The child's wait status, or -1 when it had not ended within limit (it is
// then killed).
int Reap(pid_t pid, Millis limit) {
  const Clock::time_point end = Clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    if (Clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(Millis(5));
  }
}

TEST(ConsoleStopTwice, TheSecondSigintEndsTheProgramAtOnceWith130) {
  // The console's standard output is a full pipe that nobody reads: its
  // first line after the look-up blocks, with the run begun, so both
  // signals reach it there, one after the other, whatever the machine's
  // speed.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int size = ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(size, 0);
  const std::string filler(static_cast<std::size_t>(size), 'x');
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  while (::write(fds[1], filler.data(), filler.size()) > 0) {
  }
  ::fcntl(fds[1], F_SETFL, 0);
  const pid_t pid = Spawn({e2e::ConsolePath(), "--no-date", "-c", "5", "127.0.0.1"}, fds[1]);
  ::close(fds[1]);
  const auto writing = [&] {
    long call = 0;
    long fd = -1;
    return e2e::BlockedIn(pid, call, fd) && call == SYS_write && fd == STDOUT_FILENO;
  };
  ASSERT_TRUE(e2e::WaitUntil(writing)) << "the console never waited to write";
  ASSERT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the console should be waiting to write";
  ::kill(pid, SIGINT);
  // Taken, and the console back at its write (the statistics now), or ended.
  e2e::WaitUntil([&] { return !e2e::SignalPending(pid, SIGINT) && writing(); });
  ASSERT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the first SIGINT only asks the run to stop";
  ::kill(pid, SIGINT);
  const int status = Reap(pid, Millis(5000));
  ::close(fds[0]);
  ASSERT_NE(status, -1) << "still running after the second SIGINT";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 130);
}

TEST(ConsoleStopTwice, BeforeTheRunBeginsASignalEndsTheProgramAsUsual) {
  // A name whose look-up does not end soon: the file lists nothing, and the
  // only name server is the peer, which drops every query.
  E2E_SKIP_UNLESS_ROOT();
  tnet::NamespacePair net;
  net.client.SetEtcFile("hosts", "127.0.0.1 localhost\n");
  e2e::AskANameServerThatNeverAnswers(net);
  tnet::Process console(net.client.Wrap({e2e::ConsolePath(), "-c", "1", "slow.tessaly.test"}));
  // The look-up is under way: its first query has gone to the name server.
  ASSERT_TRUE(e2e::WaitUntil([&] { return net.client.Snmp("Udp", "OutDatagrams") >= 1; }))
      << "the look-up never asked the name server: " << console.Finish(Millis(1000)).Describe();
  ASSERT_EQ(::kill(console.Pid(), SIGINT), 0);
  const tnet::RunResult r = console.Finish(Millis(5000));
  EXPECT_FALSE(r.timedOut) << r.Describe();
  EXPECT_EQ(r.signal, SIGINT) << r.Describe();
  EXPECT_EQ(r.out.find("Pinging"), std::string::npos) << r.Describe();
  // The date stamp, and its line ended before the program.
  EXPECT_TRUE(std::regex_match(r.out, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \n")))
      << r.Describe();
}

}  // namespace
