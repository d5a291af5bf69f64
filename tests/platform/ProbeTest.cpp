// tessaly-probe itself, over its channel: it sends the engine's echo
// requests and nothing else (every other request is refused with its
// reason, and nothing goes out for it), and it hands over only the
// datagrams about the client's requests. The test process is its client,
// so the identifier it may use is this process's.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "platform/posix/ProbeClient.h"
#include "platform/posix/ProbeProtocol.h"
#include "platform/StopRequest.h"
#include "tests/platform/PlatformFixture.h"

namespace ptest {
namespace {

constexpr std::uint16_t kSeq = 0x7A31;

std::uint8_t Id(int i) {
  std::uint8_t id[2];
  probe::IdentifierOf(static_cast<std::uint32_t>(::getpid()), id);
  return id[i];
}

// The engine's request: 44 bytes, zero data, checksum filled in.
probe::SendRequest EngineRequest(const char* dest = "127.0.0.9") {
  probe::SendRequest r{};
  r.kind = probe::kSend;
  r.dest = Address(dest).sin_addr.s_addr;
  r.icmp[0] = 8;
  r.icmp[4] = Id(0);
  r.icmp[5] = Id(1);
  std::memcpy(&r.icmp[6], &kSeq, 2);
  return r;
}

void Seal(probe::SendRequest& r) {
  r.icmp[2] = r.icmp[3] = 0;
  const std::uint16_t sum = plat::InternetChecksum(r.icmp, sizeof r.icmp);
  std::memcpy(&r.icmp[2], &sum, 2);
}

void RecordRoute(probe::SendRequest& r, std::uint8_t len, std::uint8_t pointer) {
  r.optionsLen = 40;
  r.options[0] = 7;
  r.options[1] = len;
  r.options[2] = pointer;
}

// One of our requests seen on the wire, whatever its destination.
bool OursOnTheWire(const Bytes& d) {
  const std::size_t h = (d[0] & 0x0F) * 4u;
  return d.size() >= h + 8 && d[h] == 8 && d[h + 4] == Id(0) && d[h + 5] == Id(1);
}

class Probe : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!InPrivateNetwork()) GTEST_SKIP() << WhyNotPrivate();
    Sysctl("net/ipv4/icmp_echo_ignore_all", "0");
    ASSERT_TRUE(client.Start(TESSALY_PROBE_PATH)) << std::strerror(errno);
  }

  plat::ProbeClient client;
};

struct RequestCase {
  const char* name;
  std::function<void(probe::SendRequest&)> change;  // on the engine's request, before sealing
  std::uint8_t refusal;
  std::function<void(probe::SendRequest&)> after = nullptr;  // after sealing
};

std::ostream& operator<<(std::ostream& os, const RequestCase& c) { return os << c.name; }

const RequestCase kRequests[] = {
    {"TheEnginesRequest", [](probe::SendRequest&) {}, probe::kAccepted},
    {"WithAnEmptyRecordRoute", [](probe::SendRequest& r) { RecordRoute(r, 39, 4); }, probe::kAccepted},
    {"WithATimeToLive", [](probe::SendRequest& r) { r.ttl = 7; }, probe::kAccepted},
    {"EchoReply", [](probe::SendRequest& r) { r.icmp[0] = 0; }, probe::kNotEchoRequest},
    {"TimestampRequest", [](probe::SendRequest& r) { r.icmp[0] = 13; }, probe::kNotEchoRequest},
    {"CodeOtherThanZero", [](probe::SendRequest& r) { r.icmp[1] = 1; }, probe::kNotEchoRequest},
    // What IP_HDRINCL would take: a whole datagram, IPv4 header first.
    {"AnIpv4HeaderOfItsOwn", [](probe::SendRequest& r) {
       const Bytes ip = Ipv4("10.66.6.6", "127.0.0.9", 64, IPPROTO_ICMP, Bytes(24, 0));
       std::memcpy(r.icmp, ip.data(), sizeof r.icmp);
     }, probe::kNotEchoRequest},
    {"ChecksumWrong", [](probe::SendRequest&) {}, probe::kBadChecksum,
     [](probe::SendRequest& r) { r.icmp[2] ^= 0xFF; }},
    {"AnotherProgramsIdentifier", [](probe::SendRequest& r) { r.icmp[4] ^= 0x01; }, probe::kForeignIdentifier},
    {"DataOfItsOwn", [](probe::SendRequest& r) { r.icmp[20] = 'X'; }, probe::kNotEngineData},
    // 0.0.0.0 is the local host to the kernel; the rest of 0/8 is no host.
    {"TheLocalHostAsZero", [](probe::SendRequest& r) { r.dest = Address("0.0.0.0").sin_addr.s_addr; }, probe::kAccepted},
    {"ThisNetwork", [](probe::SendRequest& r) { r.dest = Address("0.1.2.3").sin_addr.s_addr; }, probe::kNotUnicast},
    {"Multicast", [](probe::SendRequest& r) { r.dest = Address("224.0.0.1").sin_addr.s_addr; }, probe::kNotUnicast},
    {"Reserved", [](probe::SendRequest& r) { r.dest = Address("240.0.0.1").sin_addr.s_addr; }, probe::kNotUnicast},
    {"Broadcast", [](probe::SendRequest& r) { r.dest = Address("255.255.255.255").sin_addr.s_addr; }, probe::kNotUnicast},
    {"NopOption", [](probe::SendRequest& r) { r.optionsLen = 4; r.options[0] = 1; }, probe::kUnknownOption},
    {"LooseSourceRoute", [](probe::SendRequest& r) {
       r.optionsLen = 8; r.options[0] = 131; r.options[1] = 7; r.options[2] = 4;
       std::memcpy(&r.options[3], "\x0a\x42\x06\x06", 4);
     }, probe::kUnknownOption},
    {"TimestampOption", [](probe::SendRequest& r) { r.optionsLen = 8; r.options[0] = 68; r.options[1] = 8; r.options[2] = 5; }, probe::kUnknownOption},
    {"RecordRouteFilledIn", [](probe::SendRequest& r) { RecordRoute(r, 39, 4); r.options[3] = 10; }, probe::kBadRecordRoute},
    {"RecordRoutePointerPastTheStart", [](probe::SendRequest& r) { RecordRoute(r, 39, 8); }, probe::kBadRecordRoute},
    {"RecordRouteOfNoWholeAddress", [](probe::SendRequest& r) { RecordRoute(r, 9, 4); }, probe::kBadRecordRoute},
    {"RecordRouteThenAnotherOption", [](probe::SendRequest& r) { RecordRoute(r, 7, 4); r.options[7] = 1; }, probe::kUnknownOption},
    {"OptionsLongerThanAHeaderHolds", [](probe::SendRequest& r) { r.optionsLen = 41; }, probe::kBadSize},
    {"BytesPastTheOptions", [](probe::SendRequest& r) { r.options[39] = 1; }, probe::kBadSize},
    {"ReservedByteSet", [](probe::SendRequest& r) { r.reserved = 1; }, probe::kBadSize},
    {"UnknownKind", [](probe::SendRequest& r) { r.kind = 9; }, probe::kUnknownKind},
};

