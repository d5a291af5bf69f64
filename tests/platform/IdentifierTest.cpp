// Two runs never share an ICMP identifier: each holds the one it sends
// with (its reservation, a name the kernel lets one socket hold), and a run
// whose engine's identifier another run holds takes the next free one. The
// engine sees its own all the same, and nothing about the other run's.
#include <poll.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/IcmpIdentifier.h"
#include "platform/Privilege.h"
#include "platform/posix/ProbeClient.h"
#include "platform/posix/ProbeProtocol.h"
#include "tests/platform/PlatformFixture.h"

namespace ptest {
namespace {

enum class Way { PingSocket, RawSocket, Probe };

std::string WayName(Way w) {
  switch (w) {
    case Way::PingSocket: return "PingSocket";
    case Way::RawSocket: return "RawSocket";
    case Way::Probe: return "Probe";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& os, Way w) { return os << WayName(w); }

constexpr std::uint16_t kSeq = 0x6B17;

// The engine's request: zero data, as the probe insists.
Bytes EngineRequest(const std::uint8_t id[2], std::uint16_t seq) {
  Bytes b = EchoRequest(id[0], id[1], seq);
  std::fill(b.begin() + 8, b.end(), 0);
  b[2] = b[3] = 0;
  const std::uint16_t sum = plat::InternetChecksum(b.data(), b.size());
  std::memcpy(&b[2], &sum, 2);
  return b;
}

// Our request (by its sequence number) as it went on the wire.
bool OurRequestOnTheWire(const Bytes& d) {
  const std::size_t h = (d[0] & 0x0F) * 4u;
  std::uint16_t seq = 0;
  if (d.size() < h + 8 || d[h] != 8) return false;
  std::memcpy(&seq, &d[h + 6], 2);
  return seq == kSeq;
}

bool NameHeld(std::uint16_t wire) {
  char name[32];
  plat::IdentifierName(wire, name);
  std::ifstream unix("/proc/net/unix");
  std::string line;
  while (std::getline(unix, line))
    if (line.size() > std::strlen(name) && line.compare(line.size() - std::strlen(name) - 1, std::string::npos,
                                                        std::string("@") + name) == 0)
      return true;
  return false;
}

bool SumsToZero(const std::uint8_t* p, std::size_t n) { return plat::InternetChecksum(p, n) == 0; }

class Identifier : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    if (!InPrivateNetwork()) GTEST_SKIP() << WhyNotPrivate();
    Sysctl("net/ipv4/ping_group_range", GetParam() == Way::PingSocket ? "0 2147483647" : "1 0");
    Sysctl("net/ipv4/icmp_echo_ignore_all", "0");
    plat::PreferProbe(GetParam() == Way::Probe);
    plat::SetProbePath(TESSALY_PROBE_PATH);
    // The probe takes the identifier of its client's process first, the
    // others the one of the engine's first request: the same one here.
    probe::IdentifierOf(static_cast<std::uint32_t>(::getpid()), engine);
    plat::WSADATA data;
    ASSERT_EQ(platform.WSAStartup(plat::MAKEWORD(2, 2), &data), 0);
  }
  void TearDown() override {
    if (sock != plat::INVALID_SOCKET) platform.closesocket(sock);
    while (platform.StartupCount() > 0) platform.WSACleanup();
    for (int fd : held) ::close(fd);
    plat::PreferProbe(false);
    plat::SetProbePath("");
    if (InPrivateNetwork()) {
      Sysctl("net/ipv4/ping_group_range", "1 0");
      Sysctl("net/ipv4/icmp_echo_ignore_all", "0");
    }
  }

