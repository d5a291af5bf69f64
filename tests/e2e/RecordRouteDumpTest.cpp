// The record-route dump on the wire, against tessaly-crafted-peer: its
// reverse look-ups are bounded in time, charged to no reply, and a dump
// that lists no address still ends its line.
#include "tests/e2e/E2eSupport.h"

namespace {

using tnet::Millis;

const std::string kReply32 = "Reply from 10.77.1.2: bytes=32 time=Nms TTL=99\n";
const std::string kReply72 = "Reply from 10.77.1.2: bytes=72 time=Nms TTL=99\n";  // 60-byte header

// On both sockets: a ping socket is handed the options of the IP header
// too, rebuilt by the platform.
class RecordRouteDump : public ::testing::TestWithParam<e2e::Path> {
 protected:
  void SetUp() override {
    E2E_SKIP_UNLESS_ROOT();
    net = e2e::SilentPeerPair(GetParam());
    e2e::NameTheRouteFromTheHostsFile(net->client);
  }

  std::unique_ptr<tnet::NamespacePair> net;
};

// The dump's reverse look-ups against a name server that never answers:
// the peer drops every query. Each look-up would take the resolver's own
// time-outs; together they get one second, the addresses that the file
// does not name show bare, and the reply that waited in the queue
// meanwhile shows its own round-trip time.
TEST_P(RecordRouteDump, RecordRouteWithANameServerThatNeverAnswers) {
  e2e::AskANameServerThatNeverAnswers(*net);
  constexpr int kCount = 2;
  constexpr int kTimeoutMs = 200;
  const std::unique_ptr<tnet::Process> peer = e2e::StartCraftedPeer(net->peer, "reply:rr=40+reply,reply");
  ASSERT_TRUE(peer);
  const tnet::RunResult r =
      net->client.Exec(e2e::OnPath(GetParam(), {e2e::ConsolePath(), "--no-date", "--ttl", "--bytes", "-c",
                                                std::to_string(kCount), "-W", std::to_string(kTimeoutMs),
                                                net->peerAddr}),
                       Millis(60000));
  peer->Finish(Millis(30000));
  RecordProperty("console_ms", static_cast<int>(r.elapsed.count()));
  std::printf("the run took %lld ms\n", static_cast<long long>(r.elapsed.count()));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  EXPECT_EQ(e2e::MaskTimes(r.out),
            e2e::ExpectedTranscript(net->peerAddr, net->peerAddr, {e2e::kRouteFull, kReply72, kReply32}, true, kCount))
      << r.Describe();
  EXPECT_LE(r.elapsed.count(), kCount * kTimeoutMs + 1500) << r.Describe();
  for (unsigned ms : e2e::ReplyTimes(r.out)) EXPECT_LT(ms, static_cast<unsigned>(kTimeoutMs)) << r.out;
}

// A record-route option that the sender left with no address in it (its
// pointer at the start, no room for the receiver to add one): the dump's
// line still ends, and the reply line after it stands on its own.
TEST_P(RecordRouteDump, RecordRouteWithNoAddressLeavesTheLinesWhole) {
  const std::unique_ptr<tnet::Process> peer = e2e::StartCraftedPeer(net->peer, "reply:rr=4:rrlen=3,reply", "0.0.0");
  ASSERT_TRUE(peer);
  const tnet::RunResult r = net->client.Exec(
      e2e::OnPath(GetParam(), {e2e::ConsolePath(), "--no-date", "--ttl", "--bytes", "-c", "2", "-W", "1000",
                               net->peerAddr}),
      Millis(60000));
  peer->Finish(Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  EXPECT_EQ(e2e::MaskTimes(r.out),
            e2e::ExpectedTranscript(net->peerAddr, net->peerAddr, {"RR:   \n", kReply72, kReply32}, true, 2))
      << r.Describe();
}

INSTANTIATE_TEST_SUITE_P(, RecordRouteDump, ::testing::Values(e2e::Path::Raw, e2e::Path::PingSocket),
                         [](const auto& tpi) { return e2e::PathName(tpi.param); });

}  // namespace
