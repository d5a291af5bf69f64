// The console against tessaly-crafted-peer: each case is a script of
// datagrams that the peer sends for each request, and the exact transcript
// that the console must write for it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "tests/e2e/E2eSupport.h"

namespace {

using tnet::Millis;

// The kernel switches receive stamps on for the whole system from a work
// queue, with the first socket that asks for them, and off after the last
// one goes. On a loaded machine that can take longer than the program waits
// for it, and datagrams that came before are ordered as they are read, which
// is the ping socket's known limit. The cases here are about ordering by
// arrival, so the test holds stamps on for the run: a socket of its own asks
// for them, and the run starts once a datagram shows a stamp taken before it
// was read.
class ReceiveStampsHeldOn {
 public:
  ReceiveStampsHeldOn() {
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    m_self.sin_family = AF_INET;
    m_self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof m_self;
    m_bReady = m_fd >= 0 && ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one) == 0 &&
               ::bind(m_fd, reinterpret_cast<const sockaddr*>(&m_self), sizeof m_self) == 0 &&
               ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&m_self), &len) == 0;
  }
  ~ReceiveStampsHeldOn() {
    if (m_fd >= 0) ::close(m_fd);
  }
  ReceiveStampsHeldOn(const ReceiveStampsHeldOn&) = delete;
  ReceiveStampsHeldOn& operator=(const ReceiveStampsHeldOn&) = delete;

  // Whether stamps came on before the limit, which only a hang reaches.
  bool WaitUntilOn(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (m_bReady && std::chrono::steady_clock::now() < until) {
      if (StampedOnArrival()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  bool StampedOnArrival() {
    const char byte = 1;
    if (::sendto(m_fd, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&m_self), sizeof m_self) != 1) return false;
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) != 1) return false;
    timespec before{};
    clock_gettime(CLOCK_REALTIME, &before);
    char data[16];
    alignas(cmsghdr) char control[256];
    iovec io{data, sizeof data};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    if (::recvmsg(m_fd, &m, 0) < 0) return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
      timespec stamp{};
      std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
      const auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
      return ns(stamp) != 0 && ns(stamp) < ns(before);
    }
    return false;
  }

  int m_fd = -1;
  sockaddr_in m_self{};
  bool m_bReady = false;
};

// Times are masked; the peer stamps every datagram with TTL 99.
const std::string kReply32 = "Reply from 10.77.1.2: bytes=32 time=Nms TTL=99\n";
const std::string kReply36 = "Reply from 10.77.1.2: bytes=36 time=Nms TTL=99\n";  // 24-byte header
const std::string kReply72 = "Reply from 10.77.1.2: bytes=72 time=Nms TTL=99\n";  // 60-byte header
const std::string kTimeout = "timeout\n";

// The receiving kernel writes its own address into a record-route option
// that still has room, so the client's address shows up in the dump.
const std::string kRouteOnlyClient = "RR:   (10.77.1.1      ) client.tessaly.test\n";
const std::string kRouteTwoAndClient =
    "RR:   (10.77.9.1      ) hop1.tessaly.test\n"
    "      (10.77.9.2      )\n"
    "      (10.77.1.1      ) client.tessaly.test\n";

// 200 errors for each of 30 requests.
constexpr int kStormRequests = 30;
const std::string kStormScript = [] {
  std::string script;
  for (int i = 0; i < kStormRequests; ++i) script += (i > 0 ? "," : "") + std::string("unreach:repeat=200");
  return script;
}();
const char* const kStorm = kStormScript.c_str();

// Each of n requests answered with `entry`; the lines take turns from `first`.
std::string Repeated(const std::string& entry, int n) {
  std::string script;
  for (int i = 0; i < n; ++i) script += (i > 0 ? "," : "") + entry;
  return script;
}
std::vector<std::string> Alternating(const std::string& first, const std::string& second, int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back(i % 2 == 0 ? first : second);
  return lines;
}

// An error and a reply for every request: each request takes the one that
// came first, wherever the other waits, so the two kinds take turns. Two
// milliseconds apart, with the request after unanswered, the second comes
// while that request waits (a request answered at once would race the
// other against its own answer).
constexpr int kPairRequests = 6;
const std::string kErrorThenReply = Repeated("unreach+reply", kPairRequests);
const std::string kReplyThenError = Repeated("reply+unreach", kPairRequests);
const std::string kErrorThenReplyApart = Repeated("unreach+reply:late=2,none", kPairRequests / 2);
const std::string kReplyThenErrorApart = Repeated("reply+unreach:late=2,none", kPairRequests / 2);

