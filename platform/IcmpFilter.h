// The kernel socket filter of the raw ICMP socket: it lets through only echo
// replies that carry our identifier and ICMP errors that quote one of our
// echo requests, so that no other program's traffic reaches the engine.
#pragma once

#include <linux/filter.h>

#include <cstdint>
#include <vector>

namespace plat {

// The classic BPF program for datagrams that start with their IPv4 header.
// idByte0 and idByte1 are the identifier's two bytes as they stand on the
// wire (offsets 4 and 5 of the echo request).
std::vector<sock_filter> EchoFilterProgram(std::uint8_t idByte0, std::uint8_t idByte1);

// Attaches that program to fd; false (errno set) when the kernel refuses it.
bool AttachEchoFilter(int fd, std::uint8_t idByte0, std::uint8_t idByte1);

}  // namespace plat
