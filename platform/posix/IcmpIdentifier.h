// Which ICMP echo identifier a run uses, and the engine's own given back.
//
// A raw ICMP socket is handed every echo reply and error that reaches the
// host, and tells them apart by the identifier alone; the engine derives
// its identifier from its process id, which any other process whose id is
// the same modulo 65,536 shares. So every run reserves the identifier it
// sends on the wire for as long as its socket is open: it binds a Unix
// socket to the name "tessaly-icmp-identifier-XXXX" (the identifier as four
// hex digits, in network order) in the abstract namespace, which is one per
// network namespace. The kernel lets one socket at a time hold a name, a
// name goes with the last descriptor of the socket that holds it, and no
// process of any user can take it from it. Where the engine's identifier is
// held already, the run takes the next free one and the platform puts it in
// place of the engine's in each request and gives the engine's back in
// each reply and in each error's quote, checksums mended.
//
// Only Tessaly's programs take part: another program's raw socket (a ping
// run as root, say) is not kept from an identifier a run holds.
//
// Plain C-library code: the probe links it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// The identifier's two bytes as they stand on the wire (offsets 4 and 5
// of the echo request) as one number: the first byte is the high one.
inline std::uint16_t WireIdentifier(const std::uint8_t id[2]) {
  return static_cast<std::uint16_t>((id[0] << 8) | id[1]);
}
inline void WireBytes(std::uint16_t wire, std::uint8_t id[2]) {
  id[0] = static_cast<std::uint8_t>(wire >> 8);
  id[1] = static_cast<std::uint8_t>(wire & 0xFF);
}

// Holds the name of identifier `wire`: the descriptor that holds it
// (close-on-exec), or -1 with errno (EADDRINUSE: another socket holds it).
int ReserveIdentifier(std::uint16_t wire);

// Holds the first free identifier from `first` on (wrapping round, 0 left
// out, since a ping socket cannot bind it): the descriptor, with *wire set,
// or -1 with errno (EADDRINUSE: every one is held). `usable`, when given,
// is asked about each identifier held here before it is kept, and false
// gives it up again and goes on (a ping socket whose port another socket
// has); with errno other than EADDRINUSE it ends the search.
int ReserveFreeIdentifier(std::uint16_t first, std::uint16_t* wire,
                          bool (*usable)(std::uint16_t wire, void* context) = nullptr,
                          void* context = nullptr);

// The abstract name of identifier `wire`, without its leading 0 byte, as
// /proc/net/unix shows it after an '@'.
void IdentifierName(std::uint16_t wire, char (&name)[32]);

// In a datagram as a raw socket gives it (IPv4 header first): one about
// the requests with identifier `from` (IsAboutOurRequests,
// platform/IcmpDatagram.h) is given `to` instead, its checksums mended.
// Anything else is left as it is.
void RewriteDatagramIdentifier(std::uint8_t* datagram, std::size_t len, const std::uint8_t from[2],
                               const std::uint8_t to[2]);

// An ICMP echo message (no IPv4 header) given identifier `to`, its
// checksum mended.
void RewriteEchoIdentifier(std::uint8_t* icmp, std::size_t len, const std::uint8_t to[2]);

}  // namespace plat
