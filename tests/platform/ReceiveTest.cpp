// Receive time-outs, oversized datagrams and start-ups of the POSIX platform,
// on both kinds of echo socket.
#include <chrono>

#include "tests/platform/PlatformFixture.h"

namespace ptest {
namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

TEST(Startup, StartupsAndCleanupsBalance) {
  plat::PosixPlatform p;
  plat::WSADATA data;
  EXPECT_EQ(p.WSASocketA(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, 0), plat::INVALID_SOCKET);
  EXPECT_EQ(p.WSAGetLastError(), plat::WSANOTINITIALISED);
  EXPECT_EQ(p.WSAStartup(plat::MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(p.WSAStartup(plat::MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(p.StartupCount(), 2);
  EXPECT_EQ(p.WSACleanup(), 0);
  EXPECT_EQ(p.StartupCount(), 1);
  EXPECT_EQ(p.WSACleanup(), 0);
  EXPECT_EQ(p.StartupCount(), 0);
  EXPECT_EQ(p.WSACleanup(), plat::SOCKET_ERROR);
  EXPECT_EQ(p.WSAGetLastError(), plat::WSANOTINITIALISED);
  EXPECT_EQ(p.StartupCount(), 0);
  EXPECT_EQ(p.WSAStartup(plat::MAKEWORD(3, 0), &data), plat::WSAVERNOTSUPPORTED);
  EXPECT_EQ(p.StartupCount(), 0);
}

class PlatformReceive : public EchoSocketTest {};

TEST_P(PlatformReceive, TimeOutGivesWsaetimedoutCloseToItsDeadline) {
  constexpr int kTimeoutMs = 200;
  ASSERT_EQ(SetTimeout(kTimeoutMs), 0);
  Bytes got;
  const auto t0 = Clock::now();
  EXPECT_EQ(Receive(got), plat::SOCKET_ERROR);
  const long long elapsed = MsSince(t0);
  EXPECT_EQ(platform.WSAGetLastError(), plat::WSAETIMEDOUT);
  EXPECT_GE(elapsed, kTimeoutMs);
  // It ends with its own deadline, not after a second wait (a wait begun
  // again in full). How late it ends, a few ms on a quiet machine with 100
  // ms as the target, is bench/run.sh's to measure: a busy machine makes
  // any such figure.
  EXPECT_LT(elapsed, 2 * kTimeoutMs);
  RecordProperty("late_ms", static_cast<int>(elapsed - kTimeoutMs));
}

TEST_P(PlatformReceive, ZeroTimeOutWaitsForNothing) {
  ASSERT_EQ(SetTimeout(0), 0);
  Bytes got;
  const auto t0 = Clock::now();
  EXPECT_EQ(Receive(got), plat::SOCKET_ERROR);
  EXPECT_EQ(platform.WSAGetLastError(), plat::WSAETIMEDOUT);
  // Read as "no limit" (Winsock's own meaning) it would wait for good, and
  // read as the default it would wait a second; the 50 ms target is
  // bench/run.sh's.
  EXPECT_LT(MsSince(t0), 1000);
}

TEST_P(PlatformReceive, ReplyFromLoopbackIsAWholeDatagram) {
  ASSERT_EQ(SetTimeout(2000), 0);
  const Bytes request = EchoRequest(id0, id1, 1);
  ASSERT_EQ(SendTo(request), 44);
  Bytes got;
  sockaddr_in from{};
  ASSERT_EQ(Receive(got, &from), 64) << platform.WSAGetLastError();
  EXPECT_EQ(got[0], 0x45);
  EXPECT_EQ(got[2] * 256 + got[3], 64);
  EXPECT_EQ(got[8], 64);  // the namespace's default TTL
  EXPECT_EQ(got[9], IPPROTO_ICMP);
  EXPECT_EQ(got[20], 0);
  EXPECT_EQ(got[24], id0);
  EXPECT_EQ(got[25], id1);
  EXPECT_TRUE(std::equal(request.begin() + 6, request.end(), got.begin() + 26));
  EXPECT_EQ(from.sin_addr.s_addr, Address("127.0.0.1").sin_addr.s_addr);
}

TEST_P(PlatformReceive, OversizedDatagramGivesWsaemsgsizeAndTheSocketGoesOn) {
  ASSERT_EQ(SetTimeout(2000), 0);
  ASSERT_EQ(SendTo(EchoRequest(id0, id1, 1, 1100)), 1100);
  Bytes got;
  EXPECT_EQ(Receive(got), plat::SOCKET_ERROR);
  EXPECT_EQ(platform.WSAGetLastError(), plat::WSAEMSGSIZE);
  ASSERT_EQ(SendTo(EchoRequest(id0, id1, 2)), 44);
  EXPECT_EQ(Receive(got), 64) << platform.WSAGetLastError();
}

INSTANTIATE_TEST_SUITE_P(, PlatformReceive, ::testing::Values(Path::Ping, Path::Raw),
                         [](const auto& tpi) { return PathName(tpi.param); });

}  // namespace
}  // namespace ptest
