#include "platform/ProbeProtocol.h"

#include <cstring>

namespace probe {

namespace {

constexpr std::uint8_t kOptionEnd = 0;
constexpr std::uint8_t kOptionRecordRoute = 7;

// RFC 1071 over the bytes as they lie; a message that carries its own
// checksum sums to 0.
std::uint16_t Checksum(const std::uint8_t* p, std::size_t n) {
  std::uint32_t sum = 0;
  for (; n > 1; p += 2, n -= 2) sum += static_cast<std::uint32_t>(p[0] | (p[1] << 8));
  if (n == 1) sum += p[0];
  while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

bool IsUnicast(std::uint32_t networkOrder) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&networkOrder);
  // 0.0.0.0 is the local host, as the kernel sends to it on every path;
  // the rest of "this network" is nobody's to ping.
  if (networkOrder == 0) return true;
  if (b[0] == 0) return false;
  if (b[0] >= 224) return false;   // multicast, reserved, limited broadcast
  return true;
}

// None, or one record-route option with room for 1 to 9 addresses, its
// pointer at the first and every address still zero, then End-of-List.
std::uint8_t CheckOptions(const std::uint8_t* o, std::size_t len) {
  if (len == 0) return kAccepted;
  if (len > kMaxOptions) return kBadSize;
  if (o[0] != kOptionRecordRoute) return kUnknownOption;
  if (len < 3) return kBadRecordRoute;
  const std::size_t optLen = o[1];
  if (optLen < 7 || optLen > len || (optLen - 3) % 4 != 0 || o[2] != 4) return kBadRecordRoute;
  for (std::size_t i = 3; i < optLen; ++i)
    if (o[i] != 0) return kBadRecordRoute;
  for (std::size_t i = optLen; i < len; ++i)
    if (o[i] != kOptionEnd) return kUnknownOption;
  return kAccepted;
}

}  // namespace

const char* RefusalText(std::uint8_t refusal) {
  switch (refusal) {
    case kAccepted: return "accepted";
    case kBadSize: return "not a whole request";
    case kUnknownKind: return "an unknown kind of request";
    case kNotEchoRequest: return "not an ICMP echo request (type 8, code 0)";
    case kBadChecksum: return "the echo request's checksum does not verify";
    case kNotEngineData: return "the echo request's data is not the engine's 32 zero bytes";
    case kForeignIdentifier: return "the echo request carries another program's identifier";
    case kNotUnicast: return "the destination is not one IPv4 unicast address";
    case kUnknownOption: return "an IP option other than record route";
    case kBadRecordRoute: return "a record-route option that is not an empty one";
    default: return "refused";
  }
}

void IdentifierOf(std::uint32_t pid, std::uint8_t id[2]) {
  id[0] = static_cast<std::uint8_t>(pid & 0xFF);
  id[1] = static_cast<std::uint8_t>((pid >> 8) & 0xFF);
}

void Restamp(SendRequest& r, std::uint32_t nowMs) {
  std::memcpy(&r.icmp[8], &nowMs, 4);
  r.icmp[2] = r.icmp[3] = 0;
  const std::uint16_t sum = Checksum(r.icmp, kEchoLength);
  std::memcpy(&r.icmp[2], &sum, 2);
}

std::uint8_t CheckRequest(const void* message, std::size_t len, const std::uint8_t id[2],
                          bool* isSync) {
  *isSync = false;
  if (message == nullptr || len == 0) return kBadSize;
  const auto* bytes = static_cast<const std::uint8_t*>(message);
  if (bytes[0] == kSync) {
    if (len != 1) return kBadSize;
    *isSync = true;
    return kAccepted;
  }
  if (bytes[0] != kSend) return kUnknownKind;
  if (len != sizeof(SendRequest)) return kBadSize;
  SendRequest r;
  std::memcpy(&r, bytes, sizeof r);
  if (r.reserved != 0) return kBadSize;
  if (r.icmp[0] != 8 || r.icmp[1] != 0) return kNotEchoRequest;
  if (Checksum(r.icmp, kEchoLength) != 0) return kBadChecksum;
  // Type, code, checksum, identifier, sequence number and stamp; then zeros.
  for (std::size_t i = 12; i < kEchoLength; ++i)
    if (r.icmp[i] != 0) return kNotEngineData;
  if (r.icmp[4] != id[0] || r.icmp[5] != id[1]) return kForeignIdentifier;
  if (!IsUnicast(r.dest)) return kNotUnicast;
  if (r.optionsLen > kMaxOptions) return kBadSize;
  const std::uint8_t options = CheckOptions(r.options, r.optionsLen);
  if (options != kAccepted) return options;
  for (std::size_t i = r.optionsLen; i < kMaxOptions; ++i)
    if (r.options[i] != 0) return kBadSize;
  return kAccepted;
}

bool IsAboutOurRequests(const std::uint8_t* d, std::size_t len, const std::uint8_t id[2]) {
  if (d == nullptr || len < 1) return false;
  const std::size_t h = static_cast<std::size_t>(d[0] & 0x0F) * 4;
  if (len < h + 1) return false;
  const std::uint8_t type = d[h];
  if (type == 0) return len >= h + 6 && d[h + 4] == id[0] && d[h + 5] == id[1];
  if (type != 3 && type != 4 && type != 11 && type != 12) return false;
  // The error quotes our datagram: its IPv4 header, then at least the whole
  // ICMP header of an echo request of ours.
  const std::size_t quoted = h + 8;
  if (len < quoted + 10 || d[quoted + 9] != 1) return false;
  const std::size_t qh = static_cast<std::size_t>(d[quoted] & 0x0F) * 4;
  const std::size_t icmp = quoted + qh;
  if (len < icmp + 8) return false;
  return d[icmp] == 8 && d[icmp + 4] == id[0] && d[icmp + 5] == id[1];
}

}  // namespace probe
