// Which datagrams reach the engine: our echo replies and ICMP errors that
// quote one of our requests, and nothing else, on either socket.
#include <cstring>
#include <functional>

#include "platform/IcmpDatagram.h"
#include "tests/platform/PlatformFixture.h"

namespace ptest {
namespace {

constexpr std::uint8_t kId0 = 0x5A, kId1 = 0xC3;  // EchoSocketTest's identifier
constexpr std::uint16_t kMarkerSeq = 0xBEEF;

Bytes FromPeer(const Bytes& icmp, const Bytes& options = {}) {
  return Ipv4("127.0.0.5", "127.0.0.1", 99, IPPROTO_ICMP, icmp, options);
}

// What our request looked like on its way out, as a router quotes it.
Bytes OurRequest(std::uint8_t id0 = kId0, std::uint8_t id1 = kId1, const Bytes& options = {}) {
  return Ipv4("127.0.0.1", "127.0.0.9", 64, IPPROTO_ICMP, EchoRequest(id0, id1, 0), options);
}

struct FilterCase {
  const char* name;
  std::function<Bytes()> datagram;
  std::uint8_t type;  // its ICMP type
  bool passes;
};


const FilterCase kCases[] = {
    {"OurReply", [] { return FromPeer(EchoReply(kId0, kId1, 1)); }, 0, true},
    {"OurReplyWithOptions", [] { return FromPeer(EchoReply(kId0, kId1, 1), {1, 1, 1, 1}); }, 0, true},
    {"AnotherIdentifiersReply", [] { return FromPeer(EchoReply(kId0, 0x00, 1)); }, 0, false},
    {"IdentifierBytesSwapped", [] { return FromPeer(EchoReply(kId1, kId0, 1)); }, 0, false},
    {"UnreachableQuotingOurRequest", [] { return FromPeer(IcmpError(3, 1, OurRequest())); }, 3, true},
    {"TimeExceededQuotingOurRequest", [] { return FromPeer(IcmpError(11, 0, OurRequest())); }, 11, true},
    {"ParameterProblemQuotingOurRequest", [] { return FromPeer(IcmpError(12, 0, OurRequest())); }, 12, true},
    {"UnreachableQuotingOurRequestWithOptions",
     [] { return FromPeer(IcmpError(3, 1, OurRequest(kId0, kId1, {1, 1, 1, 1}))); }, 3, true},
    {"UnreachableQuotingAnotherIdentifier",
     [] { return FromPeer(IcmpError(3, 1, OurRequest(0x01, 0x02))); }, 3, false},
    {"UnreachableQuotingAUdpDatagram",
     [] {
       Bytes udp = Ipv4("127.0.0.1", "127.0.0.9", 64, IPPROTO_UDP, EchoRequest(kId0, kId1, 0));
       return FromPeer(IcmpError(3, 3, udp));
     },
     3, false},
    {"UnreachableQuotingAReply", [] {
       Bytes reply = Ipv4("127.0.0.1", "127.0.0.9", 64, IPPROTO_ICMP, EchoReply(kId0, kId1, 0));
       return FromPeer(IcmpError(3, 1, reply));
     },
     3, false},
    {"UnreachableQuotingTooLittle",
     [] {
       Bytes cut = OurRequest();
       cut.resize(20 + 4);
       return FromPeer(IcmpError(3, 1, cut));
     },
     3, false},
    {"EchoRequestWithOurIdentifier", [] { return FromPeer(EchoRequest(kId0, kId1, 1)); }, 8, false},
    {"TimestampReplyWithOurIdentifier",
     [] {
       Bytes ts = EchoReply(kId0, kId1, 1, 20);
       ts[0] = 14;
       ts[2] = ts[3] = 0;
       return FromPeer(ts);
     },
     14, false},
};

// The same table against the one rule the probe and Windows apply
// themselves, so that the kernel filter and it judge alike.
TEST(FilterRule, IsTheRuleOfWhoseDatagrams) {
  const std::uint8_t id[2] = {kId0, kId1};
  for (const FilterCase& c : kCases) {
    const Bytes d = c.datagram();
    EXPECT_EQ(plat::IsAboutOurRequests(d.data(), d.size(), id), c.passes) << c.name;
  }
}

// Both sockets; the kernel answers no echo request here, so only what the
// test sends arrives.
class FilterFixture : public EchoSocketTest {};

bool IsMarker(const Bytes& d) {
  const std::size_t h = (d[0] & 0x0F) * 4u;
  std::uint16_t seq = 0;
  if (d.size() < h + 8 || d[h] != 0) return false;
  std::memcpy(&seq, &d[h + 6], 2);
  return seq == kMarkerSeq;
}

TEST_P(FilterFixture, PassesOnlyOurRepliesAndErrorsAboutOurRequests) {
  Sysctl("net/ipv4/icmp_echo_ignore_all", "1");
  ASSERT_EQ(SetTimeout(2000), 0);
  // The first request makes the identifier known.
  ASSERT_EQ(SendTo(EchoRequest(kId0, kId1, 0)), 44);
  CraftedSender sender;
  for (const FilterCase& c : kCases) {
    SCOPED_TRACE(c.name);
    sender.Send(c.datagram());
    // A reply of ours after it, to tell "dropped" from "late".
    sender.Send(FromPeer(EchoReply(kId0, kId1, kMarkerSeq)));
    Bytes got;
    ASSERT_GT(Receive(got), 28) << platform.WSAGetLastError();
    const std::size_t h = (got[0] & 0x0F) * 4u;
    if (c.passes) {
      EXPECT_FALSE(IsMarker(got)) << "dropped";
      EXPECT_EQ(got[h], c.type);
      ASSERT_GT(Receive(got), 28) << platform.WSAGetLastError();
    }
    EXPECT_TRUE(IsMarker(got)) << "let through";
  }
}

INSTANTIATE_TEST_SUITE_P(, FilterFixture, ::testing::Values(Path::Ping, Path::Raw),
                         [](const auto& tpi) { return PathName(tpi.param); });

}  // namespace
}  // namespace ptest
