// The IPv4 header that the platform puts in front of what a ping socket
// receives, byte for byte against what a raw socket sees of the same
// datagram; and the identifier kept on the wire.
#include <arpa/inet.h>

#include <cstring>

#include "platform/posix/PingSocket.h"
#include "tests/platform/PlatformFixture.h"

namespace ptest {
namespace {

bool IsCraftedReply(const Bytes& d) {
  const std::size_t h = (d[0] & 0x0F) * 4u;
  return d.size() >= h + 8 && d[h] == 0 && d[h + 6] == 7 && d[12] == 127 && d[15] == 5;
}

bool IsCraftedError(const Bytes& d) {
  const std::size_t h = (d[0] & 0x0F) * 4u;
  return d.size() >= h + 8 && d[h] == 3 && d[12] == 127 && d[15] == 5;
}

struct HeaderCase {
  const char* name;
  Bytes options;
  std::uint8_t ttl;
};

const HeaderCase kHeaders[] = {
    {"NoOptions", {}, 99},
    {"OneNopWord", {1, 1, 1, 1}, 1},
    // The receiving kernel writes its own address into the free slot.
    {"RecordRouteWithRoom", {7, 11, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 255},
    {"TimestampOption", {68, 12, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 200},
};

// A fixture of its own: one ping socket whose identifier is bound by a
// first request.
std::ostream& operator<<(std::ostream& os, const HeaderCase& c) { return os << c.name; }

class PingSocketHeader : public ::testing::TestWithParam<HeaderCase> {
 protected:
  void SetUp() override {
    if (!InPrivateNetwork()) GTEST_SKIP() << WhyNotPrivate();
    Sysctl("net/ipv4/ping_group_range", "0 2147483647");
    plat::WSADATA data;
    ASSERT_EQ(platform.WSAStartup(plat::MAKEWORD(2, 2), &data), 0);
    sock = platform.WSASocketA(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, 0);
    ASSERT_NE(sock, plat::INVALID_SOCKET);
    const std::int32_t ms = 2000;
    ASSERT_EQ(platform.setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &ms, sizeof ms), 0);
    const Bytes request = EchoRequest(0x5A, 0xC3, 1);
    const sockaddr_in to = Address("127.0.0.1");
    ASSERT_EQ(platform.sendto(sock, request.data(), 44, 0, reinterpret_cast<const sockaddr*>(&to),
                              sizeof to),
              44);
    Bytes reply;
    ASSERT_EQ(ReceiveOn(platform, sock, reply), 64);
  }
  void TearDown() override {
    if (sock != plat::INVALID_SOCKET) platform.closesocket(sock);
    while (platform.StartupCount() > 0) platform.WSACleanup();
    if (InPrivateNetwork()) Sysctl("net/ipv4/ping_group_range", "1 0");
  }
  // Sends the crafted datagram; raw is what a plain raw socket saw of it,
  // got what our socket gave, which must be as long and from its sender.
  void SendAndCatch(const Bytes& datagram, bool (*match)(const Bytes&), Bytes& raw, Bytes& got) {
    RawWitness witness;
    CraftedSender sender;
    sender.Send(datagram);
    ASSERT_TRUE(witness.Next(raw, 2000, match));
    sockaddr_in from{};
    ASSERT_EQ(ReceiveOn(platform, sock, got, &from), static_cast<int>(raw.size())) << platform.WSAGetLastError();
    EXPECT_EQ(from.sin_addr.s_addr, Address("127.0.0.5").sin_addr.s_addr);
  }
  // Bytes [0, end) as the raw socket has them, all but the IP
  // identification and checksum, which the kernel does not report.
  static void ExpectAsTheRawSocketHasIt(const Bytes& got, const Bytes& raw, std::size_t end) {
    for (std::size_t i = 0; i < end; ++i) {
      if (i == 4 || i == 5 || i == 10 || i == 11) continue;
      EXPECT_EQ(got[i], raw[i]) << "byte " << i;
    }
  }

  plat::PosixPlatform platform;
  plat::SOCKET sock = plat::INVALID_SOCKET;
};

TEST_P(PingSocketHeader, IsTheHeaderARawSocketSees) {
  const HeaderCase& c = GetParam();
  const Bytes sent = Ipv4("127.0.0.5", "127.0.0.1", c.ttl, IPPROTO_ICMP, EchoReply(0x5A, 0xC3, 7, 60),
                          c.options);
  Bytes raw, got;
  ASSERT_NO_FATAL_FAILURE(SendAndCatch(sent, IsCraftedReply, raw, got));
  const std::size_t h = 20 + c.options.size();
  EXPECT_EQ(got[0], 0x40 | h / 4);
  EXPECT_EQ(got[2] * 256u + got[3], h + 60);
  EXPECT_EQ(got[8], c.ttl);
  EXPECT_EQ(got[9], IPPROTO_ICMP);
  EXPECT_EQ(0, std::memcmp(&got[12], &sent[12], 8)) << "addresses";
  EXPECT_EQ(plat::InternetChecksum(got.data(), h), 0) << "header checksum";
  // The whole datagram, options as the kernel left them.
  ExpectAsTheRawSocketHasIt(got, raw, raw.size());
}

INSTANTIATE_TEST_SUITE_P(, PingSocketHeader, ::testing::ValuesIn(kHeaders),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

using PingSocketError = PingSocketHeader;

TEST_P(PingSocketError, IsDeliveredAsTheRouterSentIt) {
  const HeaderCase& c = GetParam();
  const Bytes request = EchoRequest(0x5A, 0xC3, 3);
  const Bytes quoted = Ipv4("127.0.0.1", "127.0.0.9", 64, IPPROTO_ICMP, request);
  const Bytes sent = Ipv4("127.0.0.5", "127.0.0.1", c.ttl, IPPROTO_ICMP, IcmpError(3, 1, quoted), c.options);
  Bytes raw, got;
  ASSERT_NO_FATAL_FAILURE(SendAndCatch(sent, IsCraftedError, raw, got));
  const std::size_t h = 20 + c.options.size();
  EXPECT_EQ(plat::InternetChecksum(got.data(), h), 0) << "header checksum";
  EXPECT_EQ(plat::InternetChecksum(&got[h], got.size() - h), 0) << "ICMP checksum";
  // The reporter's header, the error's type and code, the quoted header's
  // protocol and addresses, and the quoted request, as the raw socket has them.
  ExpectAsTheRawSocketHasIt(got, raw, h);
  EXPECT_EQ(got[h], 3);
  EXPECT_EQ(got[h + 1], 1);
  const std::size_t q = h + 8;
  EXPECT_EQ(got[q], 0x45);
  EXPECT_EQ(got[q + 2] * 256u + got[q + 3], 64u);
  EXPECT_EQ(got[q + 9], IPPROTO_ICMP);
  EXPECT_EQ(0, std::memcmp(&got[q + 12], &raw[q + 12], 8)) << "quoted addresses";
  EXPECT_TRUE(std::equal(request.begin(), request.end(), got.begin() + q + 20));
}

INSTANTIATE_TEST_SUITE_P(, PingSocketError, ::testing::ValuesIn(kHeaders),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

// Two processes with one identifier: each socket sees only its own replies,
// and both with the identifier they sent.
TEST(PingSocketIdentifier, TakenIdentifierStillComesBackAsSent) {
  if (!InPrivateNetwork()) GTEST_SKIP() << WhyNotPrivate();
  Sysctl("net/ipv4/ping_group_range", "0 2147483647");
  plat::PosixPlatform a, b;
  plat::WSADATA data;
  a.WSAStartup(plat::MAKEWORD(2, 2), &data);
  b.WSAStartup(plat::MAKEWORD(2, 2), &data);
  const plat::SOCKET sa = a.WSASocketA(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, 0);
  const plat::SOCKET sb = b.WSASocketA(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, 0);
  ASSERT_NE(sa, plat::INVALID_SOCKET);
  ASSERT_NE(sb, plat::INVALID_SOCKET);
  const std::int32_t ms = 300;
  a.setsockopt(sa, SOL_SOCKET, SO_RCVTIMEO, &ms, sizeof ms);
  b.setsockopt(sb, SOL_SOCKET, SO_RCVTIMEO, &ms, sizeof ms);
  const sockaddr_in to = Address("127.0.0.1");
  const auto* dest = reinterpret_cast<const sockaddr*>(&to);
  // Each binds with its first request; the second pair goes out when both
  // hold the identifier.
  for (int seq : {1, 2, 3, 4}) {
    const Bytes r = EchoRequest(0x11, 0x22, static_cast<std::uint16_t>(seq));
    plat::PosixPlatform& p = seq % 2 == 1 ? a : b;
    ASSERT_EQ(p.sendto(seq % 2 == 1 ? sa : sb, r.data(), 44, 0, dest, sizeof to), 44);
  }

  for (auto [p, s, first] : {std::tuple{&a, sa, 1}, std::tuple{&b, sb, 2}}) {
    for (int seq : {first, first + 2}) {
      Bytes got(1024);
      ASSERT_EQ(p->recvfrom(s, got.data(), 1024, 0, nullptr, nullptr), 64) << "request " << seq;
      EXPECT_EQ(got[24], 0x11) << "request " << seq;
      EXPECT_EQ(got[25], 0x22) << "request " << seq;
      EXPECT_EQ(got[26], seq) << "another socket's reply";
    }
    Bytes got(1024);
    EXPECT_EQ(p->recvfrom(s, got.data(), 1024, 0, nullptr, nullptr), plat::SOCKET_ERROR)
        << "the socket of request " << first << " saw a third reply";
  }
  a.closesocket(sa);
  b.closesocket(sb);
  a.WSACleanup();
  b.WSACleanup();
  Sysctl("net/ipv4/ping_group_range", "1 0");
}

}  // namespace
}  // namespace ptest
