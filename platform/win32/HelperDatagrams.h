// The datagram a raw ICMP socket would have received, rebuilt from what the
// system's ICMP helper (IcmpSendEcho2) says of one echo request. The helper
// is Windows' way to ping without an administrator; it gives the answer as
// fields, and the engine reads datagrams. Plain code: no system headers.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

// The helper's statuses that stand for an ICMP message (ipexport.h).
namespace helper_status {
constexpr std::uint32_t kSuccess = 0;
constexpr std::uint32_t kBufferTooSmall = 11001;
constexpr std::uint32_t kNetUnreachable = 11002;
constexpr std::uint32_t kHostUnreachable = 11003;
constexpr std::uint32_t kProtocolUnreachable = 11004;
constexpr std::uint32_t kPortUnreachable = 11005;
constexpr std::uint32_t kPacketTooBig = 11009;
constexpr std::uint32_t kTimedOut = 11010;
constexpr std::uint32_t kTtlExpiredTransit = 11013;
constexpr std::uint32_t kTtlExpiredReassembly = 11014;
constexpr std::uint32_t kParameterProblem = 11015;
constexpr std::uint32_t kSourceQuench = 11016;
constexpr std::uint32_t kGeneralFailure = 11050;
}  // namespace helper_status

// Whether the status stands for an ICMP message (an answer, or an error
// about the request).
bool IsIcmpStatus(std::uint32_t status);

// One answer, as the helper gives it.
struct HelperReply {
  std::uint32_t status = helper_status::kSuccess;
  std::uint32_t address = 0;  // who answered, network order
  std::uint8_t ttl = 0;
  std::uint8_t tos = 0;
  std::uint8_t flags = 0;              // the IP header's flags, as the helper has them
  std::vector<std::uint8_t> options;   // the IP options that came back
  std::vector<std::uint8_t> data;      // the echoed data
};

// The IPv4 datagram for reply to request (the ICMP echo request the engine
// sent, header first, nRequest bytes) sent to destination (network order):
// an echo reply with the request's identifier and sequence and the echoed
// data, or the ICMP error that the status stands for, quoting the request's
// header and first eight bytes. Empty when the status stands for no datagram
// (the helper's own time-out, or a failure of its own).
std::vector<std::uint8_t> RebuildDatagram(const HelperReply& reply, const std::uint8_t* request,
                                          int nRequest, std::uint32_t destination);

}  // namespace plat
