// The fixture of the Windows Sockets platform's tests on real sockets: a
// started platform with one raw ICMP socket, and echo requests to the
// loopback address. Without the right to a raw socket the test skips.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/EchoMessage.h"
#include "platform/Platform.h"
#include "platform/StopRequest.h"
#include "platform/win32/WinsockPlatform.h"

namespace winsock_test {

using Clock = std::chrono::steady_clock;

inline long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class WinsockPlatform : public ::testing::Test {
 public:
  // For a wait hook, which is no member: an echo request with identifier
  // 0x5A5A to the loopback address.
  void SendRequestFromHook(plat::SOCKET o) { SendToLoopback(o, Request(0x5A5A, 1)); }

 protected:
  void SetUp() override {
#ifdef TESSALY_RAW_REFUSED
    // As for a user who is no administrator: the ICMP helper stands in.
    dynamic_cast<plat::WinsockPlatform&>(sys).RefuseRawSockets(true);
#endif
    plat::WSADATA data{};
    ASSERT_EQ(sys.WSAStartup(plat::MAKEWORD(2, 2), &data), 0);
    started = true;
#ifndef TESSALY_RAW_REFUSED
    const int sendError = RawSendError();
    if (sendError == plat::WSAEACCES || (sendError == kWSAENETDOWN && UnixUid() > 0))
      GTEST_SKIP() << "no right to send on a raw ICMP socket (error " << sendError
                   << "): it opens, but sendto() is refused, as Wine refuses it to users other than root";
    ASSERT_EQ(sendError, 0) << "sendto() on a raw ICMP socket failed";
#endif
    s = Open();
    if (s == plat::INVALID_SOCKET) {
      const int err = sys.WSAGetLastError();
      if (err == plat::WSAEACCES) GTEST_SKIP() << "no right to a raw ICMP socket (WSAEACCES)";
      FAIL() << "WSASocketA failed with " << err;
    }
  }

  static constexpr int kWSAENETDOWN = 10050;

  // Under Wine, the Unix user running the test, read from the kernel's
  // account of this process (Wine shows the Unix root as drive Z:); -1
  // where there is none, as on Windows.
  static long UnixUid() {
    std::FILE* f = std::fopen("Z:\\proc\\self\\status", "r");
    if (f == nullptr) return -1;
    long uid = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr)
      if (std::sscanf(line, "Uid: %ld", &uid) == 1) break;
    std::fclose(f);
    return uid;
  }

  // Wine gives a user who is not root a raw socket that opens and then
  // refuses every send: a request from a socket of its own tells, and its
  // reply is taken before the socket goes, so that no test's socket sees it.
  // The send's error, or 0 when it went (or the socket did not open, which
  // the test tells apart itself).
  int RawSendError() {
    const plat::SOCKET o =
        sys.WSASocketA(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, plat::WSA_FLAG_OVERLAPPED);
    if (o == plat::INVALID_SOCKET) return 0;
    const int err = SendToLoopback(o, Request(0x7E57, 1)) == plat::SOCKET_ERROR ? sys.WSAGetLastError() : 0;
    if (err == 0) {
      std::int32_t ms = 2000;
      sys.setsockopt(o, SOL_SOCKET, SO_RCVTIMEO, &ms, sizeof ms);
      std::vector<char> buf;
      Receive(o, buf);
    }
    sys.closesocket(o);
    return err;
  }

  void TearDown() override {
    plat::ClearStop();
    for (plat::SOCKET o : opened) sys.closesocket(o);
    if (started) sys.WSACleanup();
  }

  plat::SOCKET Open() {
    const plat::SOCKET o =
        sys.WSASocketA(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, plat::WSA_FLAG_OVERLAPPED);
    if (o != plat::INVALID_SOCKET) opened.push_back(o);
    return o;
  }

  void SetReceiveTimeout(plat::SOCKET o, std::int32_t ms) {
    ASSERT_EQ(sys.setsockopt(o, SOL_SOCKET, SO_RCVTIMEO, &ms, sizeof ms), 0);
  }

  // An echo request of nLen bytes with the given identifier and sequence.
  static std::vector<char> Request(std::uint16_t id, std::uint16_t seq, int nLen = 44) {
    std::vector<char> buf(static_cast<std::size_t>(std::max(nLen, 1024)));
    echo::BuildRequest(buf.data(), buf.size(), id);
    echo::StampRequest(buf.data(), nLen, seq, 12345);
    buf.resize(static_cast<std::size_t>(nLen));
    return buf;
  }

  int SendToLoopback(plat::SOCKET o, const std::vector<char>& request) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = sys.inet_addr("127.0.0.1");
    return sys.sendto(o, request.data(), static_cast<int>(request.size()), 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  int Receive(plat::SOCKET o, std::vector<char>& buf) {
    buf.assign(1024, 0);
    sockaddr_in from{};
    int fromLen = sizeof from;
    return sys.recvfrom(o, buf.data(), 1024, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
  }

  static int HeaderLength(const std::vector<char>& d) { return (d[0] & 0x0F) * 4; }

  plat::IPlatform& sys = plat::Winsock();
  bool started = false;
  plat::SOCKET s = plat::INVALID_SOCKET;
  std::vector<plat::SOCKET> opened;
};

}  // namespace winsock_test
