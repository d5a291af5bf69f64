// The datagrams rebuilt from the ICMP helper's answers: what the engine and
// the platform's own filter read in them is what a raw socket would have
// received for the same answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/IcmpDatagram.h"
#include "platform/win32/HelperDatagrams.h"

namespace {

using plat::HelperReply;
namespace st = plat::helper_status;

// An echo request: type 8, identifier 0x1234, sequence 0x0007, then data.
std::vector<std::uint8_t> Request() {
  // The checksum bytes AB CD deliberately do not fit: with them the words fold to 0xF94D, or
  // 0xF14D once the type is 0, not 0xFFFF. A reply that merely copied them would fail
  // ChecksumHolds. Header and data make 44 bytes.
  std::vector<std::uint8_t> r{8, 0, 0xAB, 0xCD, 0x12, 0x34, 0x00, 0x07};
  for (int i = 0; i < 36; ++i) r.push_back(static_cast<std::uint8_t>(i));
  return r;
}

// An identifier's two wire bytes, as IsAboutOurRequests takes them.
struct Id {
  // The conversion below lets a temporary Id be passed where a byte pointer is wanted; it lives
  // until the end of the full call expression.
  Id(std::uint8_t b0, std::uint8_t b1) : bytes{b0, b1} {}
  operator const std::uint8_t*() const { return bytes; }
  std::uint8_t bytes[2];
};

constexpr std::uint32_t kDestination = 0x0100007F;  // 127.0.0.1, network order
// On a little-endian machine the lowest byte comes first in memory, so this is stored as 0A 4D 09
// 01. Source copies raw bytes, so its result compares with these constants without conversion.
constexpr std::uint32_t kRouter = 0x01094D0A;       // 10.77.9.1

// Adds up big-endian 16-bit words with the checksum field included, and folds the carries back in;
// a correct checksum brings the total to 0xFFFF. For instance 0x1F94C folds to 0xF94D and fails.
// An odd last byte counts as the high half of a word padded with zero.
bool ChecksumHolds(const std::uint8_t* p, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < n; i += 2) sum += static_cast<std::uint32_t>(p[i] << 8 | p[i + 1]);
  if (n % 2 != 0) sum += static_cast<std::uint32_t>(p[n - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return sum == 0xFFFF;
}

// The source address stands at offset 12 of the IPv4 header, so d needs at least 16 bytes; the
// tests assert the size before they call this.
std::uint32_t Source(const std::vector<std::uint8_t>& d) {
  std::uint32_t a = 0;
  std::memcpy(&a, &d[12], 4);
  return a;
}

TEST(HelperDatagrams, AnEchoReplyCarriesTheRequestsIdentifierAndTheEchoedData) {
  const std::vector<std::uint8_t> req = Request();
  HelperReply reply;
  reply.address = kDestination;
  reply.ttl = 64;
  reply.tos = 0x10;
  // The helper's data is the payload alone, without the 8 header bytes, so the identifier and
  // sequence in the result can only come from the request.
  reply.data.assign(req.begin() + 8, req.end());
  const std::vector<std::uint8_t> d = plat::RebuildDatagram(reply, req.data(), static_cast<int>(req.size()), kDestination);
  ASSERT_EQ(d.size(), 20u + req.size());
  EXPECT_EQ(d[0], 0x45);
  EXPECT_EQ(d[1], 0x10);
  // The total length is big-endian: 20 + 44 = 64 gives the bytes 00 40.
  EXPECT_EQ(d[2] << 8 | d[3], static_cast<int>(d.size()));
  EXPECT_EQ(d[8], 64);
  EXPECT_EQ(d[9], 1);
  EXPECT_EQ(Source(d), kDestination);
  EXPECT_TRUE(ChecksumHolds(d.data(), 20));
  EXPECT_EQ(d[20], 0);  // echo reply
  EXPECT_EQ(d[21], 0);
  EXPECT_TRUE(ChecksumHolds(d.data() + 20, d.size() - 20));
  // Offset 24 skips the IP header and the type, code and checksum, which differ between request
  // and reply. From the identifier on, the two must be equal.
  EXPECT_EQ(std::vector<std::uint8_t>(d.begin() + 24, d.end()), std::vector<std::uint8_t>(req.begin() + 4, req.end()));
  EXPECT_TRUE(plat::IsAboutOurRequests(d.data(), d.size(), Id(0x12, 0x34)));
  EXPECT_FALSE(plat::IsAboutOurRequests(d.data(), d.size(), Id(0x12, 0x35)));
}

TEST(HelperDatagrams, ReturnedOptionsLengthenTheHeaderToWholeWords) {
  const std::vector<std::uint8_t> req = Request();
  HelperReply reply;
  reply.address = kDestination;
  // These 7 bytes are padded to 8, so the header grows to 28 bytes, which is 7 words and makes the
  // first byte 0x47.
  reply.options = {7, 7, 4, 0, 0, 0, 0};  // record route, room for one address
  reply.data.assign(req.begin() + 8, req.end());
  const std::vector<std::uint8_t> d = plat::RebuildDatagram(reply, req.data(), static_cast<int>(req.size()), kDestination);
  ASSERT_GE(d.size(), 28u);
  EXPECT_EQ(d[0], 0x47);  // 28 bytes
  EXPECT_EQ(std::vector<std::uint8_t>(d.begin() + 20, d.begin() + 27), reply.options);
  EXPECT_EQ(d[27], 0);
  EXPECT_TRUE(ChecksumHolds(d.data(), 28));
  EXPECT_EQ(d[28], 0);
  EXPECT_TRUE(plat::IsAboutOurRequests(d.data(), d.size(), Id(0x12, 0x34)));
}

TEST(HelperDatagrams, TheDataThatCameBackIsWhatTheDatagramCarriesEvenWhenShort) {
  const std::vector<std::uint8_t> req = Request();
  HelperReply reply;
  reply.address = kDestination;
  reply.data = {1, 2, 3};
  const std::vector<std::uint8_t> d = plat::RebuildDatagram(reply, req.data(), static_cast<int>(req.size()), kDestination);
  // The length follows the 3 bytes that came back, giving 31, and not the 36 data bytes that were
  // sent.
  EXPECT_EQ(d.size(), 20u + 8u + 3u);
}

struct ErrorCase {
  const char* name;
  std::uint32_t status;
  int type;
  int code;
};

class HelperErrors : public ::testing::TestWithParam<ErrorCase> {};

// The outer header comes from the router that reports the error, while the quoted one describes
// our request on its way to the destination.
TEST_P(HelperErrors, BecomeTheIcmpErrorQuotingTheRequest) {
  const std::vector<std::uint8_t> req = Request();
  HelperReply reply;
  reply.status = GetParam().status;
  reply.address = kRouter;
  reply.ttl = 63;
  const std::vector<std::uint8_t> d = plat::RebuildDatagram(reply, req.data(), static_cast<int>(req.size()), kDestination);
  // Outer IP header, ICMP error header, quoted IP header and the first 8 bytes of the request: 56
  // bytes.
  ASSERT_EQ(d.size(), 20u + 8u + 20u + 8u);
  EXPECT_EQ(Source(d), kRouter);
  EXPECT_EQ(d[8], 63);
  EXPECT_EQ(d[20], GetParam().type);
  EXPECT_EQ(d[21], GetParam().code);
  EXPECT_TRUE(ChecksumHolds(d.data() + 20, d.size() - 20));
  const std::uint8_t* quoted = d.data() + 28;
  EXPECT_EQ(quoted[0], 0x45);
  // The quoted header keeps the full length of the datagram that was sent, 64, although just 28
  // bytes of it are quoted.
  EXPECT_EQ(quoted[2] << 8 | quoted[3], 20 + static_cast<int>(req.size()));
  EXPECT_EQ(quoted[9], 1);
  std::uint32_t to = 0;
  std::memcpy(&to, quoted + 16, 4);
  EXPECT_EQ(to, kDestination);
  // These 8 bytes are the request's ICMP header, which holds the identifier that
  // IsAboutOurRequests matches below.
  EXPECT_EQ(std::vector<std::uint8_t>(quoted + 20, quoted + 28), std::vector<std::uint8_t>(req.begin(), req.begin() + 8));
  EXPECT_TRUE(plat::IsAboutOurRequests(d.data(), d.size(), Id(0x12, 0x34)));
  EXPECT_FALSE(plat::IsAboutOurRequests(d.data(), d.size(), Id(0x99, 0x34)));
}

// The name of each case becomes part of the test's name, so it may hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(, HelperErrors,
                         ::testing::Values(ErrorCase{"NetUnreachable", st::kNetUnreachable, 3, 0},
                                           ErrorCase{"HostUnreachable", st::kHostUnreachable, 3, 1},
                                           ErrorCase{"ProtocolUnreachable", st::kProtocolUnreachable, 3, 2},
                                           ErrorCase{"PortUnreachable", st::kPortUnreachable, 3, 3},
                                           ErrorCase{"PacketTooBig", st::kPacketTooBig, 3, 4},
                                           ErrorCase{"SourceQuench", st::kSourceQuench, 4, 0},
                                           ErrorCase{"TtlExpiredInTransit", st::kTtlExpiredTransit, 11, 0},
                                           ErrorCase{"TtlExpiredInReassembly", st::kTtlExpiredReassembly, 11, 1},
                                           ErrorCase{"ParameterProblem", st::kParameterProblem, 12, 0}),
                         [](const ::testing::TestParamInfo<ErrorCase>& p) { return std::string(p.param.name); });

TEST(HelperDatagrams, StatusesWithNoMessageBehindThemGiveNoDatagram) {
  const std::vector<std::uint8_t> req = Request();
  for (std::uint32_t status : {st::kTimedOut, st::kGeneralFailure, st::kBufferTooSmall, 11006u, 4242u}) {
    HelperReply reply;
    reply.status = status;
    EXPECT_TRUE(plat::RebuildDatagram(reply, req.data(), static_cast<int>(req.size()), kDestination).empty())
        << status;
  }
  HelperReply ok;
  // The first test leaves the status at its default too and gets a datagram, so here the request
  // is what fails: 7 bytes are one short of an ICMP header.
  EXPECT_TRUE(plat::RebuildDatagram(ok, req.data(), 7, kDestination).empty()) << "no ICMP header to answer";
  EXPECT_TRUE(plat::RebuildDatagram(ok, nullptr, 0, kDestination).empty());
}

}  // namespace
