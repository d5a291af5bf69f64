// The ICMP datagram ("ping") socket seen as a raw ICMP socket. The kernel
// gives a ping socket the ICMP message alone and reports ICMP errors on the
// error queue; the engine expects whole IPv4 datagrams as a raw socket
// delivers them. This puts the IPv4 header back in front, from what the
// kernel tells with each message, and turns each queued error into the
// datagram the reporting router sent.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace plat {

// What the IPv4 header of a datagram carried, as far as the kernel reports it.
struct Ipv4Fields {
  in_addr src{};
  in_addr dst{};
  std::uint8_t ttl = 64;
  std::uint8_t tos = 0;
  std::vector<std::uint8_t> options;  // as received; at most 40 bytes used
};

// An IPv4 header (protocol ICMP, header checksum filled in) followed by the
// payload. The header length counts the options, padded to whole words;
// the total length counts header and payload.
std::vector<std::uint8_t> WithIpv4Header(const Ipv4Fields& fields, const std::uint8_t* payload,
                                         std::size_t payloadLen);

// An ICMP error as a raw socket receives it: the reporter's header, then the
// error message, quoting our request's IPv4 header and what the reporter
// quoted of the request itself.
struct IcmpErrorReport {
  Ipv4Fields outer;             // src is the reporting router
  std::uint8_t type = 0;
  std::uint8_t code = 0;
  std::uint32_t info = 0;       // next-hop MTU or parameter pointer
  in_addr requestSrc{};
  in_addr requestDst{};
  std::uint8_t requestTtl = 64;
  std::vector<std::uint8_t> quoted;  // the start of our echo request
};
std::vector<std::uint8_t> BuildErrorDatagram(const IcmpErrorReport& report);

// How the socket's identifier stands to the engine's, and what its receive
// stamps tell.
struct PingIdentity {
  bool bBound = false;
  bool bRewrite = false;  // replies carry `kernel`; the engine wants `engine`
  std::uint8_t engine[2] = {0, 0};
  std::uint8_t kernel[2] = {0, 0};
  // Receive stamps were seen on before the first request (WaitForReceiveStamps),
  // so every stamp is an arrival's: the socket holds them on.
  bool bStampsOn = false;
};

// One datagram ready for the engine.
struct PingDatagram {
  std::vector<std::uint8_t> bytes;
  sockaddr_in from{};
  std::int64_t stampNs = 0;  // the kernel's receive stamp (CLOCK_REALTIME)
  // The stamp was taken as the datagram came in, not as it was read: the
  // kernel stamps a datagram that came before its receive stamps were on
  // when it is read. Where they were not seen on, a stamp no earlier than
  // the read is taken for one of those.
  bool bArrivalStamp = false;
  bool bReply = false;  // from the receive queue, not the error queue
};

// Whether a came in before b, as far as the socket tells: by their arrival
// stamps, which the kernel takes at one point for both queues; a datagram
// without one came before the stamps were on, so before any that has one.
// Two without one cannot be ordered, and this says no.
bool CameBefore(const PingDatagram& a, const PingDatagram& b);

// Receive stamps are on once a socket asks for them, but the kernel turns
// them on a little later, from a work queue, when no socket had them on.
// Waits (100 ms at most) until a datagram over loopback comes
// stamped on arrival; false where it could not tell.
bool WaitForReceiveStamps();

// Turns on everything the header needs to be rebuilt (TTL, options, type of
// service, destination, errors, arrival times). false with errno on failure.
bool PreparePingSocket(int fd);

// Binds the socket to the port that is the identifier's wire bytes, so that
// the kernel sends and matches that identifier, and holds the identifier's
// reservation (IcmpIdentifier.h; *reservation, the descriptor to close with
// the socket); where another run or another socket holds it, the next free
// one, and replies are given the engine's back. false (errno; EADDRINUSE:
// every one is held) leaves the socket unbound.
bool BindPingSocket(int fd, const std::uint8_t id[2], PingIdentity& identity, int* reservation);

// Moves every ICMP error on the error queue into `pending`, as raw-socket
// datagrams: those that the raw socket's filter passes, up to a bound.
// `pending` is kept in arrival order (CameBefore).
// Emptying the queue leaves the socket no pending error. false (errno) on
// failure.
bool QueuePingErrors(int fd, const PingIdentity& identity, std::deque<PingDatagram>& pending);
// Whether an error report waits on the error queue.
bool PingErrorQueued(int fd);
// Whether errno e may be an ICMP error report's, left pending on the socket
// and given by the next receive or send in place of its own outcome.
bool IsReportedError(int e);
// After a send on a socket whose bind was refused: the port the kernel
// bound it to is the identifier on the wire. Its reservation is then the
// caller's to take.
bool LearnPingIdentifier(int fd, PingIdentity& identity);

enum class PingFetch { Got, Empty, Failed };

// Takes the next datagram, reply or error, in the order the kernel took
// them in. Errors read from the error queue, and the one reply read ahead
// to be weighed against them, wait in `pending`. Failed leaves errno set.
PingFetch TakePingDatagram(int fd, const PingIdentity& identity,
                           std::deque<PingDatagram>& pending, PingDatagram& out);

// Throws away everything queued on a socket, errors included.
void DrainSocket(int fd);

}  // namespace plat
