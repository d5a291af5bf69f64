// The Windows Sockets platform's own guarantees, on real sockets under
// Wine: time-outs, oversized datagrams, and only our own datagrams handed
// over. Each test talks to the loopback address only, and needs the right
// to a raw socket (root under Wine, an administrator on Windows); without it
// the test skips and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Window.h"
#include "platform/win32/WinsockCalls.h"
#include "tests/support/fake/CountingDesktop.h"
#include "tests/win32/WinsockFixture.h"

namespace {

using winsock_test::Clock;
using winsock_test::MsSince;
using WinsockPlatform = winsock_test::WinsockPlatform;

TEST_F(WinsockPlatform, ReceiveTimeOutZeroReturnsAtOnceWhenNothingCame) {
  // Winsock itself reads 0 as "no limit", which would wait for good.
  SetReceiveTimeout(s, 0);
  std::vector<char> buf;
  const auto start = Clock::now();
  EXPECT_EQ(Receive(s, buf), plat::SOCKET_ERROR);
  EXPECT_EQ(sys.WSAGetLastError(), plat::WSAETIMEDOUT);
  EXPECT_LT(MsSince(start), 1000);  // "at once", loosely: the machine may be busy
}

TEST_F(WinsockPlatform, AReceiveThatWaitsTellsTheDesktopOnceFirst) {
  CountingDesktop desktop;
  SetReceiveTimeout(s, 150);
  std::vector<char> buf;
  EXPECT_EQ(Receive(s, buf), plat::SOCKET_ERROR);
  EXPECT_EQ(sys.WSAGetLastError(), plat::WSAETIMEDOUT);
  EXPECT_EQ(desktop.nWaits, 1);
}

TEST_F(WinsockPlatform, AReceiveThatWaitsForNothingTellsNobody) {
  CountingDesktop desktop;
  SetReceiveTimeout(s, 0);
  std::vector<char> buf;
  EXPECT_EQ(Receive(s, buf), plat::SOCKET_ERROR);
  EXPECT_EQ(sys.WSAGetLastError(), plat::WSAETIMEDOUT);
  EXPECT_EQ(desktop.nWaits, 0);
}

TEST_F(WinsockPlatform, ReceiveTimeOutIsWaitedOut) {
  SetReceiveTimeout(s, 300);
  std::vector<char> buf;
  const auto start = Clock::now();
  EXPECT_EQ(Receive(s, buf), plat::SOCKET_ERROR);
  EXPECT_EQ(sys.WSAGetLastError(), plat::WSAETIMEDOUT);
  const long long ms = MsSince(start);
  EXPECT_GE(ms, 290);
  EXPECT_LT(ms, 3000);
}

TEST_F(WinsockPlatform, AStopRequestEndsALongWaitAtOnce) {
  // Asked from another thread, as Windows calls a console's Ctrl+C handler.
  // The request comes once the wait has begun, as the wait hook tells.
  plat::ClearStop();
  SetReceiveTimeout(s, 3000);
  struct Began {
    std::mutex mutex;
    std::condition_variable changed;
    bool bWaiting = false;
  } began;
  plat::SetWaitHook(
      [](void* ctx) {
        auto* b = static_cast<Began*>(ctx);
        const std::lock_guard<std::mutex> lock(b->mutex);
        b->bWaiting = true;
        b->changed.notify_all();
      },
      &began);
  Clock::time_point asked;
  std::thread stopper([&] {
    std::unique_lock<std::mutex> lock(began.mutex);
    began.changed.wait_for(lock, std::chrono::seconds(20), [&] { return began.bWaiting; });
    asked = Clock::now();
    plat::RequestStop();
  });
  std::vector<char> buf;
  const int n = Receive(s, buf);
  const Clock::time_point ended = Clock::now();
  stopper.join();
  plat::SetWaitHook(nullptr, nullptr);
  ASSERT_TRUE(began.bWaiting) << "the wait never ran its hook";
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(ended - asked).count();
  std::printf("stopped %lld ms after the request\n", ms);
  EXPECT_EQ(n, plat::SOCKET_ERROR);
  EXPECT_EQ(sys.WSAGetLastError(), plat::WSAEINTR);
  // 100 ms is the promise; a loaded machine gets room, far short of the
  // three seconds that the wait still had.
  EXPECT_LT(ms, 500);
  RecordProperty("stop_ms", static_cast<int>(ms));
}

// A window paints its transcript in the wait hook, on the thread that
// receives; a reply that comes while it paints came before the time-out.
struct PaintingHook {
  WinsockPlatform* pTest;
  plat::SOCKET s;
  plat::win32::Socket witness;
  bool bSent = false;
  bool bReplied = false;
};

#ifndef TESSALY_RAW_REFUSED
// Reads the system's raw socket w until the echo reply with identifier id
// has come (it sees every ICMP datagram on the host, and so does ours, in
// the same delivery); false when none came within a hang's time.
bool ReplyCame(plat::win32::Socket w, std::uint16_t id) {
  const auto end = Clock::now() + std::chrono::seconds(20);
  char d[1024];
  while (Clock::now() < end) {
    if (plat::win32::WaitReadable(w, 100) != 1) continue;
    const int n = plat::win32::RecvFrom(w, d, sizeof d, 0, nullptr, nullptr);
    if (n < 28) continue;
    const int ihl = (d[0] & 0x0F) * 4;
    if (n >= ihl + 8 && d[ihl] == 0 && echo::ReadIdentifier(d + ihl) == id) return true;
  }
  return false;
}
#endif

TEST_F(WinsockPlatform, AReplyThatCameWhileTheWindowPaintedCountsWithATimeOutOfZero) {
  SetReceiveTimeout(s, 0);
#ifdef TESSALY_RAW_REFUSED
  const plat::win32::Socket witness = plat::win32::kNoSocket;
#else
  const plat::win32::Socket witness = plat::win32::OpenSocket(AF_INET, SOCK_RAW, IPPROTO_ICMP, 0);
  ASSERT_NE(witness, plat::win32::kNoSocket) << plat::win32::LastError();
#endif
  PaintingHook hook{this, s, witness};
  // The request goes out from inside the hook, so the reply cannot be
  // there at the first look; the "painting" then lasts until the reply has
  // come, past the time-out of 0. Through the ICMP helper no socket of the
  // test's own sees the reply: there the painting takes longer than a
  // slice, as a real window's may.
  plat::SetWaitHook(
      [](void* ctx) {
        auto* h = static_cast<PaintingHook*>(ctx);
        if (h->bSent) return;
        h->bSent = true;
        h->pTest->SendRequestFromHook(h->s);
#ifdef TESSALY_RAW_REFUSED
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        h->bReplied = true;
#else
        h->bReplied = ReplyCame(h->witness, 0x5A5A);
#endif
      },
      &hook);
  std::vector<char> buf;
  const int n = Receive(s, buf);
  plat::SetWaitHook(nullptr, nullptr);
  if (witness != plat::win32::kNoSocket) plat::win32::CloseSocket(witness);
  ASSERT_TRUE(hook.bSent);
  ASSERT_TRUE(hook.bReplied) << "no reply came to the request";
  ASSERT_EQ(n, 20 + 44) << "error " << sys.WSAGetLastError();
  EXPECT_EQ(echo::ReadIdentifier(buf.data() + HeaderLength(buf)), 0x5A5A);
}

TEST_F(WinsockPlatform, TheReplyComesFirstNotOurOwnRequest) {
  // On 127.0.0.1 Wine's raw socket (a Linux one underneath) also sees the
  // request it sent, before the reply; a real Windows socket does not, so
  // there this test cannot catch a missing filter. Either way the engine
  // must only be handed the reply.
  SetReceiveTimeout(s, 2000);
  ASSERT_EQ(SendToLoopback(s, Request(0x4B1D, 1)), 44);
  std::vector<char> buf;
  const int n = Receive(s, buf);
  ASSERT_EQ(n, 20 + 44) << "error " << sys.WSAGetLastError();
  const int h = HeaderLength(buf);
  EXPECT_EQ(static_cast<unsigned char>(buf[h]), echo::kTypeEchoReply);
  EXPECT_EQ(echo::ReadIdentifier(buf.data() + h), 0x4B1D);
}

TEST_F(WinsockPlatform, ZeroOptionsLeaveTheHeaderAtTwentyBytes) {
  // Forty End-of-Option-List bytes carry no option; the reply's header
  // would echo them as a 60-byte header if they had gone out.
  const unsigned char none[40] = {};
  ASSERT_EQ(sys.setsockopt(s, IPPROTO_IP, IP_OPTIONS, none, sizeof none), 0);
  SetReceiveTimeout(s, 2000);
  ASSERT_EQ(SendToLoopback(s, Request(0x0A0B, 1)), 44);
  std::vector<char> buf;
  ASSERT_EQ(Receive(s, buf), 64) << "error " << sys.WSAGetLastError();
  EXPECT_EQ(HeaderLength(buf), 20);
}

TEST_F(WinsockPlatform, AnOversizedDatagramIsToldApart) {
  SetReceiveTimeout(s, 2000);
  ASSERT_EQ(SendToLoopback(s, Request(0x0BAD, 1, 1100)), 1100);
  std::vector<char> buf;
  EXPECT_EQ(Receive(s, buf), plat::SOCKET_ERROR);
  EXPECT_EQ(sys.WSAGetLastError(), plat::WSAEMSGSIZE);
  // The socket goes on working after it.
  ASSERT_EQ(SendToLoopback(s, Request(0x0BAD, 2)), 44);
  EXPECT_EQ(Receive(s, buf), 64) << "error " << sys.WSAGetLastError();
}

TEST_F(WinsockPlatform, AnotherSocketsRepliesAreNotHandedOver) {
  const plat::SOCKET other = Open();
  ASSERT_NE(other, plat::INVALID_SOCKET);
  SetReceiveTimeout(s, 2000);
  ASSERT_EQ(SendToLoopback(s, Request(0x1111, 1)), 44);
  std::vector<char> buf;
  ASSERT_EQ(Receive(s, buf), 64);
  EXPECT_EQ(echo::ReadIdentifier(buf.data() + HeaderLength(buf)), 0x1111);

  // The other socket's request and reply reach this socket too; neither is
  // about our request.
  SetReceiveTimeout(other, 2000);
  ASSERT_EQ(SendToLoopback(other, Request(0x2222, 1)), 44);
  ASSERT_EQ(Receive(other, buf), 64);
  EXPECT_EQ(echo::ReadIdentifier(buf.data() + HeaderLength(buf)), 0x2222);
  SetReceiveTimeout(s, 300);
  EXPECT_EQ(Receive(s, buf), plat::SOCKET_ERROR);
  EXPECT_EQ(sys.WSAGetLastError(), plat::WSAETIMEDOUT);
}

TEST_F(WinsockPlatform, TheRealClockProcessAndHeapAnswer) {
  const plat::DWORD t0 = sys.GetTickCount();
  EXPECT_NE(sys.GetCurrentProcessId(), 0u);
  void* p = sys.HeapAlloc(sys.GetProcessHeap(), plat::HEAP_ZERO_MEMORY, 1024);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(std::all_of(static_cast<char*>(p), static_cast<char*>(p) + 1024,
                          [](char c) { return c == 0; }));
  EXPECT_TRUE(sys.HeapFree(sys.GetProcessHeap(), 0, p));
  EXPECT_LT(sys.GetTickCount() - t0, 60000u);
}

TEST_F(WinsockPlatform, DottedTextAndLookUpsOfTheLoopbackAddress) {
  EXPECT_EQ(sys.inet_addr("127.0.0.1"), 0x0100007Fu);
  EXPECT_EQ(sys.inet_addr("not dotted"), INADDR_NONE);
  in_addr a{};
  a.s_addr = 0x0100007F;
  EXPECT_STREQ(sys.inet_ntoa(a), "127.0.0.1");
  const hostent* h = sys.gethostbyname("localhost");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->h_addrtype, AF_INET);
  ASSERT_EQ(h->h_length, 4);
  ASSERT_NE(h->h_addr_list[0], nullptr);
  EXPECT_EQ(std::memcmp(h->h_addr_list[0], &a.s_addr, 4), 0);
}

}  // namespace

