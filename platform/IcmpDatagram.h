// What an ICMP datagram over IPv4 is to Tessaly, written once for every
// path: the IPv4 header and ICMP error that the platform builds where the
// system gives it fields and not the datagram (the ping socket, the
// Windows ICMP helper), the one rule for which datagrams are about our own
// echo requests, what the raw socket's type filter drops, and how far apart
// an ordinary user's requests go out. The kernel filter of the raw socket
// (platform/posix/IcmpFilter.h) applies the same rule.
//
// Plain C-library code, with no system header: tessaly-probe links it, and
// so does the Windows platform.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>

#include "platform/InternetChecksum.h"

namespace plat {

constexpr std::uint8_t kIcmpEchoReply = 0;
constexpr std::uint8_t kIcmpUnreachable = 3;
constexpr std::uint8_t kIcmpSourceQuench = 4;
constexpr std::uint8_t kIcmpEchoRequest = 8;
constexpr std::uint8_t kIcmpTimeExceeded = 11;
constexpr std::uint8_t kIcmpParameterProblem = 12;
constexpr std::uint8_t kProtocolIcmp = 1;

constexpr std::size_t kIpv4HeaderLength = 20;  // without options
constexpr std::size_t kMaxIpv4Options = 40;
constexpr std::size_t kMaxIpv4HeaderLength = kIpv4HeaderLength + kMaxIpv4Options;
constexpr std::size_t kIcmpHeaderLength = 8;

// The errors that can be about one of our requests: they quote it.
// A redirect says the datagram went on, not that it failed.
constexpr bool IsErrorAboutARequest(std::uint8_t type) {
  return type == kIcmpUnreachable || type == kIcmpSourceQuench || type == kIcmpTimeExceeded ||
         type == kIcmpParameterProblem;
}

// The ICMP types a raw ICMP socket's ICMP_FILTER drops (a bit each): all
// but echo replies and the errors above, so that our own echo requests,
// which Linux hands a raw socket over loopback, never reach the engine.
constexpr std::uint32_t kIcmpFilterDropped =
    ~((1u << kIcmpEchoReply) | (1u << kIcmpUnreachable) | (1u << kIcmpSourceQuench) |
      (1u << kIcmpTimeExceeded) | (1u << kIcmpParameterProblem));

// The least time between two requests of a user who is not root (not an
// administrator on Windows): iputils ping's for users.
constexpr std::int64_t kUserIntervalNs = 2000000;

// CLOCK_MONOTONIC in nanoseconds: the clock of the engine's stamps on
// Linux, of the probe's arrivals and of the pacing.
inline std::int64_t MonotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The offset of the echo header a datagram (IPv4 header first, as a raw
// socket gives it) is about: an echo reply's own, or that of the echo
// request an ICMP error above quotes, its IPv4 header and at least its
// whole 8-byte ICMP header. 0 for any other datagram, one too short to
// hold what it claims included, or one whose header is below 20 bytes.
std::size_t EchoHeaderAbout(const std::uint8_t* datagram, std::size_t len);

// Whether a datagram is about our own echo requests: an echo reply with
// identifier `id`, or an ICMP error quoting an echo request with it. `id`
// is the identifier's two bytes as they stand on the wire (offsets 4 and 5
// of the echo header). Everything else, our own echo requests seen on
// loopback included, is not.
bool IsAboutOurRequests(const std::uint8_t* datagram, std::size_t len, const std::uint8_t id[2]);

// The fields of an IPv4 header (protocol ICMP).
struct Ipv4Header {
  std::uint32_t src = 0;  // network order
  std::uint32_t dst = 0;  // network order
  std::uint8_t ttl = 0;
  std::uint8_t tos = 0;
  std::uint8_t flags = 0;  // the three flag bits, DF as 2
  const std::uint8_t* options = nullptr;  // at most 40 bytes are used
  std::size_t optionsLen = 0;
};

// Writes the header of a datagram with payloadLen bytes after it: the
// options padded with zeros to whole words, the total length counting
// header and payload, the checksum filled in. Gives its length (20 to 60).
std::size_t PutIpv4Header(std::uint8_t (&out)[kMaxIpv4HeaderLength], const Ipv4Header& header,
                          std::size_t payloadLen);

// An ICMP error about one of our requests, as the reporter sends it.
struct IcmpError {
  std::uint8_t type = 0;
  std::uint8_t code = 0;
  std::uint32_t info = 0;  // the next-hop MTU (unreachable, code 4) or the pointer (parameter problem)
  Ipv4Header request;      // the request's own header, as it went out
  std::size_t requestLen = 0;  // the request's ICMP length as that header gives it
  const std::uint8_t* quoted = nullptr;  // what the reporter quotes of the request's ICMP message
  std::size_t quotedLen = 0;
};

// The ICMP message's length: 8 bytes, the request's header, the quote.
std::size_t IcmpErrorLength(const IcmpError& error);
// Writes it at `out` (IcmpErrorLength bytes), checksum filled in.
void PutIcmpError(std::uint8_t* out, const IcmpError& error);

}  // namespace plat