  // Another run holds the engine's identifier.
  void HoldTheEnginesIdentifier() {
    const int fd = plat::ReserveIdentifier(plat::WireIdentifier(engine));
    ASSERT_GE(fd, 0) << std::strerror(errno);
    held.push_back(fd);
  }
  void Open() {
    sock = platform.WSASocketA(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, plat::WSA_FLAG_OVERLAPPED);
    ASSERT_NE(sock, plat::INVALID_SOCKET) << platform.WSAGetLastError();
    const std::int32_t ms = 2000;
    ASSERT_EQ(platform.setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &ms, sizeof ms), 0);
  }
  int Send(const char* dest = "127.0.0.1") {
    const Bytes request = EngineRequest(engine, kSeq);
    const sockaddr_in to = Address(dest);
    return platform.sendto(sock, request.data(), static_cast<int>(request.size()), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  // Sends the request and learns the identifier it went out with.
  void SendAndSee(std::uint8_t wire[2], const char* dest = "127.0.0.1") {
    RawWitness witness;
    ASSERT_EQ(Send(dest), 44) << platform.WSAGetLastError();
    Bytes seen;
    ASSERT_TRUE(witness.Next(seen, 2000, OurRequestOnTheWire)) << "the request never went out";
    const std::size_t h = (seen[0] & 0x0F) * 4u;
    wire[0] = seen[h + 4];
    wire[1] = seen[h + 5];
    EXPECT_TRUE(SumsToZero(&seen[h], seen.size() - h)) << "the request's checksum was not mended";
  }

  plat::PosixPlatform platform;
  plat::SOCKET sock = plat::INVALID_SOCKET;
  std::uint8_t engine[2] = {0, 0};
  std::vector<int> held;
};

TEST_P(Identifier, ARunTakesAnotherWhereTheEnginesIsHeldAndTheEngineGetsItsOwnBack) {
  HoldTheEnginesIdentifier();
  Open();
  std::uint8_t wire[2];
  SendAndSee(wire);
  EXPECT_FALSE(wire[0] == engine[0] && wire[1] == engine[1]) << "the run took the identifier another holds";
  EXPECT_TRUE(NameHeld(plat::WireIdentifier(wire))) << "the run does not hold the identifier it sends with";
  Bytes got;
  ASSERT_EQ(ReceiveOn(platform, sock, got), 64) << platform.WSAGetLastError();
  EXPECT_EQ(got[20], 0);
  EXPECT_EQ(got[24], engine[0]);
  EXPECT_EQ(got[25], engine[1]);
  std::uint16_t seq = 0;
  std::memcpy(&seq, &got[26], 2);
  EXPECT_EQ(seq, kSeq);
  EXPECT_TRUE(SumsToZero(&got[20], 44));
  // Closed, the run gives its identifier up.
  ASSERT_EQ(platform.closesocket(sock), 0);
  sock = plat::INVALID_SOCKET;
  for (int i = 0; i < 500 && NameHeld(plat::WireIdentifier(wire)); ++i) ::usleep(10000);
  EXPECT_FALSE(NameHeld(plat::WireIdentifier(wire)));
}

TEST_P(Identifier, NothingAboutAnotherRunsIdentifierReachesARun) {
  HoldTheEnginesIdentifier();
  Sysctl("net/ipv4/icmp_echo_ignore_all", "1");
  Open();
  std::uint8_t wire[2];
  SendAndSee(wire, "127.0.0.9");
  ASSERT_FALSE(wire[0] == engine[0] && wire[1] == engine[1]);
  CraftedSender sender;
  const auto request = [](const std::uint8_t id[2]) {
    return Ipv4("127.0.0.1", "127.0.0.9", 64, IPPROTO_ICMP, EngineRequest(id, kSeq));
  };
  // The other run's: a reply and an error about its request, from .5.
  sender.Send(Ipv4("127.0.0.5", "127.0.0.1", 99, IPPROTO_ICMP, EchoReply(engine[0], engine[1], kSeq)));
  sender.Send(Ipv4("127.0.0.5", "127.0.0.1", 99, IPPROTO_ICMP, IcmpError(3, 1, request(engine))));
  // This run's, from .6: an error quoting its request, then a reply.
  sender.Send(Ipv4("127.0.0.6", "127.0.0.1", 99, IPPROTO_ICMP, IcmpError(11, 0, request(wire))));
  sender.Send(Ipv4("127.0.0.6", "127.0.0.1", 99, IPPROTO_ICMP, EchoReply(wire[0], wire[1], kSeq)));
  std::vector<int> types;
  Bytes got;
  sockaddr_in from{};
  while (ReceiveOn(platform, sock, got, &from) > 0) {
    EXPECT_EQ(from.sin_addr.s_addr, Address("127.0.0.6").sin_addr.s_addr) << "another run's datagram reached this one";
    const std::size_t h = (got[0] & 0x0F) * 4u;
    ASSERT_GE(got.size(), h + 8);
    types.push_back(got[h]);
    EXPECT_TRUE(SumsToZero(&got[h], got.size() - h)) << "type " << int(got[h]);
    // The engine finds its own identifier, in the reply or in the quote.
    const std::size_t at = got[h] == 0 ? h : h + 8 + (got[h + 8] & 0x0F) * 4u;
    ASSERT_GE(got.size(), at + 8);
    EXPECT_EQ(got[at + 4], engine[0]);
    EXPECT_EQ(got[at + 5], engine[1]);
    if (got[h] != 0) {
      EXPECT_TRUE(SumsToZero(&got[at], got.size() - at)) << "the quoted request's checksum";
    }
    const std::int32_t ms = 300;
    platform.setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &ms, sizeof ms);
  }
  EXPECT_EQ(types, (std::vector<int>{11, 0}));
}

// With every identifier held by other runs, the run fails before anything
// goes out and says why.
TEST_P(Identifier, WithEveryIdentifierHeldTheRunFailsAtOnce) {
  // Held by four other processes, each fewer than a process may open.
  std::vector<pid_t> holders;
  int done[2];
  ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
  for (unsigned first = 1; first <= 0xFFFF; first += 0x4000) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(done[1]);
      for (unsigned id = first; id < first + 0x4000 && id <= 0xFFFF; ++id)
        if (plat::ReserveIdentifier(static_cast<std::uint16_t>(id)) < 0) ::_exit(1);
      (void)!::write(ready[1], "r", 1);
      char byte;
      (void)!::read(done[0], &byte, 1);  // until the test is done
      ::_exit(0);
    }
    ::close(ready[1]);
    holders.push_back(pid);
    char byte = 0;
    const bool bHolding = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ASSERT_TRUE(bHolding) << "a holder could not hold its identifiers";
  }
  RawWitness witness;
  sock = platform.WSASocketA(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, plat::WSA_FLAG_OVERLAPPED);
  if (GetParam() == Way::Probe) {
    EXPECT_EQ(sock, plat::INVALID_SOCKET);
  } else {
    ASSERT_NE(sock, plat::INVALID_SOCKET);
    EXPECT_EQ(Send(), plat::SOCKET_ERROR);
  }

  EXPECT_TRUE(plat::NoIdentifierFree()) << platform.WSAGetLastError();
  Bytes seen;
  EXPECT_FALSE(witness.Next(seen, 300, OurRequestOnTheWire)) << "a request went out";
  ::close(done[0]);
  ::close(done[1]);
  for (pid_t pid : holders) ::waitpid(pid, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(, Identifier, ::testing::Values(Way::PingSocket, Way::RawSocket, Way::Probe),
                         [](const auto& tpi) { return WayName(tpi.param); });

}  // namespace
}  // namespace ptest
