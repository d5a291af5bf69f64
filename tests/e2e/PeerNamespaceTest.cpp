// The console in a client namespace against a peer namespace whose own
// kernel answers, stays silent or rejects the requests.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/E2eSupport.h"
#include "tests/support/transcript/ExpectedTranscript.h"

namespace {

using tnet::Millis;

// Each test runs on the raw socket as root and on a ping socket as an
// ordinary user without any capability.
class PeerNamespaceBase {
 protected:
  void Start(e2e::Path p) {
    path = p;
    net = std::make_unique<tnet::NamespacePair>();
    e2e::UsePath(net->client, path);
  }

  tnet::RunResult Ping(const std::vector<std::string>& options, Millis limit = Millis(30000)) {
    std::vector<std::string> argv{e2e::ConsolePath(), "--no-date"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(net->peerAddr);
    return net->client.Exec(e2e::OnPath(path, argv), limit);
  }

  e2e::Path path = e2e::Path::Raw;
  std::unique_ptr<tnet::NamespacePair> net;
};

class PeerNamespace : public PeerNamespaceBase, public ::testing::TestWithParam<e2e::Path> {
 protected:
  void SetUp() override {
    E2E_SKIP_UNLESS_ROOT();
    Start(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(, PeerNamespace, ::testing::Values(e2e::Path::Raw, e2e::Path::PingSocket),
                         [](const auto& tpi) { return e2e::PathName(tpi.param); });

TEST_P(PeerNamespace, AnsweringPeerShowsItsTimeToLiveAndTheByteCount) {
  // An unusual default TTL proves that the value shown is the peer's.
  net->peer.Sysctl("net.ipv4.ip_default_ttl", "77");
  const tnet::RunResult r = Ping({"-c", "3", "--ttl", "--bytes"});
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  const std::string reply = "Reply from " + net->peerAddr + ": bytes=32 time=Nms TTL=77\n";
  EXPECT_EQ(e2e::MaskTimes(r.out),
            e2e::ExpectedTranscript(net->peerAddr, net->peerAddr, {reply, reply, reply}, true, 3));
}

TEST_P(PeerNamespace, SilentPeerGivesTimeoutsAfterAboutCountTimesTheTimeout) {
  net->peer.Sysctl("net.ipv4.icmp_echo_ignore_all", "1");
  constexpr int kCount = 3;
  constexpr int kTimeoutMs = 500;
  const tnet::RunResult r = Ping({"-c", std::to_string(kCount), "-W", std::to_string(kTimeoutMs)});
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 1) << r.Describe();
  EXPECT_EQ(e2e::MaskTimes(r.out),
            e2e::ExpectedTranscript(net->peerAddr, net->peerAddr,
                                    {"timeout\n", "timeout\n", "timeout\n"}, true, kCount));
  EXPECT_NE(r.out.find("Lost = 3 (100% loss)"), std::string::npos);
  EXPECT_NE(r.out.find("Minimum = 0ms, Maximum = 0ms, Average = 0ms"), std::string::npos);
  // Loose on purpose: it waited for each reply, and not for much longer.
  const auto expected = kCount * kTimeoutMs;
  EXPECT_GE(r.elapsed.count(), expected * 8 / 10) << r.Describe();
  EXPECT_LE(r.elapsed.count(), expected * 5) << r.Describe();
}

TEST_P(PeerNamespace, ZeroTimeoutAgainstASilentPeerNeverWaits) {
  net->peer.Sysctl("net.ipv4.icmp_echo_ignore_all", "1");
  const tnet::RunResult r = Ping({"-c", "5", "-W", "0", "--no-stats"}, Millis(20000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 1) << r.Describe();
  EXPECT_EQ(r.out, e2e::ExpectedTranscript(net->peerAddr, net->peerAddr,
                                           std::vector<std::string>(5, "timeout\n"), false, 5));
}

struct RejectCase {
  const char* name;
  const char* rejectWith;
};

class RejectingPeer : public PeerNamespaceBase,
                      public ::testing::TestWithParam<std::tuple<e2e::Path, RejectCase>> {
 protected:
  void SetUp() override {
    E2E_SKIP_UNLESS_ROOT();
    Start(std::get<0>(GetParam()));
  }
};

TEST_P(RejectingPeer, ErrorReportsCountLostAndGiveNoReplyLine) {
  net->peer.Nft(std::string("table inet tessaly_reject {\n"
                            "  chain input {\n"
                            "    type filter hook input priority 0; policy accept;\n"
                            "    icmp type echo-request reject with icmp type ") +
                std::get<1>(GetParam()).rejectWith + "\n  }\n}\n");
  const std::int64_t before = net->client.Snmp("Icmp", "InDestUnreachs");
  const tnet::RunResult r = Ping({"-c", "3", "-W", "2000"});
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 1) << r.Describe();
  EXPECT_EQ(e2e::MaskTimes(r.out),
            e2e::ExpectedTranscript(net->peerAddr, net->peerAddr,
                                    {"timeout\n", "timeout\n", "timeout\n"}, true, 3));
  EXPECT_EQ(r.out.find("Reply from"), std::string::npos);
  // The reports did arrive: these are judged datagrams, not receive time-outs.
  EXPECT_GE(net->client.Snmp("Icmp", "InDestUnreachs") - before, 3);
}

// On the ping socket the reports come from the error queue and are judged
// exactly as the raw socket's.
INSTANTIATE_TEST_SUITE_P(, RejectingPeer,
                         ::testing::Combine(::testing::Values(e2e::Path::Raw, e2e::Path::PingSocket),
                                            ::testing::Values(RejectCase{"AdminProhibited", "admin-prohibited"},
                                                              RejectCase{"HostUnreachable", "host-unreachable"})),
                         [](const auto& tpi) {
                           return e2e::PathName(std::get<0>(tpi.param)) + "_" + std::get<1>(tpi.param).name;
                         });

// A copy of the console carries no file capabilities; as user nobody, in a
// namespace whose ping sockets are closed, it may open neither socket.
class WithoutRawSocketRight : public ::testing::Test {
 protected:
  void SetUp() override {
    E2E_SKIP_UNLESS_ROOT();
    char tmpl[] = "/tmp/tessaly-e2e-copy-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // Installed as in a tree of its own that has no probe in lib/tessaly/.
    std::filesystem::create_directory(dir + "/bin");
    copy = dir + "/bin/tessaly-console";
    std::filesystem::copy_file(e2e::ConsolePath(), copy);
    ::chmod(dir.c_str(), 0755);
    ::chmod((dir + "/bin").c_str(), 0755);
    ::chmod(copy.c_str(), 0755);
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  std::string dir;
  std::string copy;
};

TEST_F(WithoutRawSocketRight, BothAlertsTheConsolesAdviceAndNothingSent) {
  tnet::Namespace ns;
  const std::int64_t before = ns.LinkStat("lo", "tx_packets");
  const tnet::RunResult r =
      ns.Exec({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all",
               copy, "-c", "2", "-W", "100", "--no-date", "127.0.0.1"},
              Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 2) << r.Describe();
  EXPECT_EQ(r.err, "tessaly-console: WSASocket() failed!\ntessaly-console: sendto() failed!\n" +
                       e2e::NoSocketLine(dir + "/lib/tessaly/tessaly-probe"));
  EXPECT_EQ(r.out, expected::Header("127.0.0.1", "127.0.0.1") + expected::Separator());
  EXPECT_EQ(ns.LinkStat("lo", "tx_packets"), before) << "a request went out";
}

}  // namespace
