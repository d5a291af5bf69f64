// The raw ICMP socket of a process that holds the right itself (root's).
// The kernel hands it every ICMP datagram that reaches the host; the type
// filter and, from the first request on, the identifier's socket filter
// keep out what is not about this run's requests.
#include <linux/icmp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/IcmpDatagram.h"
#include "platform/posix/IcmpFilter.h"
#include "platform/posix/IcmpIdentifier.h"
#include "platform/posix/PingSocket.h"
#include "platform/posix/SocketPath.h"

namespace plat {

namespace {

class RawSocketPath final : public KernelSocket {
 public:
  using KernelSocket::KernelSocket;

  int Send(const void* buf, int len, int flags, const sockaddr* to, int tolen) override {
    if (!m_swap.Known() && len >= 8 && !BeforeFirstRequest(static_cast<const std::uint8_t*>(buf))) return SOCKET_ERROR;
    return KernelSocket::Send(m_swap.Outgoing(buf, len, m_scratch), len, flags, to, tolen);
  }

  int TryReceive(void* buf, int len, int flags, sockaddr* from, int* fromlen) override {
    const int n = KernelSocket::TryReceive(buf, len, flags, from, fromlen);
    if (n >= 0) m_swap.Incoming(buf, static_cast<std::size_t>(n));
    return n;
  }

 private:
  // The identifier is known once the engine hands over its first request;
  // the one on the wire is the first from it on that no other run holds.
  bool BeforeFirstRequest(const std::uint8_t* icmp) {
    std::uint16_t wire = 0;
    m_reservation = ReserveFreeIdentifier(WireIdentifier(icmp + 4), &wire);
    if (m_reservation < 0) {
      FailForIdentifier(errno);
      return false;
    }
    std::uint8_t wireId[2];
    WireBytes(wire, wireId);
    // Whatever came in before the filter was on is nobody's reply to us.
    if (AttachEchoFilter(m_fd, wireId[0], wireId[1])) DrainSocket(m_fd);
    m_swap.Learn(icmp + 4, wireId);
    return true;
  }

  IdentifierSwap m_swap;
  std::vector<std::uint8_t> m_scratch;
};

}  // namespace

std::unique_ptr<SocketPath> OpenRawSocketPath(int& lastError, bool* pUnavailable) {
  *pUnavailable = false;
  const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) {
    *pUnavailable = true;
    return nullptr;
  }
  auto path = std::make_unique<RawSocketPath>(fd, lastError);
  // Linux hands a raw ICMP socket the echo requests that this host sends
  // itself over loopback; they are never replies, so keep them out, with
  // every other type that is never about a request of ours. The
  // identifier's filter comes with the first request.
  icmp_filter filter{};
  filter.data = kIcmpFilterDropped;
  if (::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) {
    lastError = MapErrno(errno);
    return nullptr;
  }
  return path;
}

}  // namespace plat
