// What the platform tests share: a private network namespace, the two kinds
// of echo socket, echo requests built by hand, and a sender of crafted IPv4
// datagrams.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/InternetChecksum.h"
#include "platform/posix/PosixPlatform.h"

namespace ptest {

using Bytes = std::vector<std::uint8_t>;

// Moves the process into a new network namespace with loopback up (root
// only); afterwards InPrivateNetwork() says whether that worked and why not.
void EnterPrivateNetwork();
bool InPrivateNetwork();
const std::string& WhyNotPrivate();

// Writes a sysctl of the private namespace (e.g. "net/ipv4/ping_group_range").
void Sysctl(const std::string& key, const std::string& value);

enum class Path { Ping, Raw };
std::string PathName(Path p);

// An ICMP echo request of `size` bytes: identifier bytes id0 id1, sequence
// number seq (stored as the engine stores it), checksum filled in.
Bytes EchoRequest(std::uint8_t id0, std::uint8_t id1, std::uint16_t seq, std::size_t size = 44);
// The same as a reply (type 0).
Bytes EchoReply(std::uint8_t id0, std::uint8_t id1, std::uint16_t seq, std::size_t size = 44);
// An ICMP error of the given type and code quoting `quotedIp` (an IPv4
// header and what follows it).
Bytes IcmpError(std::uint8_t type, std::uint8_t code, const Bytes& quotedIp);
// An IPv4 header with the given fields in front of payload.
Bytes Ipv4(const char* src, const char* dst, std::uint8_t ttl, std::uint8_t protocol,
           const Bytes& payload, const Bytes& options = {});

sockaddr_in Address(const char* dotted);

// recvfrom on `on` into a 1,024-byte buffer; out holds what was received,
// *from (when given) the sender.
int ReceiveOn(plat::PosixPlatform& on, plat::SOCKET s, Bytes& out, sockaddr_in* from = nullptr);

// A raw socket with IP_HDRINCL: sends datagrams exactly as built.
class CraftedSender {
 public:
  CraftedSender();
  ~CraftedSender();
  void Send(const Bytes& datagram);

 private:
  int m_fd = -1;
};

// A plain raw ICMP socket with no filter: what arrives, as the kernel gives it.
class RawWitness {
 public:
  RawWitness();
  ~RawWitness();
  // The next datagram within timeoutMs whose bytes satisfy `match`.
  bool Next(Bytes& out, int timeoutMs, bool (*match)(const Bytes&));

 private:
  int m_fd = -1;
};

// A platform in the private namespace, with one echo socket opened on the
// path asked for (ping sockets opened or closed in the namespace to match).
class EchoSocketTest : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens another echo socket on `platform`.
  plat::SOCKET Open(plat::PosixPlatform& on);
  int SetTimeout(int ms) { return SetTimeoutOn(platform, sock, ms); }
  static int SetTimeoutOn(plat::PosixPlatform& on, plat::SOCKET s, int ms);
  int SendTo(const Bytes& icmp, const char* dest = "127.0.0.1");
  int Receive(Bytes& out, sockaddr_in* from = nullptr) { return ReceiveOn(platform, sock, out, from); }

  plat::PosixPlatform platform;
  plat::SOCKET sock = plat::INVALID_SOCKET;
  // The identifier the tests use (not the process's: a test picks its own).
  std::uint8_t id0 = 0x5A;
  std::uint8_t id1 = 0xC3;
};

}  // namespace ptest
