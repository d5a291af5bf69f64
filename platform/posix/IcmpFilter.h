// The kernel socket filter of the raw ICMP socket: it lets through only echo
// replies that carry our identifier and ICMP errors that quote one of our
// echo requests, so that no other program's traffic reaches the engine.
#pragma once

#include <linux/filter.h>

#include <cstdint>

namespace plat {

// The classic BPF program for datagrams that start with their IPv4 header.
// idByte0 and idByte1 are the identifier's two bytes as they stand on the
// wire (offsets 4 and 5 of the echo request). An error passes only when it
// quotes the whole 8-byte ICMP header of the request, as the kernel asks of
// the errors it gives a ping socket.
constexpr unsigned kEchoFilterLength = 25;
void FillEchoFilterProgram(sock_filter (&program)[kEchoFilterLength], std::uint8_t idByte0,
                           std::uint8_t idByte1);

// Attaches that program to fd; false (errno set) when the kernel refuses it.
bool AttachEchoFilter(int fd, std::uint8_t idByte0, std::uint8_t idByte1);

}  // namespace plat
