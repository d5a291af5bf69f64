#include "platform/posix/SocketPath.h"

#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/IcmpDatagram.h"
#include "platform/Privilege.h"
#include "platform/posix/IcmpIdentifier.h"

namespace plat {

int MapErrno(int e) {
  switch (e) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case ENOTSOCK: return WSAENOTSOCK;
    case EPERM:
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAETIMEDOUT;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEOTHER;
  }
}

SocketPath::~SocketPath() {
  // The identifier is free for another run once its socket is gone.
  if (m_reservation >= 0) ::close(m_reservation);
}

int SocketPath::FailForIdentifier(int e) {
  SetNoIdentifierFree(e == EADDRINUSE);
  return Fail(MapErrno(e));
}

bool SocketPath::TakeReceiveTimeout(const void* optval, int optlen) {
  if (optlen < 4) {
    Fail(WSAEFAULT);
    return false;
  }
  std::int32_t ms = 0;
  std::memcpy(&ms, optval, sizeof ms);
  // Zero means "only what has already arrived".
  m_nRecvTimeoutMs = ms < 0 ? 0 : ms;
  return true;
}

bool SocketPath::CarriesNoOption(const void* optval, int optlen) {
  const auto* bytes = static_cast<const unsigned char*>(optval);
  for (int i = 0; i < optlen; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

KernelSocket::~KernelSocket() { ::close(m_fd); }

int KernelSocket::SetOption(int level, int optname, const void* optval, int optlen) {
  if (level == SOL_SOCKET && optname == SO_RCVTIMEO) return TakeReceiveTimeout(optval, optlen) ? 0 : SOCKET_ERROR;
  if (level == SOL_SOCKET && optname == SO_SNDTIMEO) {
    if (optlen < 4) return Fail(WSAEFAULT);
    std::int32_t ms = 0;
    std::memcpy(&ms, optval, sizeof ms);
    // Sends on a raw socket only wait for buffer space, so the kernel's
    // rounding does no harm there. Zero means no limit, as for the kernel.
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    if (ms < 0) tv = timeval{};
    if (::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) return Fail(MapErrno(errno));
    return 0;
  }

  if (level == IPPROTO_IP && optname == IP_OPTIONS) {
    const bool empty = CarriesNoOption(optval, optlen);
    if (empty) {
      // Clearing leaves the kernel an empty option block all the same,
      // which every send then copies into memory of its own: 2 to 5 % of a
      // loopback request. A socket that has no options is left alone.
      unsigned char current[40];
      socklen_t currentLen = sizeof current;
      if (::getsockopt(m_fd, IPPROTO_IP, IP_OPTIONS, current, &currentLen) == 0 && currentLen == 0) return 0;
    }
    const int rc = empty ? ::setsockopt(m_fd, IPPROTO_IP, IP_OPTIONS, nullptr, 0)
                         : ::setsockopt(m_fd, IPPROTO_IP, IP_OPTIONS, optval, static_cast<socklen_t>(optlen));
    if (rc != 0) return Fail(MapErrno(errno));
    return 0;
  }

  if (::setsockopt(m_fd, level, optname, optval, static_cast<socklen_t>(optlen)) != 0) return Fail(MapErrno(errno));
  return 0;
}

int KernelSocket::Send(const void* buf, int len, int flags, const sockaddr* to, int tolen) {
  for (;;) {
    const ssize_t n =
        ::sendto(m_fd, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL, to, static_cast<socklen_t>(tolen));
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    // EAGAIN here means SO_SNDTIMEO ran out.
    return Fail(MapErrno(errno));
  }
}

int KernelSocket::TryReceive(void* buf, int len, int flags, sockaddr* from, int* fromlen) {
  socklen_t addrLen = fromlen != nullptr && *fromlen > 0 ? static_cast<socklen_t>(*fromlen) : 0;
  // MSG_TRUNC makes the kernel report the datagram's real length, so a
  // datagram that did not fit is told apart from one that did.
  const ssize_t n = ::recvfrom(m_fd, buf, static_cast<size_t>(len), flags | MSG_DONTWAIT | MSG_TRUNC,
                               addrLen > 0 ? from : nullptr, addrLen > 0 ? &addrLen : nullptr);
  if (n >= 0) {
    if (fromlen != nullptr && *fromlen > 0) *fromlen = static_cast<int>(addrLen);
    if (n > len) return Fail(WSAEMSGSIZE);
    return static_cast<int>(n);
  }
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return kNothingYet;
  return Fail(MapErrno(errno));
}

void IdentifierSwap::Learn(const std::uint8_t engine[2], const std::uint8_t wire[2]) {
  std::memcpy(m_engine, engine, 2);
  std::memcpy(m_wire, wire, 2);
  m_bRewrite = std::memcmp(m_engine, m_wire, 2) != 0;
  m_bKnown = true;
}

const void* IdentifierSwap::Outgoing(const void* buf, int len, std::vector<std::uint8_t>& scratch) const {
  const auto* request = static_cast<const std::uint8_t*>(buf);
  if (!m_bRewrite || len < 8 || request[0] != kIcmpEchoRequest || std::memcmp(request + 4, m_engine, 2) != 0)
    return buf;
  scratch.assign(request, request + len);
  RewriteEchoIdentifier(scratch.data(), scratch.size(), m_wire);
  return scratch.data();
}

void IdentifierSwap::Incoming(void* datagram, std::size_t len) const {
  if (m_bRewrite) RewriteDatagramIdentifier(static_cast<std::uint8_t*>(datagram), len, m_wire, m_engine);
}

}  // namespace plat
