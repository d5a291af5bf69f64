/*
 * Writes the fields of an echo request and reads them back from a reply. BuildRequest lays down
 * the fixed part once, then StampRequest renews stamp, sequence and checksum before a send. Fields
 * move byte by byte, so the buffer needs no alignment.
 */
#include "engine/EchoMessage.h"

#include <cstring>

#include "platform/InternetChecksum.h"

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
  // A negative size counts as 0; cast directly, it would become a huge length.
  return plat::InternetChecksum(pData, nSize > 0 ? static_cast<std::size_t>(nSize) : 0);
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
  // The field must be 0 while it is summed, or the previous send's checksum would enter the new
  // one.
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
  // Widened before the shift: a top byte of 0x80 or more would not fit an int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace echo
