// tessaly-probe's reading of its client's messages: any bytes at all are
// either refused with a reason or are a sync or a request that is exactly
// one of the engine's echo requests, whose reply and whose errors are then
// about our requests. The one rule of which datagrams are about our
// requests never reads past what it is given, says yes only for a datagram
// that carries our identifier where an echo reply or a quoted echo request
// has it, never for two identifiers at once, and decides on the datagram's
// head alone. Giving a datagram another run's identifier in place of ours,
// and ours back, reads and writes nothing past it either, keeps a checksum
// that verified verifying, and leaves a datagram about our requests one
// about the other identifier's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/IcmpDatagram.h"
#include "platform/posix/IcmpIdentifier.h"
#include "platform/posix/ProbeProtocol.h"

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

// An IPv4 header of 20 bytes, protocol ICMP, in front of `icmp`.
std::vector<std::uint8_t> Ipv4(const std::uint8_t* icmp, std::size_t n) {
  std::vector<std::uint8_t> d(20, 0);
  d[0] = 0x45;
  d[9] = 1;
  d.insert(d.end(), icmp, icmp + n);
  return d;
}

// The datagrams a request that went out can bring back: its echo reply,
// and each error about it quoting its IPv4 header and first 8 bytes.
void CheckWhatComesBack(const probe::SendRequest& r) {
  std::uint8_t reply[sizeof r.icmp];
  std::memcpy(reply, r.icmp, sizeof reply);
  reply[0] = 0;
  if (!plat::IsAboutOurRequests(Ipv4(reply, sizeof reply).data(), 20 + sizeof reply, kId))
    Broken("the reply to an accepted request is not about our requests");
  const std::vector<std::uint8_t> sent = Ipv4(r.icmp, 8);
  for (const std::uint8_t type : {3, 4, 11, 12}) {
    std::vector<std::uint8_t> error(8, 0);
    error[0] = type;
    error.insert(error.end(), sent.begin(), sent.end());
    if (!plat::IsAboutOurRequests(Ipv4(error.data(), error.size()).data(), 20 + error.size(), kId))
      Broken("an error about an accepted request is not about our requests");
  }
}

// What the one rule says yes to: the datagram's identifier is ours where
// the echo header it is about holds it, the other's is not, and its head
// up to that header's end alone decides.
void CheckOurs(const std::vector<std::uint8_t>& d) {
  const std::size_t echo = plat::EchoHeaderAbout(d.data(), d.size());
  if (echo < 20 || echo + 8 > d.size()) Broken("about our requests with no echo header in it");
  if (d[echo + 4] != kId[0] || d[echo + 5] != kId[1]) Broken("about our requests with another identifier");
  if (d[echo] != 0 && d[echo] != 8) Broken("about our requests with no echo message");
  if (plat::IsAboutOurRequests(d.data(), d.size(), kOther)) Broken("about the requests of two identifiers");
  const std::vector<std::uint8_t> head(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(echo + 8));
  if (!plat::IsAboutOurRequests(head.data(), head.size(), kId)) Broken("decided past the echo header");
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
    CheckWhatComesBack(r);
  }
  const bool bOurs = plat::IsAboutOurRequests(message.data(), message.size(), kId);
  if (bOurs) CheckOurs(message);

  std::vector<std::uint8_t> rewritten(message);
  plat::RewriteDatagramIdentifier(rewritten.data(), rewritten.size(), kId, kOther);
  const std::size_t h = size > 0 ? static_cast<std::size_t>(data[0] & 0x0F) * 4 : 0;
  if (size >= h + 8) {
    if (Sum(message.data() + h, size - h) == 0 && Sum(rewritten.data() + h, size - h) != 0)
      Broken("a checksum that verified no longer does");
    if (bOurs && !plat::IsAboutOurRequests(rewritten.data(), rewritten.size(), kOther))
      Broken("a datagram about ours is not about the other identifier once rewritten");
  }
  return 0;
}
