// A flood of another program's echo traffic on the loopback address, on
// real sockets under Wine. It fills every raw socket's queue on the host, so
// it runs alone (RUN_SERIAL), in a program of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win32/WinsockPlatform.h"
#include "tests/win32/WinsockFixture.h"

namespace {

using winsock_test::Clock;
using winsock_test::MsSince;
using WinsockPlatform = winsock_test::WinsockPlatform;

TEST_F(WinsockPlatform, AFloodOfOtherDatagramsDoesNotStretchTheWait) {
  // Ours first, so that the socket knows its identifier.
  SetReceiveTimeout(s, 2000);
  ASSERT_EQ(SendToLoopback(s, Request(0x3333, 1)), 44);
  std::vector<char> buf;
  ASSERT_EQ(Receive(s, buf), 64);

  // Another program pings the loopback address as fast as it can for two
  // seconds; its requests and replies all reach this socket and are dropped.
  std::atomic<bool> flooding{true};
  std::atomic<int> nSent{0};
  std::thread flood([&] {
    plat::WinsockPlatform other;
    plat::WSADATA data{};
    if (other.WSAStartup(plat::MAKEWORD(2, 2), &data) != 0) return;
    const plat::SOCKET o = other.WSASocketA(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0,
                                            plat::WSA_FLAG_OVERLAPPED);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = other.inet_addr("127.0.0.1");
    const std::vector<char> request = Request(0x4444, 1);
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (o != plat::INVALID_SOCKET && Clock::now() < end)
      if (other.sendto(o, request.data(), static_cast<int>(request.size()), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0)
        ++nSent;
    flooding = false;
    if (o != plat::INVALID_SOCKET) other.closesocket(o);
    other.WSACleanup();
  });
  // The flood is under way before the wait begins.
  const auto floodDeadline = Clock::now() + std::chrono::seconds(20);
  while (nSent < 100 && flooding && Clock::now() < floodDeadline) std::this_thread::yield();
  if (nSent < 100) {
    flood.join();
    FAIL() << "the flood never got going";
  }
  SetReceiveTimeout(s, 300);
  const auto start = Clock::now();
  const int n = Receive(s, buf);
  const long long ms = MsSince(start);
  const bool stillFlooding = flooding;
  flood.join();
  EXPECT_EQ(n, plat::SOCKET_ERROR);
  EXPECT_EQ(sys.WSAGetLastError(), plat::WSAETIMEDOUT);
  EXPECT_TRUE(stillFlooding) << "the flood ended before the wait did";
  EXPECT_LT(ms, 1500) << "the wait lasted as long as the flood";
}

}  // namespace
