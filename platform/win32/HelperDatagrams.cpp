#include "platform/win32/HelperDatagrams.h"

#include "platform/IcmpDatagram.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

constexpr int kIcmpHeader = static_cast<int>(kIcmpHeaderLength);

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

// The datagram: its IPv4 header, then the ICMP message.
std::vector<std::uint8_t> WithHeader(const Ipv4Header& header, const std::vector<std::uint8_t>& payload) {
  std::uint8_t h[kMaxIpv4HeaderLength];
  const std::size_t n = PutIpv4Header(h, header, payload.size());
  std::vector<std::uint8_t> datagram(h, h + n);
  datagram.insert(datagram.end(), payload.begin(), payload.end());
  return datagram;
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
  std::vector<std::uint8_t> icmp;
  if (reply.status == helper_status::kSuccess) {
    icmp.assign(kIcmpHeader, 0);
    icmp[0] = kind.type;
    icmp[1] = kind.code;
    // The identifier and sequence are the request's: the helper answers
    // only to its own request, whatever the wire carried.
    std::copy_n(request + 4, 4, icmp.begin() + 4);
    icmp.insert(icmp.end(), reply.data.begin(), reply.data.end());
    PutChecksum(&icmp[2], InternetChecksum(icmp.data(), icmp.size()));
  } else {
    // An error quotes the header of the request as it went out and the
    // first eight bytes of its ICMP message. What the helper does not say
    // of it (our own address, its TTL) stays zero.
    IcmpError error;
    error.type = kind.type;
    error.code = kind.code;
    error.request.dst = destination;
    error.requestLen = static_cast<std::size_t>(nRequest);
    error.quoted = request;
    error.quotedLen = kIcmpHeader;
    icmp.resize(IcmpErrorLength(error));
    PutIcmpError(icmp.data(), error);
  }
  Ipv4Header header;
  header.src = reply.address;
  header.ttl = reply.ttl;
  header.tos = reply.tos;
  header.flags = reply.flags;
  header.options = reply.options.data();
  header.optionsLen = reply.options.size();
  return WithHeader(header, icmp);
}

}  // namespace plat
