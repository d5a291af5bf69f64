/*
 * Decides whether a received IPv4 datagram concerns an echo request with the given identifier, as
 * its reply or as an ICMP error quoting it. Each length is checked before the bytes it covers are
 * read.
 */
#include "platform/win32/OwnDatagrams.h"

namespace plat {

namespace {

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kUnreachable = 3;
constexpr std::uint8_t kSourceQuench = 4;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kTimeExceeded = 11;
constexpr std::uint8_t kParameterProblem = 12;
constexpr std::uint8_t kProtocolIcmp = 1;

// The low nibble counts 32-bit words: 0x45 gives 20 bytes. A nibble below 5 gives less than 20,
// which callers must reject.
int HeaderLength(const std::uint8_t* ip) { return (ip[0] & 0x0F) * 4; }

bool CarriesIdentifier(const std::uint8_t* icmp, std::uint8_t id0, std::uint8_t id1) {
  return icmp[4] == id0 && icmp[5] == id1;
}

}  // namespace

bool IsAboutOurRequest(const std::uint8_t* datagram, int nBytes, std::uint8_t idByte0,
                       std::uint8_t idByte1) {
  if (datagram == nullptr || nBytes < 1) return false;
  const int h = HeaderLength(datagram);
  if (h < 20 || nBytes < h + 8) return false;
  const std::uint8_t* icmp = datagram + h;
  switch (icmp[0]) {
    case kEchoReply:
      return CarriesIdentifier(icmp, idByte0, idByte1);
    case kUnreachable:
    case kSourceQuench:
    case kTimeExceeded:
    case kParameterProblem: {
      // The error quotes the IPv4 header of what it is about, then at least
      // the first 8 bytes of that datagram's ICMP message.
      const std::uint8_t* quoted = icmp + 8;
      const int left = nBytes - h - 8;
      // With two 20-byte headers, an error needs at least 20 + 8 + 20 + 8 = 56 bytes.
      if (left < 20) return false;
      const int qh = HeaderLength(quoted);
      if (qh < 20 || left < qh + 8 || quoted[9] != kProtocolIcmp) return false;
      const std::uint8_t* request = quoted + qh;
      // An error may also quote an echo reply with the same identifier, so the type must match
      // too.
      return request[0] == kEchoRequest && CarriesIdentifier(request, idByte0, idByte1);
    }
    default:
      return false;
  }
}

}  // namespace plat