namespace {

using winsock_test::WinsockPlatform;

// Requests sent back to back, each with its reply read, each stamped as
// the engine does it, once the platform gave it its send slot: where the
// ICMP helper sends them (a user who is no administrator) the slots are at
// least 2 ms apart; an administrator's raw socket has one at once. Either
// way the request leaves with the engine's own stamp, so that no wait is
// in a round trip and nothing but the engine writes the stamp.
TEST_F(WinsockPlatform, RequestsBackToBackArePacedOnlyForUsersWithoutTheRawRight) {
  SetReceiveTimeout(s, 2000);
  constexpr int kRequests = 51;
  const auto start = winsock_test::Clock::now();
  int restamped = 0;
  for (int i = 0; i < kRequests; ++i) {
    const auto seq = static_cast<std::uint16_t>(i);
    sys.WaitForSendSlot(s);
    const std::uint32_t stamp = sys.GetTickCount();
    std::vector<char> request = Request(0x2BAD, seq);
    echo::StampRequest(request.data(), static_cast<int>(request.size()), seq, stamp);
    ASSERT_EQ(SendToLoopback(s, request), 44) << i;
    std::vector<char> buf;
    ASSERT_EQ(Receive(s, buf), 20 + 44) << i << ": error " << sys.WSAGetLastError();
    if (echo::ReadStamp(buf.data() + HeaderLength(buf)) != stamp) ++restamped;
  }
  const long long ms = winsock_test::MsSince(start);
#ifdef TESSALY_RAW_REFUSED
  EXPECT_GE(ms, 2 * (kRequests - 1)) << "the helper's requests were not paced";
#endif
  EXPECT_EQ(restamped, 0) << "requests leave with the engine's stamp";
  std::printf("%d requests back to back: %lld ms\n", kRequests, ms);
}

}  // namespace
