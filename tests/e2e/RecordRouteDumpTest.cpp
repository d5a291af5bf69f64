// The record-route dump on the wire, against tessaly-crafted-peer: its
// reverse look-ups are bounded in time, charged to no reply, and a dump
// that lists no address still ends its line.
#include "tests/e2e/E2eSupport.h"

namespace {

using tnet::Millis;

const std::string kReply32 = "Reply from 10.77.1.2: bytes=32 time=Nms TTL=99\n";
const std::string kReply72 = "Reply from 10.77.1.2: bytes=72 time=Nms TTL=99\n";  // 60-byte header
// Only the hosts file names 10.77.9.1; the other addresses show bare.
const std::string kRouteFull =
    "RR:   (10.77.9.1      ) hop1.tessaly.test\n"
    "      (10.77.9.2      )\n"
    "      (10.77.9.3      )\n"
    "      (10.77.9.4      )\n"
    "      (10.77.9.5      )\n"
    "      (10.77.9.6      )\n"
    "      (10.77.9.7      )\n"
    "      (10.77.9.8      )\n"
    "      (10.77.9.9      )\n";

// On both sockets: a ping socket is handed the options of the IP header
// too, rebuilt by the platform.
class RecordRouteDump : public ::testing::TestWithParam<e2e::Path> {
 protected:
  void SetUp() override {
    E2E_SKIP_UNLESS_ROOT();
    net = std::make_unique<tnet::NamespacePair>();
    e2e::UsePath(net->client, GetParam());
    net->peer.Sysctl("net.ipv4.icmp_echo_ignore_all", "1");
    net->client.SetEtcFile("hosts",
                           "127.0.0.1 localhost\n"
                           "10.77.9.1 hop1.tessaly.test\n"
                           "10.77.1.1 client.tessaly.test\n");
    net->client.SetEtcFile("nsswitch.conf", "hosts: files\n");
  }

  std::unique_ptr<tnet::NamespacePair> net;
};

// The dump's reverse look-ups against a name server that never answers:
// the peer drops every query. Each look-up would take the resolver's own
// time-outs; together they get one second, the addresses that the file
// does not name show bare, and the reply that waited in the queue
// meanwhile shows its own round-trip time.
TEST_P(RecordRouteDump, RecordRouteWithANameServerThatNeverAnswers) {
  net->client.SetEtcFile("nsswitch.conf", "hosts: files dns\n");
  net->client.SetEtcFile("resolv.conf", "nameserver " + net->peerAddr + "\noptions timeout:5 attempts:2\n");
  net->peer.Nft("table inet tessaly {\n  chain in {\n    type filter hook input priority 0;\n"
                "    udp dport 53 drop\n    tcp dport 53 drop\n  }\n}\n");
  constexpr int kCount = 2;
  constexpr int kTimeoutMs = 200;
  tnet::Process peer(net->peer.Wrap({e2e::PeerPath(), "--script", "reply:rr=40+reply,reply", "--ttl", "99",
                                     "--route-base", "10.77.9", "--lifetime", "30000"}));
  ASSERT_TRUE(peer.WaitForOutput("ready\n", Millis(10000))) << peer.Finish(Millis(1000)).Describe();
  const tnet::RunResult r =
      net->client.Exec(e2e::OnPath(GetParam(), {e2e::ConsolePath(), "--no-date", "--ttl", "--bytes", "-c",
                                                std::to_string(kCount), "-W", std::to_string(kTimeoutMs),
                                                net->peerAddr}),
                       Millis(60000));
  peer.Finish(Millis(30000));
  RecordProperty("console_ms", static_cast<int>(r.elapsed.count()));
  std::printf("the run took %lld ms\n", static_cast<long long>(r.elapsed.count()));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  EXPECT_EQ(e2e::MaskTimes(r.out),
            e2e::ExpectedTranscript(net->peerAddr, net->peerAddr, {kRouteFull, kReply72, kReply32}, true, kCount))
      << r.Describe();
  EXPECT_LE(r.elapsed.count(), kCount * kTimeoutMs + 1500) << r.Describe();
  for (unsigned ms : e2e::ReplyTimes(r.out)) EXPECT_LT(ms, static_cast<unsigned>(kTimeoutMs)) << r.out;
}

// A record-route option that the sender left with no address in it (its
// pointer at the start, no room for the receiver to add one): the dump's
// line still ends, and the reply line after it stands on its own.
TEST_P(RecordRouteDump, RecordRouteWithNoAddressLeavesTheLinesWhole) {
  tnet::Process peer(net->peer.Wrap({e2e::PeerPath(), "--script", "reply:rr=4:rrlen=3,reply", "--ttl", "99",
                                     "--route-base", "0.0.0", "--lifetime", "30000"}));
  ASSERT_TRUE(peer.WaitForOutput("ready\n", Millis(10000))) << peer.Finish(Millis(1000)).Describe();
  const tnet::RunResult r = net->client.Exec(
      e2e::OnPath(GetParam(), {e2e::ConsolePath(), "--no-date", "--ttl", "--bytes", "-c", "2", "-W", "1000",
                               net->peerAddr}),
      Millis(60000));
  peer.Finish(Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  EXPECT_EQ(e2e::MaskTimes(r.out),
            e2e::ExpectedTranscript(net->peerAddr, net->peerAddr, {"RR:   \n", kReply72, kReply32}, true, 2))
      << r.Describe();
}

INSTANTIATE_TEST_SUITE_P(, RecordRouteDump, ::testing::Values(e2e::Path::Raw, e2e::Path::PingSocket),
                         [](const auto& tpi) { return e2e::PathName(tpi.param); });

}  // namespace
