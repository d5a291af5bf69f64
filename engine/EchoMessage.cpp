#include "engine/EchoMessage.h"

#include <bit>
#include <cstring>

namespace echo {

namespace {

void PutLe16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}

void PutLe32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::uint16_t Checksum(const void* pData, int nSize) {
  const auto* p = static_cast<const unsigned char*>(pData);
  std::uint32_t sum = 0;
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Every request is summed once: four bytes at a time are two of the
    // little-endian 16-bit words below, and the ones' complement sum does
    // not mind in which order or grouping its words are added.
    std::uint64_t wide = 0;
    for (; i + 3 < nSize; i += 4) {
      std::uint32_t four;
      std::memcpy(&four, p + i, sizeof four);
      wide += four;
    }
    while ((wide >> 32) != 0) wide = (wide & 0xFFFFFFFF) + (wide >> 32);
    sum = static_cast<std::uint32_t>((wide & 0xFFFF) + (wide >> 16));
  }
  if (nSize > 1) {
    for (; i + 1 < nSize; i += 2)
      sum += static_cast<std::uint32_t>(p[i] | (p[i + 1] << 8));
  }
  if (nSize > 0 && (nSize & 1) != 0) sum += p[nSize - 1];
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum += sum >> 16;
  return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

void BuildRequest(char* pBuf, std::size_t nBufSize, std::uint16_t wIdentifier) {
  std::memset(pBuf, 0, nBufSize);
  PutLe16(pBuf + kSequenceOffset, 0);
  PutLe16(pBuf + kChecksumOffset, 0);
  PutLe16(pBuf + kIdentifierOffset, wIdentifier);
  pBuf[0] = static_cast<char>(kTypeEchoRequest);
  pBuf[1] = 0;
}

void StampRequest(char* pBuf, int nPacketLen, std::uint16_t wSeq, std::uint32_t dwTick) {
  PutLe16(pBuf + kChecksumOffset, 0);
  PutLe32(pBuf + kStampOffset, dwTick);
  PutLe16(pBuf + kSequenceOffset, wSeq);
  PutLe16(pBuf + kChecksumOffset, Checksum(pBuf, nPacketLen));
}

std::uint16_t ReadIdentifier(const char* pIcmp) {
  const auto* p = reinterpret_cast<const unsigned char*>(pIcmp + kIdentifierOffset);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadStamp(const char* pIcmp) {
  const auto* p = reinterpret_cast<const unsigned char*>(pIcmp + kStampOffset);
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace echo
