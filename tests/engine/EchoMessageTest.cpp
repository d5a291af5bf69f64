// The echo request's bytes and the Internet checksum, checked against RFC
// 1071's own example and against a reference that reads network order.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/EchoEngine.h"
#include "engine/EchoMessage.h"
#include "tests/engine/EngineFixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The standard one's-complement sum over big-endian words, unfolded form.
std::uint16_t OnesSumNetworkOrder(const Bytes& b) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < b.size(); i += 2)
    sum += static_cast<std::uint64_t>(b[i] << 8) | (i + 1 < b.size() ? b[i + 1] : 0);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(sum);
}

// The checksum as it lies in memory, low byte first.
Bytes StoredBytes(std::uint16_t c) {
  return {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8)};
}

struct ChecksumCase {
  const char* name;
  Bytes data;
  std::uint16_t expected;
};

class ChecksumVectors : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(ChecksumVectors, MatchesTheKnownValue) {
  const ChecksumCase& c = GetParam();
  EXPECT_EQ(CEchoEngine::Checksum(c.data.data(), static_cast<int>(c.data.size())), c.expected);
}

TEST_P(ChecksumVectors, StoredLittleEndianIsTheNetworkOrderChecksum) {
  const ChecksumCase& c = GetParam();
  const std::uint16_t net = static_cast<std::uint16_t>(~OnesSumNetworkOrder(c.data));
  const Bytes wire = {static_cast<unsigned char>(net >> 8), static_cast<unsigned char>(net & 0xFF)};
  EXPECT_EQ(StoredBytes(CEchoEngine::Checksum(c.data.data(), static_cast<int>(c.data.size()))),
            wire);
}

INSTANTIATE_TEST_SUITE_P(
    Checksum, ChecksumVectors,
    ::testing::Values(
        // RFC 1071 section 3: the sum of these words is 0xddf2 in network
        // order, so the checksum on the wire is 22 0d.
        ChecksumCase{"Rfc1071", {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}, 0x0d22},
        ChecksumCase{"Empty", {}, 0xFFFF},
        ChecksumCase{"OneByte", {0x01}, 0xFFFE},
        ChecksumCase{"OneByteHigh", {0xFF}, 0xFF00},
        ChecksumCase{"ThreeBytes", {0x01, 0x02, 0x03}, 0xFDFB},
        ChecksumCase{"CarryFolds", {0xFF, 0xFF, 0xFF, 0xFF}, 0x0000},
        ChecksumCase{"OddWithCarry", {0xFF, 0xFF, 0x01}, 0xFFFE},
        ChecksumCase{"Zeros", Bytes(44, 0), 0xFFFF}),
    enginetest::CaseName{});

// Requests are summed four bytes at a time where that gives the same words;
// every length and every place of the odd tail must still agree with the
// plain sum of 16-bit words.
TEST(Checksum, EveryLengthUpTo68AgreesWithTheWordByWordSum) {
  for (const int seed : {0, 1, 2}) {
    Bytes data(68);
    for (std::size_t i = 0; i < data.size(); ++i)
      data[i] = seed == 0 ? 0xFF : static_cast<unsigned char>((i * 37 + 11 * static_cast<std::size_t>(seed)) & 0xFF);
    for (int n = 0; n <= 68; ++n) {
      const Bytes part(data.begin(), data.begin() + n);
      const std::uint16_t net = static_cast<std::uint16_t>(~OnesSumNetworkOrder(part));
      const Bytes wire = {static_cast<unsigned char>(net >> 8), static_cast<unsigned char>(net & 0xFF)};
      EXPECT_EQ(StoredBytes(CEchoEngine::Checksum(data.data(), n)), wire) << "seed " << seed << ", " << n << " bytes";
    }
  }
}

TEST(Checksum, SizeZeroOrNegativeReadsNothing) {
  // A null pointer would fault if anything were read.
  EXPECT_EQ(CEchoEngine::Checksum(nullptr, 0), 0xFFFF);
  EXPECT_EQ(CEchoEngine::Checksum(nullptr, -1), 0xFFFF);
  EXPECT_EQ(CEchoEngine::Checksum(nullptr, -44), 0xFFFF);
}

TEST(Checksum, SizeOneReadsOnlyTheFirstByte) {
  const unsigned char two[] = {0x12, 0x34};
  EXPECT_EQ(CEchoEngine::Checksum(two, 1), static_cast<std::uint16_t>(~0x0012));
}

class RequestOnTheWire : public enginetest::EngineRun {};

TEST_F(RequestOnTheWire, LayoutAndByteOrder) {
  platform.dwProcessId = 0x00C0FFEE;
  platform.dwTick = 0x11223344;
  Run({.m_nCount = 1}, "127.0.0.2");

  ASSERT_EQ(platform.sent.size(), 1u);
  const fake::SentDatagram& d = platform.sent[0];
  ASSERT_EQ(d.bytes.size(), 44u);
  Bytes b(d.bytes.begin(), d.bytes.end());
  const Bytes head = {0x08, 0x00, b[2], b[3], 0xEE, 0xFF, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), head);
  EXPECT_EQ(Bytes(b.begin() + 12, b.end()), Bytes(32, 0));
  // The request verifies the standard way: its words sum to all ones.
  EXPECT_EQ(OnesSumNetworkOrder(b), 0xFFFF);
  EXPECT_EQ(CEchoEngine::Checksum(b.data(), 44), 0);

  EXPECT_EQ(d.nToLen, 16);
  EXPECT_EQ(d.to.sin_family, AF_INET);
  EXPECT_EQ(d.to.sin_port, 0);
  EXPECT_EQ(d.ToText(), "127.0.0.2");
}

TEST_F(RequestOnTheWire, IdentifierIsTheLow16BitsOfTheProcessId) {
  for (const plat::DWORD pid : {0x00C0FFEEu, 0x00010000u, 0x0000FFFFu, 0x12340001u}) {
    SCOPED_TRACE(pid);
    platform.sent.clear();
    platform.dwProcessId = pid;
    Run({.m_nCount = 1});
    ASSERT_EQ(platform.sent.size(), 1u);
    const auto& b = platform.sent[0].bytes;
    EXPECT_EQ(static_cast<unsigned char>(b[4]), pid & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(b[5]), (pid >> 8) & 0xFF);
  }
}

TEST_F(RequestOnTheWire, SequenceCountsFromZeroInEveryRunAndEachCarriesItsOwnStamp) {
  platform.dwTickStep = 3;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    platform.sent.clear();
    Run({.m_nCount = 3});
    ASSERT_EQ(platform.sent.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const Bytes b(platform.sent[i].bytes.begin(), platform.sent[i].bytes.end());
      EXPECT_EQ(b[6], i);
      EXPECT_EQ(b[7], 0);
      EXPECT_EQ(CEchoEngine::Checksum(b.data(), 44), 0) << "request " << i;
      if (i == 0) continue;
      EXPECT_GT(echo::ReadStamp(platform.sent[i].bytes.data()),
                  echo::ReadStamp(platform.sent[i - 1].bytes.data()))
            << "each request carries the clock of its own stamping";
    }
  }
}

}  // namespace