class ProbeRequests : public Probe, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(ProbeRequests, SendsOnlyTheEnginesRequests) {
  const RequestCase& c = GetParam();
  RawWitness witness;
  probe::SendRequest r = EngineRequest();
  c.change(r);
  Seal(r);
  if (c.after) c.after(r);
  std::uint8_t refusal = 0xFF;
  const int result = client.Send(r, &refusal);
  EXPECT_EQ(int(refusal), int(c.refusal)) << probe::RefusalText(refusal);
  Bytes seen;
  if (c.refusal == probe::kAccepted) {
    EXPECT_EQ(result, 44);
    EXPECT_TRUE(witness.Next(seen, 2000, OursOnTheWire)) << "the request never went out";
    // The probe sent the 44 bytes as given, behind a header of its kernel's.
    EXPECT_EQ(seen[0] & 0xF0, 0x40);
  } else {
    EXPECT_LT(result, 0);
    EXPECT_STRNE(probe::RefusalText(refusal), "refused");
    EXPECT_FALSE(witness.Next(seen, 300, OursOnTheWire)) << "a refused request went out";
  }
}

INSTANTIATE_TEST_SUITE_P(, ProbeRequests, ::testing::ValuesIn(kRequests),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

// Messages that are not a whole request at all.
TEST_F(Probe, RefusesMessagesOfTheWrongSize) {
  RawWitness witness;
  probe::SendRequest r = EngineRequest();
  Seal(r);
  std::uint8_t refusal = 0;
  for (std::size_t len : {std::size_t{1}, std::size_t{8}, sizeof r - 1}) {
    EXPECT_LT(client.SendRaw(&r, len, &refusal), 0) << len;
    EXPECT_EQ(int(refusal), int(probe::kBadSize)) << len;
  }
  std::uint8_t big[sizeof r + 16] = {};
  std::memcpy(big, &r, sizeof r);
  EXPECT_LT(client.SendRaw(big, sizeof big, &refusal), 0);
  EXPECT_EQ(int(refusal), int(probe::kBadSize));
  const std::uint8_t longSync[2] = {probe::kSync, 0};
  EXPECT_LT(client.SendRaw(longSync, sizeof longSync, &refusal), 0);
  EXPECT_EQ(int(refusal), int(probe::kBadSize));
  Bytes seen;
  EXPECT_FALSE(witness.Next(seen, 300, OursOnTheWire));
}

// What arrives is handed over only when it is about our requests.
TEST_F(Probe, HandsOverOnlyDatagramsAboutItsClientsRequests) {
  // The echo request below must stay one: no reply of the kernel's to it.
  Sysctl("net/ipv4/icmp_echo_ignore_all", "1");
  CraftedSender sender;
  const auto from = [](const Bytes& icmp) { return Ipv4("127.0.0.5", "127.0.0.1", 99, IPPROTO_ICMP, icmp); };
  const Bytes ours = Ipv4("127.0.0.1", "127.0.0.9", 64, IPPROTO_ICMP, EchoRequest(Id(0), Id(1), 0));
  const Bytes theirs = Ipv4("127.0.0.1", "127.0.0.9", 64, IPPROTO_ICMP, EchoRequest(Id(0) ^ 1, Id(1), 0));
  Bytes cut = ours;
  cut.resize(20 + 6);
  // Foreign: another identifier's reply, errors about another's request,
  // a redirect about ours, an error quoting 6 bytes of ours, an echo request.
  sender.Send(from(EchoReply(Id(0) ^ 1, Id(1), 1)));
  sender.Send(from(IcmpError(3, 1, theirs)));
  sender.Send(from(IcmpError(5, 1, ours)));
  sender.Send(from(IcmpError(3, 1, cut)));
  sender.Send(from(EchoRequest(Id(0), Id(1), 2)));
  // Ours: a reply and an error quoting the whole request.
  sender.Send(from(EchoReply(Id(0), Id(1), 3)));
  sender.Send(from(IcmpError(11, 0, ours)));
  ASSERT_TRUE(client.Sync());
  std::vector<int> types;
  plat::ProbeDatagram d;
  while (client.Take(d) == plat::ProbeClient::Fetch::Got) {
    ASSERT_GE(d.bytes.size(), 21u);
    EXPECT_EQ(d.length, d.bytes.size());
    EXPECT_GT(d.arrivalNs, 0);
    types.push_back(d.bytes[20]);
  }
  Sysctl("net/ipv4/icmp_echo_ignore_all", "0");
  EXPECT_EQ(types, (std::vector<int>{0, 11}));
}

// Its client gone, the probe ends.
TEST_F(Probe, EndsWithItsClient) {
  const pid_t pid = client.Pid();
  ASSERT_GT(pid, 0);
  ::shutdown(client.LifelineFd(), SHUT_RDWR);
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
    if (!ended) ::usleep(10000);
  }
  EXPECT_TRUE(ended) << "the probe outlived its channel";
}

