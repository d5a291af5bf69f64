// Other programs' echo traffic in the same network namespace costs a run
// nothing: the raw socket's filter and the ping socket keep it out.
#include <chrono>
#include <cstdio>

#include "tests/e2e/E2eSupport.h"

namespace {

using tnet::Millis;

class OtherTraffic : public ::testing::TestWithParam<e2e::Path> {
 protected:
  void SetUp() override { E2E_SKIP_UNLESS_ROOT(); }
};

TEST_P(OtherTraffic, TwoConsolesBesideAFloodPingLoseNothing) {
  tnet::Namespace ns;
  e2e::UsePath(ns, GetParam());
  const auto start = std::chrono::steady_clock::now();
  tnet::Process flood(ns.Wrap({"ping", "-f", "-q", "-c", "300000", "-w", "60", "127.0.0.1"}));
  ASSERT_TRUE(flood.WaitForOutput("PING ", Millis(10000))) << flood.Finish(Millis(1000)).Describe();
  const std::vector<std::string> console{e2e::ConsolePath(), "-c", "500", "-W", "1000", "--no-date",
                                         "127.0.0.1"};
  tnet::Process a(ns.Wrap(e2e::OnPath(GetParam(), console)));
  tnet::Process b(ns.Wrap(e2e::OnPath(GetParam(), console)));
  const tnet::RunResult ra = a.Finish(Millis(60000));
  const tnet::RunResult rb = b.Finish(Millis(60000));
  const auto consolesDone = std::chrono::steady_clock::now() - start;
  const tnet::RunResult rf = flood.Finish(Millis(90000));
  for (const tnet::RunResult* r : {&ra, &rb}) {
    e2e::ExpectCleanEnd(*r);
    EXPECT_EQ(r->exitCode, 0) << r->Describe();
    EXPECT_NE(r->out.find("Sent = 500, Received = 500, Lost = 0 (0% loss)"), std::string::npos)
        << r->Describe();
    EXPECT_EQ(e2e::CountOccurrences(r->out, "Reply from 127.0.0.1: "), 500);
  }
  // A flood ping that reaches its count can still have its last request in
  // flight when it stops, and counts that one lost; nothing else may be.
  long sent = -1;
  long received = -1;
  const std::size_t stats = rf.out.find(" packets transmitted, ");
  ASSERT_NE(stats, std::string::npos) << rf.Describe();
  const std::size_t lineStart = rf.out.rfind('\n', stats) + 1;
  ASSERT_EQ(std::sscanf(rf.out.c_str() + lineStart, "%ld packets transmitted, %ld received", &sent,
                        &received),
            2)
      << rf.Describe();
  EXPECT_GE(received, sent - 1) << rf.Describe();
  // The flood went on for as long as the consoles ran.
  EXPECT_GE(rf.elapsed, std::chrono::duration_cast<Millis>(consolesDone) - Millis(100)) << rf.Describe();
}

INSTANTIATE_TEST_SUITE_P(, OtherTraffic, ::testing::Values(e2e::Path::Raw, e2e::Path::PingSocket),
                         [](const auto& tpi) { return e2e::PathName(tpi.param); });

// Two consoles that are both pid 1 (each in a pid namespace of its own, as
// containers on a shared network are) send one identifier. Through ping
// sockets each sees only its own replies: the one whose peer stays silent
// gets none of the other's.
TEST(SameIdentifier, TwoProcessesWithOnePidSeeOnlyTheirOwnRepliesOnPingSockets) {
  E2E_SKIP_UNLESS_ROOT();
  tnet::NamespacePair net;
  e2e::UsePath(net.client, e2e::Path::PingSocket);
  net.peer.Sysctl("net.ipv4.icmp_echo_ignore_all", "1");
  const auto asPidOne = [](std::vector<std::string> argv) {
    std::vector<std::string> out{"unshare", "--pid", "--fork", "--kill-child", "--"};
    const std::vector<std::string> inner = e2e::Unprivileged(argv);
    out.insert(out.end(), inner.begin(), inner.end());
    return out;
  };
  tnet::Process busy(net.client.Wrap(
      asPidOne({e2e::ConsolePath(), "-c", "1500", "-W", "1000", "--no-date", "127.0.0.1"})));
  tnet::Process silent(net.client.Wrap(
      asPidOne({e2e::ConsolePath(), "-c", "6", "-W", "300", "--no-date", net.peerAddr})));
  const tnet::RunResult rs = silent.Finish(Millis(60000));
  const tnet::RunResult rb = busy.Finish(Millis(60000));
  e2e::ExpectCleanEnd(rs);
  e2e::ExpectCleanEnd(rb);
  EXPECT_EQ(rs.exitCode, 1) << rs.Describe();
  EXPECT_NE(rs.out.find("Sent = 6, Received = 0, Lost = 6 (100% loss)"), std::string::npos)
      << rs.Describe();
  EXPECT_EQ(rs.out.find("Reply from"), std::string::npos) << rs.Describe();
  EXPECT_NE(rb.out.find("Sent = 1500, Received = 1500, Lost = 0 (0% loss)"), std::string::npos)
      << rb.Describe();
}

}  // namespace
