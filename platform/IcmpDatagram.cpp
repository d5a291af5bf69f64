/*
 * Recognises and builds IPv4 datagrams that carry ICMP. For arrivals, EchoHeaderAbout finds the
 * echo header and IsAboutOurRequests compares its identifier. For rebuilt errors, PutIcmpError
 * lays the ICMP header, the request's IPv4 header and the quote end to end, in a buffer the caller
 * sizes with IcmpErrorLength.
 */
#include "platform/IcmpDatagram.h"

#include <cstring>

namespace plat {

namespace {

// The low nibble counts 32-bit words: 0x45 gives 20 bytes.
std::size_t HeaderLength(const std::uint8_t* ip) { return static_cast<std::size_t>(ip[0] & 0x0F) * 4; }

void PutBig16(std::uint8_t* at, std::size_t value) {
  at[0] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  at[1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

std::size_t EchoHeaderAbout(const std::uint8_t* d, std::size_t len) {
  if (d == nullptr || len < 1) return 0;
  const std::size_t h = HeaderLength(d);
  if (h < kIpv4HeaderLength || len < h + kIcmpHeaderLength) return 0;
  const std::uint8_t type = d[h];
  if (type == kIcmpEchoReply) return h;
  if (!IsErrorAboutARequest(type)) return 0;
  // Without options the quoted IPv4 header starts at 28 and its echo header at 48.
  const std::size_t quoted = h + kIcmpHeaderLength;
  if (len < quoted + kIpv4HeaderLength || d[quoted + 9] != kProtocolIcmp) return 0;
  const std::size_t qh = HeaderLength(d + quoted);
  if (qh < kIpv4HeaderLength || len < quoted + qh + kIcmpHeaderLength) return 0;
  return d[quoted + qh] == kIcmpEchoRequest ? quoted + qh : 0;
}

bool IsAboutOurRequests(const std::uint8_t* d, std::size_t len, const std::uint8_t id[2]) {
  const std::size_t echo = EchoHeaderAbout(d, len);
  // A found offset is at least 20, so 0 can mean none; the whole echo header is known to fit.
  return echo != 0 && d[echo + 4] == id[0] && d[echo + 5] == id[1];
}

std::size_t PutIpv4Header(std::uint8_t (&out)[kMaxIpv4HeaderLength], const Ipv4Header& header,
                          std::size_t payloadLen) {
  const std::size_t optionsLen = header.optionsLen < kMaxIpv4Options ? header.optionsLen : kMaxIpv4Options;
  // Rounds up to whole words: 5 option bytes take 8, so h is 28 and the first byte 0x47.
  const std::size_t h = kIpv4HeaderLength + (optionsLen + 3) / 4 * 4;
  std::memset(out, 0, h);
  out[0] = static_cast<std::uint8_t>(0x40 | (h / 4));
  out[1] = header.tos;
  const std::size_t total = h + payloadLen;
  // Caps the length, which would otherwise wrap in 16 bits.
  PutBig16(&out[2], total < 0xFFFF ? total : 0xFFFF);
  out[6] = static_cast<std::uint8_t>((header.flags << 5) & 0xE0);
  out[8] = header.ttl;
  out[9] = kProtocolIcmp;
  std::memcpy(&out[12], &header.src, 4);
  std::memcpy(&out[16], &header.dst, 4);
  if (optionsLen > 0) std::memcpy(&out[kIpv4HeaderLength], header.options, optionsLen);
  // Must come last: it sums the finished header while its own field is still zero.
  PutChecksum(&out[10], InternetChecksum(out, h));
  return h;
}

std::size_t IcmpErrorLength(const IcmpError& e) {
  std::uint8_t scratch[kMaxIpv4HeaderLength];
  // Builds the header only for its length, so both functions agree on option padding.
  return kIcmpHeaderLength + PutIpv4Header(scratch, e.request, e.requestLen) + e.quotedLen;
}

void PutIcmpError(std::uint8_t* out, const IcmpError& e) {
  std::uint8_t request[kMaxIpv4HeaderLength];
  const std::size_t qh = PutIpv4Header(request, e.request, e.requestLen);
  std::memset(out, 0, kIcmpHeaderLength);
  out[0] = e.type;
  out[1] = e.code;
  if (e.type == kIcmpUnreachable && e.code == 4)
    PutBig16(&out[6], e.info & 0xFFFF);
  else if (e.type == kIcmpParameterProblem)
    out[4] = static_cast<std::uint8_t>(e.info);
  std::memcpy(out + kIcmpHeaderLength, request, qh);
  if (e.quotedLen > 0) std::memcpy(out + kIcmpHeaderLength + qh, e.quoted, e.quotedLen);
  PutChecksum(&out[2], InternetChecksum(out, kIcmpHeaderLength + qh + e.quotedLen));
}

}  // namespace plat
