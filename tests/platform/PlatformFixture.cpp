/*
 * Builds ICMP and IPv4 packets byte by byte and sets up the network and sockets that the platform
 * tests run on. EnterPrivateNetwork has to run before the tests, because SetUp skips each test
 * unless it succeeded. Packets are made from the inside out: an ICMP message comes first, Ipv4
 * wraps it, and CraftedSender puts the result on the wire. What arrives is read through the
 * platform by ReceiveOn, or straight from the kernel by RawWitness for comparison.
 */
#include "tests/platform/PlatformFixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/posix/PingSocket.h"

namespace ptest {

namespace {

bool g_private = false;
std::string g_why = "not tried";

void Put16(Bytes& b, std::size_t at, std::uint16_t hostOrder) {
  const std::uint16_t n = htons(hostOrder);
  std::memcpy(&b[at], &n, 2);
}

// Call it after the last change to the message. The sum covers its own field, so that field is
// zeroed first, and the result is copied in without a byte swap.
void FillChecksum(Bytes& icmp) {
  icmp[2] = icmp[3] = 0;
  const std::uint16_t sum = plat::InternetChecksum(icmp.data(), icmp.size());
  std::memcpy(&icmp[2], &sum, 2);
}

}  // namespace

void EnterPrivateNetwork() {
  if (::geteuid() != 0) {
    g_why = "needs root to make a network namespace of its own";
    return;
  }
  // Threads started later inherit the namespace, so this has to come before any test starts one.
  if (::unshare(CLONE_NEWNET) != 0) {
    g_why = std::string("unshare(CLONE_NEWNET) failed: ") + std::strerror(errno);
    return;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq ifr{};
  std::strcpy(ifr.ifr_name, "lo");
  // The present flags are read first, so that IFF_UP is added to them rather than replacing them.
  // The chain stops at the first failure, so no ioctl runs on a bad descriptor.
  const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0 &&
                  (ifr.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0);
  if (fd >= 0) ::close(fd);
  if (!up) {
    g_why = "could not bring loopback up in the new namespace";
    return;
  }
  g_private = true;
  g_why.clear();
}

bool InPrivateNetwork() { return g_private; }
const std::string& WhyNotPrivate() { return g_why; }

void Sysctl(const std::string& key, const std::string& value) {
  std::ofstream f("/proc/sys/" + key);
  f << value << "\n";
  // The text may sit in the stream's buffer until the close, so a value the kernel refuses shows
  // only afterwards.
  f.close();
  if (!f) throw std::runtime_error("could not write /proc/sys/" + key);
}

std::string PathName(Path p) { return p == Path::Ping ? "PingSocket" : "RawSocket"; }

Bytes EchoRequest(std::uint8_t id0, std::uint8_t id1, std::uint16_t seq, std::size_t size) {
  Bytes b(size, 0);
  b[0] = 8;
  b[4] = id0;
  b[5] = id1;
  // Copied in host order: on a little-endian machine sequence 7 puts 7 in byte 6 and 0 in byte 7.
  std::memcpy(&b[6], &seq, 2);
  for (std::size_t i = 12; i < size; ++i) b[i] = static_cast<std::uint8_t>(i);
  FillChecksum(b);
  return b;
}

Bytes EchoReply(std::uint8_t id0, std::uint8_t id1, std::uint16_t seq, std::size_t size) {
  Bytes b = EchoRequest(id0, id1, seq, size);
  // The type is part of the sum, so the request's checksum no longer fits and is made again.
  b[0] = 0;
  FillChecksum(b);
  return b;
}

Bytes IcmpError(std::uint8_t type, std::uint8_t code, const Bytes& quotedIp) {
  // Made at its full size at once: growing an 8-byte vector by the quote
  // makes GCC 12 at -O3 see a copy past its end that never happens.
  Bytes b(8 + quotedIp.size(), 0);
  b[0] = type;
  b[1] = code;
  std::copy(quotedIp.begin(), quotedIp.end(), b.begin() + 8);
  FillChecksum(b);
  return b;
}

Bytes Ipv4(const char* src, const char* dst, std::uint8_t ttl, std::uint8_t protocol,
           const Bytes& payload, const Bytes& options) {
  // Options are padded with zeros to whole 32-bit words: 5 bytes take 8, so h is 28 and the first
  // byte 0x47. The length nibble ends at 15 words, which leaves room for 40 bytes of options.
  const std::size_t h = 20 + (options.size() + 3) / 4 * 4;
  Bytes b(h, 0);
  b[0] = static_cast<std::uint8_t>(0x40 | (h / 4));
  Put16(b, 2, static_cast<std::uint16_t>(h + payload.size()));
  Put16(b, 4, 0x1234);
  b[8] = ttl;
  b[9] = protocol;
  const in_addr s = Address(src).sin_addr, d = Address(dst).sin_addr;
  std::memcpy(&b[12], &s, 4);
  std::memcpy(&b[16], &d, 4);
  std::copy(options.begin(), options.end(), b.begin() + 20);
  // Covers the header alone, and is taken while bytes 10 and 11 are still zero.
  const std::uint16_t sum = plat::InternetChecksum(b.data(), h);
  std::memcpy(&b[10], &sum, 2);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

sockaddr_in Address(const char* dotted) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, dotted, &a.sin_addr);
  return a;
}

CraftedSender::CraftedSender() {
  // IPPROTO_RAW implies IP_HDRINCL on Linux, so no socket option is needed.
  m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
  if (m_fd < 0) throw std::runtime_error(std::string("raw IP socket: ") + std::strerror(errno));
}

CraftedSender::~CraftedSender() { ::close(m_fd); }

void CraftedSender::Send(const Bytes& datagram) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  // The destination comes from the datagram's own header, already in network order; the datagram
  // must hold at least 20 bytes.
  std::memcpy(&to.sin_addr, &datagram[16], 4);
  if (::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to) != static_cast<ssize_t>(datagram.size()))
    throw std::runtime_error(std::string("crafted send: ") + std::strerror(errno));
}

