// tessaly-probe's reading of its client's messages: any bytes at all are
// either refused with a reason or are a sync or a request that is exactly
// one of the engine's echo requests, and the datagram check beside it never
// reads past what it is given. Giving a datagram another run's identifier in
// place of ours, and ours back, reads and writes nothing past it either,
// keeps a checksum that verified verifying, and leaves a datagram about our
// requests one about the other identifier's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/IcmpIdentifier.h"
#include "platform/ProbeProtocol.h"

namespace {

const std::uint8_t kId[2] = {0x39, 0x30};
const std::uint8_t kOther[2] = {0xC7, 0x02};

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

std::uint16_t Sum(const std::uint8_t* p, std::size_t n) {
  std::uint32_t sum = 0;
  for (; n > 1; p += 2, n -= 2) sum += static_cast<std::uint32_t>(p[0] | (p[1] << 8));
  if (n == 1) sum += p[0];
  while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so that a read past the end is seen.
  std::vector<std::uint8_t> message(data, data + size);
  bool isSync = false;
  const std::uint8_t refusal = probe::CheckRequest(message.data(), message.size(), kId, &isSync);
  if (std::strlen(probe::RefusalText(refusal)) == 0) Broken("a refusal without a text");
  if (refusal == probe::kAccepted && isSync && !(size == 1 && data[0] == probe::kSync)) Broken("a sync of the wrong form");
  if (refusal == probe::kAccepted && !isSync) {
    if (size != sizeof(probe::SendRequest)) Broken("a request of the wrong size");
    probe::SendRequest r;
    std::memcpy(&r, data, sizeof r);
    if (r.kind != probe::kSend || r.icmp[0] != 8 || r.icmp[1] != 0) Broken("not an echo request");
    if (Sum(r.icmp, sizeof r.icmp) != 0) Broken("a checksum that does not verify");
    if (r.icmp[4] != kId[0] || r.icmp[5] != kId[1]) Broken("another identifier");
    for (std::size_t i = 12; i < sizeof r.icmp; ++i)
      if (r.icmp[i] != 0) Broken("data of the client's own");
    const auto* dest = reinterpret_cast<const std::uint8_t*>(&r.dest);
    // 0.0.0.0 is the local host; the rest of 0/8 is nobody's.
    if ((dest[0] == 0 && r.dest != 0) || dest[0] >= 224) Broken("not a unicast destination");
    if (r.optionsLen > probe::kMaxOptions) Broken("options past the header");
    if (r.optionsLen > 0 && r.options[0] != 7) Broken("an option other than record route");
  }
  const bool bOurs = probe::IsAboutOurRequests(message.data(), message.size(), kId);

  std::vector<std::uint8_t> rewritten(message);
  plat::RewriteDatagramIdentifier(rewritten.data(), rewritten.size(), kId, kOther);
  const std::size_t h = size > 0 ? static_cast<std::size_t>(data[0] & 0x0F) * 4 : 0;
  if (size >= h + 8) {
    if (Sum(message.data() + h, size - h) == 0 && Sum(rewritten.data() + h, size - h) != 0)
      Broken("a checksum that verified no longer does");
    if (bOurs && !probe::IsAboutOurRequests(rewritten.data(), rewritten.size(), kOther))
      Broken("a datagram about ours is not about the other identifier once rewritten");
  }
  return 0;
}
