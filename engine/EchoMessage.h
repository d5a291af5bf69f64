// The echo request's byte layout and the Internet checksum. The identifier,
// sequence number, stamp and checksum are kept in this host's own
// (little-endian) order: the answering host echoes them untouched, and the
// checksum comes out right on the wire all the same.
#pragma once

#include <cstddef>
#include <cstdint>

namespace echo {

constexpr int kHeaderSize = 8;   // type, code, checksum, identifier, sequence
constexpr int kStampSize = 4;
constexpr int kMaxIpHeader = 60;
constexpr unsigned char kTypeEchoReply = 0;
constexpr unsigned char kTypeEchoRequest = 8;

constexpr int kChecksumOffset = 2;
constexpr int kIdentifierOffset = 4;
constexpr int kSequenceOffset = 6;
constexpr int kStampOffset = 8;

// RFC 1071 over nSize bytes read as little-endian 16-bit units; an odd last
// byte is the low byte of a unit whose high byte is 0.
std::uint16_t Checksum(const void* pData, int nSize);

// Zeroes the buffer and writes the fixed part: type 8, code 0, identifier,
// sequence 0, checksum 0.
void BuildRequest(char* pBuf, std::size_t nBufSize, std::uint16_t wIdentifier);

// Stamps the request before a send: sequence, tick and a fresh checksum
// over the first nPacketLen bytes.
void StampRequest(char* pBuf, int nPacketLen, std::uint16_t wSeq, std::uint32_t dwTick);

// Fields of an ICMP message that starts at pIcmp, as stored.
std::uint16_t ReadIdentifier(const char* pIcmp);
std::uint32_t ReadStamp(const char* pIcmp);

}  // namespace echo
