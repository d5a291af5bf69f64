/*
 * Judges a client's message field by field, returning the first refusal that applies, and supplies
 * the refusal texts, identifier bytes and stamps that go with requests. CheckRequest settles kind
 * and length first, then the echo request, the destination and, through CheckOptions, the options.
 * Restamp belongs after acceptance: it writes a fresh checksum, which would hide a bad one from
 * CheckRequest. No state is kept between calls.
 */
#include "platform/posix/ProbeProtocol.h"

#include <cstring>

#include "platform/InternetChecksum.h"

namespace probe {

namespace {

constexpr std::uint8_t kOptionEnd = 0;
constexpr std::uint8_t kOptionRecordRoute = 7;

bool IsUnicast(std::uint32_t networkOrder) {
  // Network order puts the first octet at the lowest address, so b[0] is that octet on any host.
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
  // The length counts type, length and pointer bytes plus 4 per address: 7 for one, 39 for nine.
  // Pointer 4 is the first address slot, counted from 1.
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
  // Only the low 16 bits count: pid 0x12345 gives 0x45, 0x23, so pids 65536 apart share an
  // identifier.
  id[0] = static_cast<std::uint8_t>(pid & 0xFF);
  id[1] = static_cast<std::uint8_t>((pid >> 8) & 0xFF);
}

void Restamp(SendRequest& r, std::uint32_t nowMs) {
  std::memcpy(&r.icmp[8], &nowMs, 4);
  // The checksum field must be zero while the sum is taken, or the old value would be counted in.
  r.icmp[2] = r.icmp[3] = 0;
  plat::PutChecksum(&r.icmp[2], plat::InternetChecksum(r.icmp, kEchoLength));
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
  // Copied out because the message buffer need not be aligned for SendRequest; the exact length
  // check above keeps the copy within the message.
  std::memcpy(&r, bytes, sizeof r);
  if (r.reserved != 0) return kBadSize;
  if (r.icmp[0] != 8 || r.icmp[1] != 0) return kNotEchoRequest;
  // Summed with its own checksum in place, an intact request gives 0.
  if (plat::InternetChecksum(r.icmp, kEchoLength) != 0) return kBadChecksum;
  // Type, code, checksum, identifier, sequence number and stamp; then zeros.
  for (std::size_t i = 12; i < kEchoLength; ++i)
    if (r.icmp[i] != 0) return kNotEngineData;
  if (r.icmp[4] != id[0] || r.icmp[5] != id[1]) return kForeignIdentifier;
  if (!IsUnicast(r.dest)) return kNotUnicast;
  if (r.optionsLen > kMaxOptions) return kBadSize;
  const std::uint8_t options = CheckOptions(r.options, r.optionsLen);
  if (options != kAccepted) return options;
  // Bytes beyond optionsLen must be zero too; with optionsLen 0 that is all 40.
  for (std::size_t i = r.optionsLen; i < kMaxOptions; ++i)
    if (r.options[i] != 0) return kBadSize;
  return kAccepted;
}

}  // namespace probe
