// The ICMP datagram ("ping") socket, wherever the system allows this user
// one (net.ipv4.ping_group_range): the kernel keeps the identifier and
// gives it the replies and errors about its requests alone, and
// PingSocket.h turns what it gives into the datagrams a raw socket would
// have received.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "platform/posix/IcmpIdentifier.h"
#include "platform/posix/PingSocket.h"
#include "platform/posix/SocketPath.h"

namespace plat {

namespace {

class PingSocketPath final : public KernelSocket {
 public:
  PingSocketPath(int fd, int& lastError, bool bStampsOn) : KernelSocket(fd, lastError) {
    m_identity.bStampsOn = bStampsOn;
  }

  int Send(const void* buf, int len, int flags, const sockaddr* to, int tolen) override;
  int TryReceive(void* buf, int len, int flags, sockaddr* from, int* fromlen) override;

 private:
  bool m_bBindTried = false;
  PingIdentity m_identity;            // how its identifier maps to ours
  std::deque<PingDatagram> m_pending;  // errors not yet handed out
};

// The first request binds the socket to the engine's identifier. A
// refused bind leaves the kernel to bind at the send, with a port of its
// own, which the send learns; the engine gets its identifier back all the
// same.
//
// An ICMP error about an earlier request leaves a pending socket error on a
// ping socket, which a send reports instead of sending; the report itself
// waits on the error queue. So the queue is emptied first, and a send that
// failed while a new report came in is tried again: however many errors a
// peer sends, they cost no request. A report can also leave its error with
// nothing queued: dropped because the receive buffer was full, or emptied
// from the queue just before its error was set. The send that reported it
// cleared it, so a failure that a report could have given is tried a few
// times more; the send's own failure comes back each time.
int PingSocketPath::Send(const void* buf, int len, int flags, const sockaddr* to, int tolen) {
  if (!m_bBindTried && len >= 8) {
    m_bBindTried = true;
    const auto* icmp = static_cast<const std::uint8_t*>(buf);
    if (!BindPingSocket(m_fd, icmp + 4, m_identity, &m_reservation) && errno == EADDRINUSE)
      return FailForIdentifier(EADDRINUSE);
  }
  constexpr int kMaxTries = 4096;
  constexpr int kMaxUnqueued = 64;
  int unqueued = 0;
  bool bAtOnce = false;
  for (int tries = 0;; ++tries) {
    // Such a failure is tried again at once: under a stream of reports the
    // next one comes within microseconds.
    if (!bAtOnce) {
      if (!QueuePingErrors(m_fd, m_identity, m_pending)) return Fail(MapErrno(errno));
      int pendingError = 0;
      socklen_t pendingLen = sizeof pendingError;
      ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &pendingError, &pendingLen);
    }
    bAtOnce = false;
    const ssize_t n =
        ::sendto(m_fd, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL, to, static_cast<socklen_t>(tolen));
    if (n >= 0) {
      // The kernel's own port, where the bind was refused, is held as well;
      // held by another run, it would share that run's replies.
      if (!m_identity.bBound && LearnPingIdentifier(m_fd, m_identity) && m_reservation < 0) {
        m_reservation = ReserveIdentifier(WireIdentifier(m_identity.kernel));
        if (m_reservation < 0) return FailForIdentifier(errno);
      }
      return static_cast<int>(n);
    }
    const int e = errno;
    if (e == EINTR) continue;
    if (e == EAGAIN) return Fail(WSAETIMEDOUT);
    if (tries < kMaxTries && PingErrorQueued(m_fd)) continue;
    if (tries < kMaxTries && IsReportedError(e) && ++unqueued < kMaxUnqueued) {
      bAtOnce = true;
      continue;
    }
    return Fail(MapErrno(e));
  }
}

int PingSocketPath::TryReceive(void* buf, int len, int, sockaddr* from, int* fromlen) {
  PingDatagram d;
  switch (TakePingDatagram(m_fd, m_identity, m_pending, d)) {
    case PingFetch::Empty: return kNothingYet;
    case PingFetch::Failed: return Fail(MapErrno(errno));
    case PingFetch::Got: break;
  }
  if (fromlen != nullptr && *fromlen > 0 && from != nullptr) {
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(*fromlen), sizeof d.from);
    std::memcpy(from, &d.from, n);
    *fromlen = static_cast<int>(n);
  }
  if (d.bytes.size() > static_cast<std::size_t>(len)) return Fail(WSAEMSGSIZE);
  std::memcpy(buf, d.bytes.data(), d.bytes.size());
  return static_cast<int>(d.bytes.size());
}

}  // namespace

std::unique_ptr<SocketPath> OpenPingSocketPath(int& lastError, bool* pUnavailable) {
  *pUnavailable = false;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) {
    *pUnavailable = true;
    return nullptr;
  }
  if (!PreparePingSocket(fd)) {
    lastError = MapErrno(errno);
    ::close(fd);
    return nullptr;
  }
  // Replies and errors are put in arrival order by their receive stamps;
  // one that came before the stamps were on has none to go by.
  return std::make_unique<PingSocketPath>(fd, lastError, WaitForReceiveStamps());
}

}  // namespace plat