// The wait for the probe to be ready gives way to a stop request too, as
// for a probe that never gets ready.
TEST(ProbeStart, AStopRequestEndsTheWaitForTheProbeToBeReady) {
  if (!InPrivateNetwork()) GTEST_SKIP() << WhyNotPrivate();
  plat::ClearStop();
  plat::RequestStop();
  plat::ProbeClient client;
  EXPECT_FALSE(client.Start(TESSALY_PROBE_PATH));
  EXPECT_EQ(errno, EINTR);
  plat::ClearStop();
}

// A stopped probe reads nothing: requests fill its pipe. With a stop asked
// for, every one comes back at once, the write to a full pipe too, and
// the probe is not taken as gone for it.
TEST_F(Probe, WritesToAStoppedProbeNeverOutlastAStopRequest) {
  ASSERT_EQ(::kill(client.Pid(), SIGSTOP), 0);
  plat::ClearStop();
  plat::RequestStop();
  probe::SendRequest r = EngineRequest();
  Seal(r);
  std::uint8_t refusal = 0;
  // More than the pipe holds (16 pages).
  for (int i = 0; i < 64; ++i) ASSERT_EQ(client.Send(r, &refusal), -EINTR) << i;
  EXPECT_FALSE(client.Sync());
  EXPECT_EQ(errno, EINTR);
  EXPECT_EQ(client.GetTrouble(), plat::ProbeClient::Trouble::None);
  plat::ClearStop();
  ::kill(client.Pid(), SIGCONT);
}

// A probe that does not answer within the request's time-out and a second
// more is taken as gone, and said to have stopped answering.
TEST_F(Probe, AProbeThatDoesNotAnswerIsTakenAsGone) {
  client.SetAnswerLimit(0);
  ASSERT_EQ(::kill(client.Pid(), SIGSTOP), 0);
  probe::SendRequest r = EngineRequest();
  Seal(r);
  std::uint8_t refusal = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Send(r, &refusal), -EPIPE);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(client.GetTrouble(), plat::ProbeClient::Trouble::Silent);
  EXPECT_NE(client.TroubleText().find("stopped answering"), std::string::npos) << client.TroubleText();
  // Gone is gone: nothing more is asked of it.
  EXPECT_EQ(client.Send(r, &refusal), -EPIPE);
  EXPECT_FALSE(client.Sync());
  ::kill(client.Pid(), SIGCONT);
}

// A probe that went (killed here) makes the next request fail, the same
// way whether the write or the read found it gone; writing to its pipe
// neither kills this process nor leaves it a signal.
TEST_F(Probe, ARequestToAProbeThatWentFailsAndKillsNothing) {
  const pid_t pid = client.Pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  pollfd gone{client.Fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&gone, 1, 5000), 1) << "the probe's pipe stayed open";
  probe::SendRequest r = EngineRequest();
  Seal(r);
  std::uint8_t refusal = 0;
  EXPECT_EQ(client.Send(r, &refusal), -EPIPE);
  EXPECT_EQ(client.GetTrouble(), plat::ProbeClient::Trouble::Ended);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

}  // namespace
}  // namespace ptest
