#include "platform/win32/HelperDatagrams.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

constexpr std::uint8_t kProtocolIcmp = 1;
constexpr int kIpHeader = 20;
constexpr int kIcmpHeader = 8;

struct IcmpKind {
  std::uint8_t type;
  std::uint8_t code;
};

// False for a status that no ICMP message stands behind.
bool KindOf(std::uint32_t status, IcmpKind& kind) {
  using namespace helper_status;
  switch (status) {
    case kSuccess: kind = {0, 0}; return true;
    case kNetUnreachable: kind = {3, 0}; return true;
    case kHostUnreachable: kind = {3, 1}; return true;
    case kProtocolUnreachable: kind = {3, 2}; return true;
    case kPortUnreachable: kind = {3, 3}; return true;
    case kPacketTooBig: kind = {3, 4}; return true;
    case kSourceQuench: kind = {4, 0}; return true;
    case kTtlExpiredTransit: kind = {11, 0}; return true;
    case kTtlExpiredReassembly: kind = {11, 1}; return true;
    case kParameterProblem: kind = {12, 0}; return true;
    default: return false;
  }
}

std::uint16_t Checksum(const std::uint8_t* p, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < n; i += 2) sum += static_cast<std::uint32_t>(p[i] << 8 | p[i + 1]);
  if (n % 2 != 0) sum += static_cast<std::uint32_t>(p[n - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

// An IPv4 header of 20 bytes plus options (padded to whole words) for an
// ICMP message of nPayload bytes, its checksum filled in.
std::vector<std::uint8_t> IpHeader(std::uint8_t tos, std::uint8_t ttl, std::uint8_t flags,
                                   const std::vector<std::uint8_t>& options, std::uint32_t from,
                                   std::uint32_t to, std::size_t nPayload) {
  // The header can carry 40 bytes of options at most.
  const std::size_t nOptions = std::min<std::size_t>((options.size() + 3) / 4 * 4, 40);
  std::vector<std::uint8_t> h(kIpHeader + nOptions, 0);
  h[0] = static_cast<std::uint8_t>(0x40 | (h.size() / 4));
  h[1] = tos;
  Put16(&h[2], static_cast<std::uint16_t>(h.size() + nPayload));
  h[6] = static_cast<std::uint8_t>(flags << 5 & 0xE0);
  h[8] = ttl;
  h[9] = kProtocolIcmp;
  std::memcpy(&h[12], &from, 4);
  std::memcpy(&h[16], &to, 4);
  std::copy_n(options.begin(), std::min(options.size(), nOptions), h.begin() + kIpHeader);
  Put16(&h[10], Checksum(h.data(), h.size()));
  return h;
}

}  // namespace

bool IsIcmpStatus(std::uint32_t status) {
  IcmpKind kind{};
  return KindOf(status, kind);
}

std::vector<std::uint8_t> RebuildDatagram(const HelperReply& reply, const std::uint8_t* request,
                                          int nRequest, std::uint32_t destination) {
  IcmpKind kind{};
  if (!KindOf(reply.status, kind) || request == nullptr || nRequest < kIcmpHeader) return {};
  std::vector<std::uint8_t> icmp(kIcmpHeader, 0);
  icmp[0] = kind.type;
  icmp[1] = kind.code;
  if (reply.status == helper_status::kSuccess) {
    // The identifier and sequence are the request's: the helper answers
    // only to its own request, whatever the wire carried.
    std::copy_n(request + 4, 4, icmp.begin() + 4);
    icmp.insert(icmp.end(), reply.data.begin(), reply.data.end());
  } else {
    // An error quotes the header of the request as it went out and the
    // first eight bytes of its ICMP message. What the helper does not say
    // of it (our own address, its TTL) stays zero.
    const std::vector<std::uint8_t> quoted =
        IpHeader(0, 0, 0, {}, 0, destination, static_cast<std::size_t>(nRequest));
    icmp.insert(icmp.end(), quoted.begin(), quoted.end());
    icmp.insert(icmp.end(), request, request + kIcmpHeader);
  }
  Put16(&icmp[2], Checksum(icmp.data(), icmp.size()));
  std::vector<std::uint8_t> datagram =
      IpHeader(reply.tos, reply.ttl, reply.flags, reply.options, reply.address, 0, icmp.size());
  datagram.insert(datagram.end(), icmp.begin(), icmp.end());
  return datagram;
}

}  // namespace plat
