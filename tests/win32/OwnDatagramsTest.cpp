// Which datagrams are about our own requests, the one rule that the Windows
// platform and tessaly-probe apply and the Linux raw socket's kernel filter
// stands for, as a table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/IcmpDatagram.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The two bytes differ so that the cases with a swapped identifier can tell the order of
// comparison.
constexpr std::uint8_t kId0 = 0x34;
constexpr std::uint8_t kId1 = 0x12;
constexpr std::uint8_t kId[2] = {kId0, kId1};

// An IPv4 header of h bytes (protocol ICMP) in front of an ICMP message.
Bytes Ip(int h, const Bytes& icmp, std::uint8_t protocol = 1) {
  // Fields other than the version, length and protocol stay zero, total length and checksum
  // included, so the cases expected to be ours also show that the rule does not depend on them.
  Bytes d(static_cast<std::size_t>(h), 0);
  // The low half counts 4-byte words: 20 gives 0x45, 60 gives 0x4F, and 16 gives 0x44, which is
  // below the smallest legal header.
  d[0] = static_cast<std::uint8_t>(0x40 | (h / 4));
  d[9] = protocol;
  for (std::uint8_t b : icmp) d.push_back(b);
  return d;
}

Bytes Echo(std::uint8_t type, std::uint8_t id0, std::uint8_t id1, std::size_t len = 44) {
  Bytes m(len, 0);
  m[0] = type;
  // The identifier takes bytes 4 and 5, so a message of 5 bytes or fewer goes without it.
  if (len > 5) {
    m[4] = id0;
    m[5] = id1;
  }
  return m;
}

// An ICMP error quoting `quoted` (an IPv4 datagram).
Bytes Error(std::uint8_t type, const Bytes& quoted) {
  // The quote begins right after these 8 bytes, at offset 28 of a datagram with a 20-byte outer
  // header.
  Bytes m(8, 0);
  m[0] = type;
  for (std::uint8_t b : quoted) m.push_back(b);
  return m;
}

// Takes its own copy, so the shared kOurRequest is left whole; n should not exceed the size, or
// zeros would be appended.
Bytes Cut(Bytes d, std::size_t n) {
  d.resize(n);
  return d;
}

struct Case {
  const char* name;
  Bytes datagram;
  bool ours;
};

class OwnDatagrams : public ::testing::TestWithParam<Case> {};

TEST_P(OwnDatagrams, AreTheOnlyOnesHandedOver) {
  const Case& c = GetParam();
  EXPECT_EQ(plat::IsAboutOurRequests(c.datagram.data(), c.datagram.size(), kId), c.ours);
}

// 20 + 44 = 64 bytes. Cut to 28, it keeps the IP header and the whole ICMP header, the least that
// the table accepts as a quote.
const Bytes kOurRequest = Ip(20, Echo(8, kId0, kId1));

// The cases go in pairs around a limit. A quote of 26 bytes already holds the identifier, at
// offsets 24 and 25, yet is refused like one of 27, because the rule wants all 8 ICMP bytes.
// Requests are ours only inside an error's quote, and replies only outside one.
INSTANTIATE_TEST_SUITE_P(
    , OwnDatagrams,
    ::testing::Values(
        Case{"OurReply", Ip(20, Echo(0, kId0, kId1)), true},
        Case{"OurReplyWithOptions", Ip(60, Echo(0, kId0, kId1)), true},
        Case{"OurReplyOfEightBytes", Ip(20, Echo(0, kId0, kId1, 8)), true},
        Case{"AnotherProgramsReply", Ip(20, Echo(0, kId1, kId0)), false},
        Case{"OurOwnRequestSeenOnLoopback", kOurRequest, false},
        Case{"SomeonesRequest", Ip(20, Echo(8, 1, 2)), false},
        Case{"UnreachableAboutOurRequest", Ip(20, Error(3, kOurRequest)), true},
        Case{"UnreachableQuotingEightBytes", Ip(20, Error(3, Cut(kOurRequest, 28))), true},
        Case{"TimeExceededAboutOurRequest", Ip(20, Error(11, kOurRequest)), true},
        Case{"ParameterProblemAboutOurRequest", Ip(20, Error(12, kOurRequest)), true},
        Case{"SourceQuenchAboutOurRequest", Ip(20, Error(4, kOurRequest)), true},
        Case{"RedirectAboutOurRequest", Ip(20, Error(5, kOurRequest)), false},
        Case{"UnreachableAboutAnotherRequest", Ip(20, Error(3, Ip(20, Echo(8, 9, 9)))), false},
        Case{"UnreachableAboutOurReply", Ip(20, Error(3, Ip(20, Echo(0, kId0, kId1)))), false},
        Case{"UnreachableAboutUdp", Ip(20, Error(3, Ip(20, Echo(8, kId0, kId1), 17))), false},
        Case{"UnreachableQuotingTooLittle", Ip(20, Error(3, Cut(kOurRequest, 27))), false},
        Case{"UnreachableQuotingSixBytes", Ip(20, Error(3, Cut(kOurRequest, 26))), false},
        Case{"UnreachableQuotingNoWholeHeader", Ip(20, Error(3, Cut(kOurRequest, 19))), false},
        Case{"QuotedHeaderWithOptions", Ip(20, Error(3, Ip(24, Echo(8, kId0, kId1)))), true},
        Case{"TooShortForAnIcmpHeader", Cut(Ip(20, Echo(0, kId0, kId1)), 27), false},
        Case{"HeaderLengthBelowTwenty", Ip(16, Echo(0, kId0, kId1)), false},
        Case{"QuotedHeaderLengthBelowTwenty", Ip(20, Error(3, Ip(16, Echo(8, kId0, kId1)))), false},
        Case{"IdentifierBytesSwappedInTheQuote", Ip(20, Error(11, Ip(20, Echo(8, kId1, kId0)))), false},
        Case{"Empty", Bytes{}, false}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

}  // namespace