struct CraftedCase {
  const char* name;
  const char* script;  // one entry per request, see tessaly-crafted-peer
  std::vector<std::string> lines;
  int exitCode = 0;
  int timeoutMs = 2000;
  unsigned minReplyMs = 0;  // every accepted reply took at least this long
  bool stats = true;
};

std::ostream& operator<<(std::ostream& os, const CraftedCase& c) { return os << c.name; }

int Requests(const std::string& script) {
  return 1 + static_cast<int>(std::count(script.begin(), script.end(), ','));
}

const CraftedCase kCases[] = {
    {"CorrectReplies", "reply,reply,reply,reply", {kReply32, kReply32, kReply32, kReply32}},
    {"CorrectReplyWithoutStatistics", "reply", {kReply32}, 0, 2000, 0, false},
    // Another program's reply never reaches the engine, so it costs no request.
    {"OtherIdentifier", "reply:otherid+reply,reply", {kReply32, kReply32}},
    // Each error about our request is judged in the turn of the request
    // that is waiting; the reply it preceded is then taken by the next one.
    {"DestinationUnreachable", "unreach+reply,reply", {kTimeout, kReply32}},
    {"TimeExceeded", "timex+reply,reply", {kTimeout, kReply32}},
    {"ErrorThenReplyEachRequest", kErrorThenReply.c_str(), Alternating(kTimeout, kReply32, kPairRequests)},
    {"ReplyThenErrorEachRequest", kReplyThenError.c_str(), Alternating(kReply32, kTimeout, kPairRequests)},
    {"ErrorThenReply2msApart", kErrorThenReplyApart.c_str(), Alternating(kTimeout, kReply32, kPairRequests)},
    {"ReplyThenError2msApart", kReplyThenErrorApart.c_str(), Alternating(kReply32, kTimeout, kPairRequests)},
    {"ErrorsOnly", "unreach,timex", {kTimeout, kTimeout}, 1},
    {"NopOptionWord", "reply:nop,reply:nop", {kReply36, kReply36}},
    {"RecordRoutePointer4", "reply:rr=4,reply", {kRouteOnlyClient, kReply72, kReply32}},
    {"RecordRoutePointer12", "reply:rr=12,reply", {kRouteTwoAndClient, kReply72, kReply32}},
    {"RecordRoutePointer40", "reply:rr=40,reply", {e2e::kRouteFull, kReply72, kReply32}},
    {"RecordRoutePointer44StopsAtNine", "reply:rr=44,reply", {e2e::kRouteFull, kReply72, kReply32}},
    {"RecordRouteDumpedOnlyBeforeTheFirstReply", "reply:rr=40,reply:rr=40", {e2e::kRouteFull, kReply72, kReply72}},
    {"RecordRouteDumpedForAnErrorReportToo", "unreach:rr=4+reply:rr=4,reply",
     {kRouteOnlyClient, kTimeout, kRouteOnlyClient, kReply72}},
    {"OtherIdentifierWithRecordRouteIsNeverSeen", "reply:rr=4:otherid+reply:rr=4,reply",
     {kRouteOnlyClient, kReply72, kReply32}},
    // A pointer of 40 in an option 40 bytes long claims room it has not got:
    // the receiving kernel drops the datagram, so no dump and no line.
    {"RecordRouteOverlongOptionIsDroppedByTheKernel", "reply:rr=40:rrlen=40+reply,reply",
     {kReply32, kReply32}},
    // The socket's ICMP filter needs a whole 8-byte ICMP header to read
    // the type; anything shorter never reaches the program.
    {"ShorterThanAnIcmpHeaderNeverArrives", "reply:icmp=4+reply,reply", {kReply32, kReply32}},
    {"IcmpHeaderWithoutStamp", "reply:icmp=8+reply,reply", {kTimeout, kReply32}},
    {"StampCutShort", "reply:icmp=11+reply,reply", {kTimeout, kReply32}},
    {"LongerThanTheReceiveBuffer", "reply:size=1100+reply,reply", {kTimeout, kReply32}},
    // The second copy is taken, and accepted, in the next request's turn.
    {"DuplicateReply", "reply+reply,reply,reply", {kReply32, kReply32, kReply32}},
    {"ReplyAfterItsTimeout", "reply:late=1500,none", {kTimeout, kReply32}, 0, 1000, 1000},
    {"StampZero", "reply:stamp0+reply,reply", {kTimeout, kReply32}},
    {"StampFromTheFuture", "reply:future+reply,reply", {kTimeout, kReply32}},
    {"NoAnswer", "none,none", {kTimeout, kTimeout}, 1, 300},
    // A redirect says the request went on by another way, not that it
    // failed: it costs no request.
    {"RedirectIsNoFailure", "redirect+reply,reply", {kReply32, kReply32}},
    // An error must quote the request's whole 8-byte ICMP header to be
    // known as one about it.
    {"ErrorQuotingSixBytesIsNobodys", "unreach:quote=6+reply,reply", {kReply32, kReply32}},
    {"ErrorQuotingTheWholeIcmpHeader", "unreach:quote=8+reply,reply", {kTimeout, kReply32}},
    // However many errors come, none fails a send: every request gets its
    // turn, and each takes one error.
    {"StormOfErrors", kStorm, std::vector<std::string>(kStormRequests, kTimeout), 1},
};

