// The console against the loopback address, in a namespace of the test's
// own so that no other program's echo traffic on the host can mix in.
#include <algorithm>
#include <regex>
#include <sstream>

#include "tests/e2e/E2eSupport.h"

namespace {

using tnet::Millis;

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override { E2E_SKIP_UNLESS_ROOT(); }
};

TEST_F(Loopback, FourRequestsToTheLoopbackAddressAllGetReplies) {
  tnet::Namespace ns;
  const tnet::RunResult r = ns.Exec({e2e::ConsolePath(), "-c", "4", "127.0.0.1"}, Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  // The date stamp heads the run when --no-date is not given.
  EXPECT_TRUE(std::regex_search(
      r.out, std::regex("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Pinging 127\\.0\\.0\\.1 "
                        "\\[127\\.0\\.0\\.1\\] with 32 bytes of data:\n\n")))
      << r.out;
  EXPECT_EQ(e2e::CountOccurrences(r.out, "Reply from 127.0.0.1: "), 4) << r.out;
  EXPECT_NE(r.out.find("Sent = 4, Received = 4, Lost = 0 (0% loss)"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(Loopback, LocalhostIsResolvedAndPinged) {
  tnet::Namespace ns;
  const tnet::RunResult r =
      ns.Exec({e2e::ConsolePath(), "-c", "2", "--no-date", "--bytes", "--ttl", "localhost"}, Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  const std::string reply = "Reply from 127.0.0.1: bytes=32 time=Nms TTL=64\n";
  EXPECT_EQ(e2e::MaskTimes(r.out),
            e2e::ExpectedTranscript("localhost", "127.0.0.1", {reply, reply}, true, 2));
}

}  // namespace

namespace {

// Through a ping socket as an ordinary user without any capability.
TEST_F(Loopback, PingSocketRepliesShowTheTimeToLiveAndTheByteCount) {
  tnet::Namespace ns;
  e2e::UsePath(ns, e2e::Path::PingSocket);
  ns.Sysctl("net.ipv4.ip_default_ttl", "33");
  const tnet::RunResult r = ns.Exec(
      e2e::Unprivileged({e2e::ConsolePath(), "-c", "3", "--no-date", "--bytes", "--ttl", "127.0.0.1"}),
      Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  const std::string reply = "Reply from 127.0.0.1: bytes=32 time=Nms TTL=33\n";
  EXPECT_EQ(e2e::MaskTimes(r.out),
            e2e::ExpectedTranscript("127.0.0.1", "127.0.0.1", {reply, reply, reply}, true, 3));
  EXPECT_EQ(r.err, "");
}

// An ordinary user's requests go out at least 2 ms apart; root's do not wait.
TEST_F(Loopback, AnOrdinaryUsersHundredRequestsTakeAtLeastTwoHundredMilliseconds) {
  tnet::Namespace ns;
  e2e::UsePath(ns, e2e::Path::PingSocket);
  const std::vector<std::string> argv{e2e::ConsolePath(), "-c", "100", "--no-date", "127.0.0.1"};
  const tnet::RunResult user = ns.Exec(e2e::Unprivileged(argv), Millis(60000));
  const tnet::RunResult root = ns.Exec(argv, Millis(60000));
  e2e::ExpectCleanEnd(user);
  e2e::ExpectCleanEnd(root);
  EXPECT_NE(user.out.find("Sent = 100, Received = 100, Lost = 0"), std::string::npos) << user.out;
  EXPECT_NE(root.out.find("Sent = 100, Received = 100, Lost = 0"), std::string::npos) << root.out;
  RecordProperty("user_ms", static_cast<int>(user.elapsed.count()));
  RecordProperty("root_ms", static_cast<int>(root.elapsed.count()));
  EXPECT_GE(user.elapsed.count(), 200) << user.Describe();
  // Root's run has no pause at all; that it is quicker than the paced one
  // is a race with the machine's load, which bench/run.sh measures.
  // The pause is not counted in the round-trip times: counted, it would put
  // every reply at 2 ms or more; loopback replies mostly take under 1 ms.
  const std::vector<unsigned> times = e2e::ReplyTimes(user.out);
  EXPECT_GE(std::count_if(times.begin(), times.end(), [](unsigned ms) { return ms < 2; }), 10) << user.out;
}

}  // namespace

namespace {

// Through the probe, as an ordinary user where ping sockets are closed: the
// relay adds microseconds, not a millisecond, to a loopback round trip.
TEST_F(Loopback, ThroughTheProbeLoopbackRepliesStillTakeUnderAMillisecond) {
  tnet::Namespace ns;
  e2e::UsePath(ns, e2e::Path::Probe);
  const tnet::RunResult r =
      ns.Exec(e2e::OnPath(e2e::Path::Probe, {e2e::ConsolePath(), "-c", "50", "--no-date", "127.0.0.1"}),
              Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  EXPECT_NE(r.out.find("Sent = 50, Received = 50, Lost = 0"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  // Loose on purpose: a busy machine may push a few across a tick.
  const std::vector<unsigned> times = e2e::ReplyTimes(r.out);
  EXPECT_GE(std::count(times.begin(), times.end(), 0u), 10) << r.out;
}

}  // namespace

namespace {

// As an ordinary user, the times are the round trips: each request is
// paced once, before its stamp, and nothing holds it back between its
// stamp and its send. A wait after the stamp (a platform that paced the
// send) would put nearly every reply at 1 ms or more, nearly all at 2 ms
// or more. A busy machine, or a sanitizer's build, wakes either process
// late often enough to put a quarter of a run past a tick, so a run that
// misses the mark is tried again, twice at most; a hold after the stamp
// misses it every time. That the stamp is the moment of the send is the
// engine's table's to show (PacedRunTest), and the share at 0 ms that
// users get (at least 90 %, at most 5 at 2 ms or more through the probe)
// is the benchmark's (bench/run.sh).
struct Thousand {
  long atZero;
  long late;  // at 2 ms or more
};

void ExpectLoopbackTimesAreTheRoundTrips(e2e::Path path, bool (*met)(const Thousand&), const char* wanted) {
  tnet::Namespace ns;
  e2e::UsePath(ns, path);
  std::ostringstream runs;
  bool bMet = false;
  for (int attempt = 0; attempt < 3 && !bMet; ++attempt) {
    const tnet::RunResult r =
        ns.Exec(e2e::OnPath(path, {e2e::ConsolePath(), "-c", "1000", "--no-date", "127.0.0.1"}), Millis(120000));
    e2e::ExpectCleanEnd(r);
    ASSERT_NE(r.out.find("Sent = 1000, Received = 1000, Lost = 0"), std::string::npos) << r.Describe();
    const std::vector<unsigned> times = e2e::ReplyTimes(r.out);
    const Thousand run{std::count(times.begin(), times.end(), 0u),
                       std::count_if(times.begin(), times.end(), [](unsigned t) { return t >= 2; })};
    runs << ' ' << run.atZero << " at 0 ms and " << run.late << " at 2 ms or more;";
    bMet = met(run);
  }
  ::testing::Test::RecordProperty("runs", runs.str());
  EXPECT_TRUE(bMet) << "wanted " << wanted << ':' << runs.str();
}

// The mark here is the half of the run.
TEST_F(Loopback, ThroughTheProbeAnOrdinaryUsersLoopbackTimesAreTheRoundTrips) {
  ExpectLoopbackTimesAreTheRoundTrips(
      e2e::Path::Probe, [](const Thousand& run) { return run.atZero >= 500; }, "at least 500 of 1000 at 0 ms");
}

// On the ping socket the paced schedule meets the clock's millisecond at
// the same point in every request of a run: where that point lies just
// before a tick, a run of true round trips shows many at 1 ms. A wait
// after the stamp puts nearly all of them at 2 ms or more.
TEST_F(Loopback, OnAPingSocketAnOrdinaryUsersLoopbackTimesAreTheRoundTrips) {
  ExpectLoopbackTimesAreTheRoundTrips(
      e2e::Path::PingSocket, [](const Thousand& run) { return run.late < 100; },
      "fewer than 100 of 1000 at 2 ms or more");
}

// 0.0.0.0 is the local host to the kernel, whichever socket sends to it:
// the replies come from 127.0.0.1, and the run is the same on every path.
class ZeroAddress : public ::testing::TestWithParam<e2e::Path> {
 protected:
  void SetUp() override { E2E_SKIP_UNLESS_ROOT(); }
};

TEST_P(ZeroAddress, IsTheLocalHostOnEveryPath) {
  tnet::Namespace ns;
  e2e::UsePath(ns, GetParam());
  const tnet::RunResult r = ns.Exec(
      e2e::OnPath(GetParam(), {e2e::ConsolePath(), "-c", "3", "--no-date", "--bytes", "--ttl", "0.0.0.0"}),
      Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  const std::string reply = "Reply from 127.0.0.1: bytes=32 time=Nms TTL=64\n";
  EXPECT_EQ(e2e::MaskTimes(r.out), e2e::ExpectedTranscript("0.0.0.0", "0.0.0.0", {reply, reply, reply}, true, 3))
      << r.Describe();
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(, ZeroAddress,
                         ::testing::Values(e2e::Path::Raw, e2e::Path::PingSocket, e2e::Path::Probe),
                         [](const auto& tpi) { return e2e::PathName(tpi.param); });

}  // namespace
