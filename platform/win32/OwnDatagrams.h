// Which received datagrams concern our own echo requests: the rule that the
// Linux raw socket leaves to a kernel filter, applied by the Windows platform
// itself, which has no such filter to install.
#pragma once

#include <cstdint>

namespace plat {

// True for an IPv4 datagram (header first, as a raw socket gives it) that
// is an echo reply carrying our identifier, or an ICMP error (destination
// unreachable, source quench, time exceeded, parameter problem) quoting an
// echo request with our identifier. idByte0 and idByte1 are the
// identifier's bytes as they stand on the wire, at offsets 4 and 5 of the
// request. Everything else, our own echo requests seen on loopback
// included, is false.
bool IsAboutOurRequest(const std::uint8_t* datagram, int nBytes, std::uint8_t idByte0,
                       std::uint8_t idByte1);

}  // namespace plat
