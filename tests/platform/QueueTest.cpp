// Each run's socket starts empty: nothing that arrived before it was opened,
// or before its first request, reaches the engine.
#include <poll.h>
#include <sys/socket.h>

#include "tests/platform/PlatformFixture.h"

namespace ptest {
namespace {

// The check for a private network comes before the base class's set-up: GTEST_SKIP returns from
// SetUp, so outside one the base set-up is not run at all.
class Queue : public EchoSocketTest {
 protected:
  void SetUp() override {
    if (!InPrivateNetwork()) GTEST_SKIP() << WhyNotPrivate();
    EchoSocketTest::SetUp();
  }
  // Waits until something is queued on s.
  static bool Queued(plat::SOCKET s) {
    // The poll reads nothing, so the datagram it finds is still queued for the test; after 2 s
    // without one the answer is false.
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, 2000) == 1;
  }
};

TEST_P(Queue, ARunSeesNothingOfTheRunBefore) {
  ASSERT_EQ(SendTo(EchoRequest(id0, id1, 1)), 44);
  // The reply to request 1 is left unread, so the close below happens with a datagram pending.
  ASSERT_TRUE(Queued(sock));
  CraftedSender sender;
  sender.Send(Ipv4("127.0.0.5", "127.0.0.1", 99, IPPROTO_ICMP, EchoReply(id0, id1, 2)));
  ASSERT_EQ(platform.closesocket(sock), 0);
  sock = Open(platform);
  ASSERT_NE(sock, plat::INVALID_SOCKET);
  ASSERT_EQ(SetTimeout(200), 0);
  Bytes got;
  EXPECT_EQ(Receive(got), plat::SOCKET_ERROR) << "an earlier run's datagram arrived";
  EXPECT_EQ(platform.WSAGetLastError(), plat::WSAETIMEDOUT);

  ASSERT_EQ(SendTo(EchoRequest(id0, id1, 3)), 44);
  ASSERT_EQ(SetTimeout(2000), 0);
  // 64 bytes are a 20-byte IPv4 header and the 44 bytes sent. Byte 26 is thus byte 6 of the ICMP
  // message, the first of its sequence number, which tells request 3's reply from the earlier
  // ones.
  ASSERT_EQ(Receive(got), 64);
  EXPECT_EQ(got[26], 3);
}

TEST_P(Queue, NothingFromBeforeTheFirstRequest) {
  CraftedSender sender;
  sender.Send(Ipv4("127.0.0.5", "127.0.0.1", 99, IPPROTO_ICMP, EchoReply(id0, id1, 9)));
  sender.Send(Ipv4("127.0.0.5", "127.0.0.1", 99, IPPROTO_ICMP, EchoReply(0x01, 0x02, 9)));
  if (GetParam() == Path::Raw) {
    ASSERT_TRUE(Queued(sock));
  }
  ASSERT_EQ(SendTo(EchoRequest(id0, id1, 4)), 44);
  ASSERT_EQ(SetTimeout(2000), 0);
  Bytes got;
  ASSERT_EQ(Receive(got), 64);
  EXPECT_EQ(got[26], 4) << "a datagram from before the first request arrived";
}

INSTANTIATE_TEST_SUITE_P(, Queue, ::testing::Values(Path::Ping, Path::Raw),
                         [](const auto& tpi) { return PathName(tpi.param); });

}  // namespace
}  // namespace ptest