// Create it before sending, since a socket gets only what arrives after it was opened.
RawWitness::RawWitness() {
  m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (m_fd < 0) throw std::runtime_error(std::string("raw ICMP socket: ") + std::strerror(errno));
}

RawWitness::~RawWitness() { ::close(m_fd); }

bool RawWitness::Next(Bytes& out, int timeoutMs, bool (*match)(const Bytes&)) {
  for (;;) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    // Larger than the longest IPv4 datagram, 65,535 bytes, so nothing is cut off.
    out.assign(70000, 0);
    const ssize_t n = ::recv(m_fd, out.data(), out.size(), 0);
    if (n < 0) return false;
    out.resize(static_cast<std::size_t>(n));
    if (match(out)) return true;
  }
}

void EchoSocketTest::SetUp() {
  if (!InPrivateNetwork()) GTEST_SKIP() << WhyNotPrivate();
  // Must precede Open, as the kernel checks the group range when a ping socket is created. "1 0"
  // is an empty range that admits no group.
  Sysctl("net/ipv4/ping_group_range", GetParam() == Path::Ping ? "0 2147483647" : "1 0");
  Sysctl("net/ipv4/icmp_echo_ignore_all", "0");
  plat::WSADATA data;
  ASSERT_EQ(platform.WSAStartup(plat::MAKEWORD(2, 2), &data), 0);
  sock = Open(platform);
  ASSERT_NE(sock, plat::INVALID_SOCKET) << platform.WSAGetLastError();
}

// GoogleTest runs this even when SetUp skipped or failed, hence the checks on the socket and the
// namespace.
void EchoSocketTest::TearDown() {
  if (sock != plat::INVALID_SOCKET) platform.closesocket(sock);
  while (platform.StartupCount() > 0) platform.WSACleanup();
  if (InPrivateNetwork()) {
    Sysctl("net/ipv4/ping_group_range", "1 0");
    Sysctl("net/ipv4/icmp_echo_ignore_all", "0");
  }
}

plat::SOCKET EchoSocketTest::Open(plat::PosixPlatform& on) {
  return on.WSASocketA(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, plat::WSA_FLAG_OVERLAPPED);
}

int EchoSocketTest::SetTimeoutOn(plat::PosixPlatform& on, plat::SOCKET s, int ms) {
  const std::int32_t v = ms;
  return on.setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &v, sizeof v);
}

int EchoSocketTest::SendTo(const Bytes& icmp, const char* dest) {
  const sockaddr_in to = Address(dest);
  return platform.sendto(sock, icmp.data(), static_cast<int>(icmp.size()), 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

int ReceiveOn(plat::PosixPlatform& on, plat::SOCKET s, Bytes& out, sockaddr_in* from) {
  out.assign(1024, 0);
  sockaddr_in src{};
  int len = sizeof src;
  const int n = on.recvfrom(s, out.data(), 1024, 0, reinterpret_cast<sockaddr*>(&src), &len);
  // An error and an empty result both leave out empty; only the return value tells them apart.
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (from != nullptr) *from = src;
  return n;
}

}  // namespace ptest
