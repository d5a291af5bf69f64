// The Internet checksum (RFC 1071), the one every ICMP message and IPv4
// header of Tessaly carries: the engine's requests, the datagrams the
// platform rebuilds and the probe's checks. Header only and plain C-library
// code, so that the engine can use it without the rest of the platform and
// tessaly-probe without the C++ library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plat {

// The checksum of len bytes read as little-endian 16-bit words (an odd
// last byte is the low byte of a word whose high byte is 0). Stored
// little-endian (PutChecksum) at its place in the message, the message
// then sums to 0.
inline std::uint16_t InternetChecksum(const void* data, std::size_t len) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint64_t sum = 0;
  std::size_t i = 0;
  // Four bytes at a time are two of the words below: the ones' complement
  // sum does not mind how its words are grouped. Every request is summed.
  for (; i + 3 < len; i += 4)
    sum += static_cast<std::uint32_t>(p[i] | (p[i + 1] << 8) | (p[i + 2] << 16)) |
           (static_cast<std::uint32_t>(p[i + 3]) << 24);
  for (; i + 1 < len; i += 2) sum += static_cast<std::uint32_t>(p[i] | (p[i + 1] << 8));
  if (i < len) sum += p[i];
  while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

// Writes a checksum at `at` as it stands in the message.
inline void PutChecksum(std::uint8_t* at, std::uint16_t sum) {
  at[0] = static_cast<std::uint8_t>(sum & 0xFF);
  at[1] = static_cast<std::uint8_t>(sum >> 8);
}

}  // namespace plat