class CraftedPeer : public ::testing::TestWithParam<std::tuple<e2e::Path, CraftedCase>> {
 protected:
  void SetUp() override {
    E2E_SKIP_UNLESS_ROOT();
    net = e2e::SilentPeerPair(std::get<0>(GetParam()));
    e2e::NameTheRouteFromTheHostsFile(net->client);
  }

  std::unique_ptr<tnet::NamespacePair> net;
};

TEST_P(CraftedPeer, TranscriptAndCounts) {
  const auto& [path, c] = GetParam();
  const int count = Requests(c.script);

  ReceiveStampsHeldOn stamps;
  ASSERT_TRUE(stamps.WaitUntilOn(std::chrono::seconds(30))) << "receive stamps did not come on";
  const std::unique_ptr<tnet::Process> peer = e2e::StartCraftedPeer(net->peer, c.script);
  ASSERT_TRUE(peer);

  std::vector<std::string> argv{e2e::ConsolePath(), "--no-date", "--ttl", "--bytes",
                                "-c", std::to_string(count), "-W", std::to_string(c.timeoutMs)};
  if (!c.stats) argv.push_back("--no-stats");
  argv.push_back(net->peerAddr);
  const tnet::RunResult r = net->client.Exec(e2e::OnPath(path, argv), Millis(60000));
  const tnet::RunResult p = peer->Finish(Millis(30000));
  RecordProperty("console_ms", static_cast<int>(r.elapsed.count()));

  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.Describe();
  EXPECT_EQ(e2e::MaskTimes(r.out), e2e::ExpectedTranscript(net->peerAddr, net->peerAddr, c.lines, c.stats, count))
      << r.Describe() << "--- peer ---\n" << p.Describe();
  EXPECT_EQ(r.err, "");

  if (c.stats) {
    const e2e::Counts n = e2e::ParseCounts(r.out);
    ASSERT_TRUE(n.found) << r.out;
    EXPECT_EQ(n.sent, count);
    EXPECT_EQ(n.sent, n.received + n.lost);
    EXPECT_EQ(n.received, e2e::CountOccurrences(r.out, "Reply from "));
  }
  for (unsigned ms : e2e::ReplyTimes(r.out)) EXPECT_GE(ms, c.minReplyMs) << r.out;

  // The peer saw every request, each a plain 44-byte message with a 20-byte
  // header and a checksum that verifies, and finished its script by itself.
  EXPECT_TRUE(p.Exited() && p.exitCode == 0) << p.Describe();
  EXPECT_EQ(e2e::CountOccurrences(p.out, " header=20 icmp=44 checksum=ok\n"), count) << p.out;
  EXPECT_EQ(p.out.find("send-failed"), std::string::npos) << p.out;
  EXPECT_EQ(p.out.find("lifetime over"), std::string::npos) << p.out;
}

// The same table on the three paths: what reaches the raw socket past its
// filter, what the probe hands over and what the kernel lets through to a
// ping socket are the same datagrams, so the transcripts are the same.
INSTANTIATE_TEST_SUITE_P(, CraftedPeer,
                         ::testing::Combine(::testing::Values(e2e::Path::Raw, e2e::Path::PingSocket,
                                                              e2e::Path::Probe),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto& tpi) {
                           return e2e::PathName(std::get<0>(tpi.param)) + "_" +
                                  std::get<1>(tpi.param).name;
                         });

}  // namespace
