#include "platform/posix/PosixPlatform.h"

#include "platform/IcmpDatagram.h"
#include "platform/posix/IcmpFilter.h"
#include "platform/posix/IcmpIdentifier.h"
#include "platform/posix/PingSocket.h"
#include "platform/Privilege.h"
#include "platform/StopRequest.h"
#include "platform/TimedLookups.h"
#include "platform/Window.h"

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <time.h>

namespace plat {

namespace {

constexpr int kNoLimit = -1;

// getpid is a real system call (glibc stopped caching it), and the engine
// asks for the identifier once for every datagram it judges; the answer only
// changes across fork, so a child forgets it.
std::atomic<pid_t> g_cachedPid{0};

void ForgetCachedPid() { g_cachedPid.store(0, std::memory_order_relaxed); }

}  // namespace

int PosixPlatform::MapErrno(int e) {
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

int PosixPlatform::Fail(int code) {
  m_nLastError = code;
  return SOCKET_ERROR;
}

int PosixPlatform::WSAStartup(WORD wVersionRequested, WSADATA* pData) {
  const BYTE major = static_cast<BYTE>(wVersionRequested & 0xFF);
  if (major < 1 || major > 2) return WSAVERNOTSUPPORTED;
  if (pData != nullptr) {
    std::memset(pData, 0, sizeof *pData);
    pData->wVersion = wVersionRequested;
    pData->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(pData->szDescription, "POSIX sockets");
    std::strcpy(pData->szSystemStatus, "Running");
  }
  ++m_nStartups;
  return 0;
}

int PosixPlatform::WSACleanup() {
  if (m_nStartups == 0) return Fail(WSANOTINITIALISED);
  --m_nStartups;
  return 0;
}

int PosixPlatform::WSAGetLastError() { return m_nLastError; }

int PosixPlatform::StartupCount() { return m_nStartups; }

SOCKET PosixPlatform::WSASocketA(int af, int type, int protocol, void*,
                                 unsigned, DWORD) {
  if (m_nStartups == 0) {
    Fail(WSANOTINITIALISED);
    return INVALID_SOCKET;
  }
  if (af == AF_INET && type == SOCK_RAW && protocol == IPPROTO_ICMP) return OpenEchoSocket();
  const int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    Fail(MapErrno(errno));
    return INVALID_SOCKET;
  }
  m_sockets[fd] = SocketState{};
  return fd;
}

// The engine's raw ICMP socket: a ping socket where the system allows this
// user one, else a raw socket of its own for a process that holds the right
// itself (root), else the raw socket of tessaly-probe.
SOCKET PosixPlatform::OpenEchoSocket() {
  SetNeitherSocketAllowed(false);
  SetNoIdentifierFree(false);
  SetHelperLost(std::string());
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd >= 0) {
    if (!PreparePingSocket(fd)) {
      const int e = errno;
      ::close(fd);
      Fail(MapErrno(e));
      return INVALID_SOCKET;
    }
    // Replies and errors are put in arrival order by their receive stamps;
    // one that came before the stamps were on has none to go by.
    SocketState state;
    state.kind = Kind::Ping;
    state.identity.bStampsOn = WaitForReceiveStamps();
    m_sockets[fd] = std::move(state);
    return fd;
  }
  const int pingError = errno;

  if (ProbePreferred()) return OpenProbe(pingError);
  fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return OpenProbe(pingError);
  // Linux hands a raw ICMP socket the echo requests that this host sends
  // itself over loopback; they are never replies, so keep them out, with
  // every other type that is never about a request of ours. The
  // identifier's filter comes with the first request.
  icmp_filter filter{};
  filter.data = kIcmpFilterDropped;
  if (::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) {
    const int e = errno;
    ::close(fd);
    Fail(MapErrno(e));
    return INVALID_SOCKET;
  }
  SocketState state;
  state.kind = Kind::Raw;
  m_sockets[fd] = std::move(state);
  return fd;
}

SOCKET PosixPlatform::OpenProbe(int pingError) {
  auto probe = std::make_shared<ProbeClient>();
  if (!probe->Start(ProbePath())) {
    const int e = errno;
    if (e == EADDRINUSE) {
      FailForIdentifier(e);
      return INVALID_SOCKET;
    }
    // A probe that is missing, or holds no right, leaves this user no socket.
    const auto refused = [](int err) { return err == EACCES || err == EPERM || err == ENOENT; };
    SetNeitherSocketAllowed(refused(pingError) && refused(e));
    Fail(e == ENOENT ? WSAEACCES : MapErrno(e));
    return INVALID_SOCKET;
  }
  const SOCKET s = probe->Fd();
  SocketState state;
  state.kind = Kind::Probe;
  state.probe = std::move(probe);
  m_sockets[s] = std::move(state);
  return s;
}

PosixPlatform::SocketState* PosixPlatform::Find(SOCKET s) {
  // A run asks for its one socket twice a request.
  if (m_pLastState != nullptr && m_lastSocket == s) return m_pLastState;
  auto it = m_sockets.find(s);
  if (it == m_sockets.end()) return nullptr;
  m_lastSocket = s;
  m_pLastState = &it->second;
  return m_pLastState;
}

int PosixPlatform::setsockopt(SOCKET s, int level, int optname,
                              const void* optval, int optlen) {
  SocketState* state = Find(s);
  if (state == nullptr) return Fail(WSAENOTSOCK);
  if (optval == nullptr || optlen < 0) return Fail(WSAEFAULT);
  if (state->kind == Kind::Probe) return ProbeSetsockopt(*state, level, optname, optval, optlen);

  if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
    if (optlen < 4) return Fail(WSAEFAULT);
    std::int32_t ms = 0;
    std::memcpy(&ms, optval, sizeof ms);
    if (optname == SO_RCVTIMEO) {
      // Kept here and enforced with poll: the kernel's own receive time-out
      // rounds up to its tick. Zero means "only what has already arrived".
      state->nRecvTimeoutMs = ms < 0 ? 0 : ms;
      return 0;
    }
    // Sends on a raw socket only wait for buffer space, so the kernel's
    // rounding does no harm there. Zero means no limit, as for the kernel.
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    if (ms < 0) tv = timeval{};
    if (::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
      return Fail(MapErrno(errno));
    state->nSendTimeoutMs = ms;
    return 0;
  }

  if (level == IPPROTO_IP && optname == IP_OPTIONS) {
    // A block of nothing but End-of-Option-List bytes carries no option;
    // sending it would only pad every request's header to 60 bytes, and
    // routers commonly drop datagrams that carry options. Clear instead.
    const auto* bytes = static_cast<const unsigned char*>(optval);
    bool empty = true;
    for (int i = 0; i < optlen; ++i) empty = empty && bytes[i] == 0;
    if (empty) {
      // Clearing leaves the kernel an empty option block all the same,
      // which every send then copies into memory of its own: 2 to 5 % of a
      // loopback request. A socket that has no options is left alone.
      unsigned char current[40];
      socklen_t currentLen = sizeof current;
      if (::getsockopt(s, IPPROTO_IP, IP_OPTIONS, current, &currentLen) == 0 && currentLen == 0) return 0;
    }
    const int rc = empty ? ::setsockopt(s, IPPROTO_IP, IP_OPTIONS, nullptr, 0)
                         : ::setsockopt(s, IPPROTO_IP, IP_OPTIONS, optval,
                                        static_cast<socklen_t>(optlen));
    if (rc != 0) return Fail(MapErrno(errno));
    return 0;
  }

  if (::setsockopt(s, level, optname, optval, static_cast<socklen_t>(optlen)) != 0)
    return Fail(MapErrno(errno));
  return 0;
}

int PosixPlatform::FailForIdentifier(int e) {
  SetNoIdentifierFree(e == EADDRINUSE);
  return Fail(MapErrno(e));
}

// The identifier is known once the engine hands over its first request;
// the one on the wire is the first from it on that no other run holds.
bool PosixPlatform::BeforeFirstRequest(SOCKET s, SocketState& state, const void* buf, int len) {
  if (len < 8) return true;
  const auto* icmp = static_cast<const std::uint8_t*>(buf);
  if (state.kind == Kind::Ping && !state.bBindTried) {
    // A refused bind leaves the kernel to bind at the send, with a port of
    // its own, which PingSend learns; the engine gets its identifier back
    // all the same.
    state.bBindTried = true;
    if (!BindPingSocket(s, icmp + 4, state.identity, &state.reservation) && errno == EADDRINUSE) {
      FailForIdentifier(EADDRINUSE);
      return false;
    }
  } else if (state.kind == Kind::Raw && !state.bFiltered) {
    std::uint16_t wire = 0;
    state.reservation = ReserveFreeIdentifier(WireIdentifier(icmp + 4), &wire);
    if (state.reservation < 0) {
      FailForIdentifier(errno);
      return false;
    }
    WireBytes(wire, state.wireId);
    // Whatever came in before the filter was on is nobody's reply to us.
    if (AttachEchoFilter(s, state.wireId[0], state.wireId[1])) DrainSocket(s);
    state.bFiltered = true;
  }
  if ((state.kind == Kind::Raw || state.kind == Kind::Probe) && !state.bIdentified) {
    if (state.kind == Kind::Probe) std::memcpy(state.wireId, state.probe->Identifier(), 2);
    state.engineId[0] = icmp[4];
    state.engineId[1] = icmp[5];
    state.bRewrite = std::memcmp(state.engineId, state.wireId, 2) != 0;
    state.bIdentified = true;
  }
  return true;
}

bool PosixPlatform::Pace() {
  static const bool root = ::getuid() == 0;
  if (root) return false;
  // Requests keep to a schedule of one each interval, as iputils ping's do,
  // rather than to a gap after each send: a wake-up that comes late then
  // shortens the next wait instead of pushing every later request back, and
  // a run of N requests takes N - 1 intervals, not that plus every lateness.
  // A request more than an interval behind starts the schedule again, so at
  // most two go out together after a stall.
  const std::int64_t now = MonotonicNs();
  const std::int64_t due = m_lastScheduledNs + kUserIntervalNs;
  if (m_lastScheduledNs == 0 || now >= due + kUserIntervalNs) {
    m_lastScheduledNs = now;
    return false;
  }
  m_lastScheduledNs = due;
  if (now >= due) return false;
  timespec until{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  return true;
}

int PosixPlatform::sendto(SOCKET s, const void* buf, int len, int flags,
                          const sockaddr* to, int tolen) {
  SocketState* state = Find(s);
  if (state == nullptr) return Fail(WSAENOTSOCK);
  if (buf == nullptr || len < 0 || to == nullptr || tolen < 0)
    return Fail(WSAEFAULT);
  if (!BeforeFirstRequest(s, *state, buf, len)) return SOCKET_ERROR;
  // The request was stamped before the wait: stamp it again as it leaves, so
  // that the wait is not counted in its round-trip time.
  std::vector<std::uint8_t> restamped;
  if (Pace() && len >= 12 && static_cast<const std::uint8_t*>(buf)[0] == ICMP_ECHO) {
    const auto* bytes = static_cast<const std::uint8_t*>(buf);
    restamped.assign(bytes, bytes + len);
    const DWORD now = GetTickCount();
    std::memcpy(&restamped[8], &now, 4);
    restamped[2] = restamped[3] = 0;
    PutChecksum(&restamped[2], InternetChecksum(restamped.data(), restamped.size()));
    buf = restamped.data();
  }
  // The identifier this run holds in the engine's place.
  const auto* request = static_cast<const std::uint8_t*>(buf);
  if (state->bRewrite && len >= 8 && request[0] == ICMP_ECHO && std::memcmp(request + 4, state->engineId, 2) == 0) {
    if (restamped.empty()) restamped.assign(request, request + len);
    RewriteEchoIdentifier(restamped.data(), restamped.size(), state->wireId);
    buf = restamped.data();
  }
  if (state->kind == Kind::Probe) return ProbeSend(*state, buf, len, to, tolen);
  if (state->kind == Kind::Ping) return PingSend(s, *state, buf, len, flags, to, tolen);
  for (;;) {
    const ssize_t n = ::sendto(s, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL,
                               to, static_cast<socklen_t>(tolen));
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    // EAGAIN here means SO_SNDTIMEO ran out.
    return Fail(MapErrno(errno));
  }
}

// An ICMP error about an earlier request leaves a pending socket error on a
// ping socket, which a send reports instead of sending; the report itself
// waits on the error queue. So the queue is emptied first, and a send that
// failed while a new report came in is tried again: however many errors a
// peer sends, they cost no request. A report can also leave its error with
// nothing queued: dropped because the receive buffer was full, or emptied
// from the queue just before its error was set. The send that reported it
// cleared it, so a failure that a report could have given is tried a few
// times more; the send's own failure comes back each time.
int PosixPlatform::PingSend(SOCKET s, SocketState& state, const void* buf, int len, int flags,
                            const sockaddr* to, int tolen) {
  constexpr int kMaxTries = 4096;
  constexpr int kMaxUnqueued = 64;
  int unqueued = 0;
  bool bAtOnce = false;
  for (int tries = 0;; ++tries) {
    // Such a failure is tried again at once: under a stream of reports the
    // next one comes within microseconds.
    if (!bAtOnce) {
      if (!QueuePingErrors(s, state.identity, state.pending)) return Fail(MapErrno(errno));
      int pendingError = 0;
      socklen_t pendingLen = sizeof pendingError;
      ::getsockopt(s, SOL_SOCKET, SO_ERROR, &pendingError, &pendingLen);
    }
    bAtOnce = false;
    const ssize_t n = ::sendto(s, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL,
                               to, static_cast<socklen_t>(tolen));
    if (n >= 0) {
      // The kernel's own port, where the bind was refused, is held as well;
      // held by another run, it would share that run's replies.
      if (!state.identity.bBound && LearnPingIdentifier(s, state.identity) && state.reservation < 0) {
        state.reservation = ReserveIdentifier(WireIdentifier(state.identity.kernel));
        if (state.reservation < 0) return FailForIdentifier(errno);
      }
      return static_cast<int>(n);
    }
    const int e = errno;
    if (e == EINTR) continue;
    if (e == EAGAIN) return Fail(WSAETIMEDOUT);
    if (tries < kMaxTries && PingErrorQueued(s)) continue;
    if (tries < kMaxTries && IsReportedError(e) && ++unqueued < kMaxUnqueued) {
      bAtOnce = true;
      continue;
    }
    return Fail(MapErrno(e));
  }
}

int PosixPlatform::ProbeSetsockopt(SocketState& state, int level, int optname, const void* optval,
                                   int optlen) {
  if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
    if (optlen < 4) return Fail(WSAEFAULT);
    std::int32_t ms = 0;
    std::memcpy(&ms, optval, sizeof ms);
    if (optname == SO_RCVTIMEO) {
      state.nRecvTimeoutMs = ms < 0 ? 0 : ms;
      state.probe->SetAnswerLimit(state.nRecvTimeoutMs);
    }
    // The probe's own sends wait a second at most for buffer space.
    else state.nSendTimeoutMs = ms;
    return 0;
  }
  if (level == IPPROTO_IP && optname == IP_OPTIONS) {
    if (optlen > static_cast<int>(probe::kMaxOptions)) return Fail(WSAEINVAL);
    const auto* bytes = static_cast<const std::uint8_t*>(optval);
    bool empty = true;
    for (int i = 0; i < optlen; ++i) empty = empty && bytes[i] == 0;
    // As on the raw socket: a block of End-of-List bytes is no option.
    if (empty) state.options.clear();
    else state.options.assign(bytes, bytes + optlen);
    return 0;
  }
  if (level == IPPROTO_IP && optname == IP_TTL) {
    if (optlen < 4) return Fail(WSAEFAULT);
    std::int32_t ttl = 0;
    std::memcpy(&ttl, optval, sizeof ttl);
    if (ttl < -1 || ttl == 0 || ttl > 255) return Fail(WSAEINVAL);
    state.ttl = static_cast<std::uint8_t>(ttl < 0 ? 0 : ttl);
    return 0;
  }
  // Nothing else reaches the probe's socket: not IP_HDRINCL, not another
  // protocol's options.
  return Fail(WSAENOPROTOOPT);
}

int PosixPlatform::ProbeSend(SocketState& state, const void* buf, int len, const sockaddr* to,
                             int tolen) {
  if (static_cast<std::size_t>(len) != probe::kEchoLength ||
      tolen < static_cast<int>(sizeof(sockaddr_in)) || to->sa_family != AF_INET)
    return Fail(WSAEINVAL);
  probe::SendRequest r{};
  r.kind = probe::kSend;
  r.ttl = state.ttl;
  r.optionsLen = static_cast<std::uint8_t>(state.options.size());
  sockaddr_in dest{};
  std::memcpy(&dest, to, sizeof dest);
  r.dest = dest.sin_addr.s_addr;
  if (!state.options.empty()) std::memcpy(r.options, state.options.data(), state.options.size());
  std::memcpy(r.icmp, buf, probe::kEchoLength);
  std::uint8_t refusal = probe::kAccepted;
  const int result = state.probe->Send(r, &refusal);
  // A stop request came before the probe took the request, or said it
  // sent it: it is not counted as sent.
  if (result == -EINTR) return Fail(WSAEINTR);
  if (ProbeLost(state)) return Fail(MapErrno(EPIPE));
  if (refusal != probe::kAccepted) return Fail(WSAEACCES);
  if (result < 0) return Fail(result == -EAGAIN ? WSAETIMEDOUT : MapErrno(-result));
  return result;
}

bool PosixPlatform::ProbeLost(SocketState& state) {
  if (state.probe->GetTrouble() == ProbeClient::Trouble::None) return false;
  SetHelperLost(state.probe->TroubleText());
  return true;
}

int PosixPlatform::ProbeReceive(SocketState& state, void* buf, int len, sockaddr* from,
                                int* fromlen) {
  ProbeDatagram d;
  switch (state.probe->Take(d)) {
    case ProbeClient::Fetch::Empty: return kNothingYet;
    case ProbeClient::Fetch::Failed:
      ProbeLost(state);
      return Fail(WSAENETDOWN);
    case ProbeClient::Fetch::Got: break;
  }
  if (fromlen != nullptr && *fromlen > 0 && from != nullptr) {
    sockaddr_in sender{};
    sender.sin_family = AF_INET;
    sender.sin_addr.s_addr = d.from;
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(*fromlen), sizeof sender);
    std::memcpy(from, &sender, n);
    *fromlen = static_cast<int>(n);
  }
  if (d.length > static_cast<std::uint32_t>(len) || d.bytes.size() < d.length) return Fail(WSAEMSGSIZE);
  std::memcpy(buf, d.bytes.data(), d.length);
  if (state.bRewrite)
    RewriteDatagramIdentifier(static_cast<std::uint8_t*>(buf), d.length, state.wireId, state.engineId);
  return static_cast<int>(d.length);
}

int PosixPlatform::TryReceive(SOCKET s, SocketState& state, void* buf, int len, int flags,
                              sockaddr* from, int* fromlen) {
  if (state.kind == Kind::Probe) return ProbeReceive(state, buf, len, from, fromlen);
  if (state.kind == Kind::Ping) {
    PingDatagram d;
    switch (TakePingDatagram(s, state.identity, state.pending, d)) {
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

  socklen_t addrLen = fromlen != nullptr && *fromlen > 0
                          ? static_cast<socklen_t>(*fromlen)
                          : 0;
  // MSG_TRUNC makes the kernel report the datagram's real length, so a
  // datagram that did not fit is told apart from one that did.
  const ssize_t n = ::recvfrom(s, buf, static_cast<size_t>(len),
                               flags | MSG_DONTWAIT | MSG_TRUNC,
                               addrLen > 0 ? from : nullptr,
                               addrLen > 0 ? &addrLen : nullptr);
  if (n >= 0) {
    if (fromlen != nullptr && *fromlen > 0) *fromlen = static_cast<int>(addrLen);
    if (n > len) return Fail(WSAEMSGSIZE);
    if (state.bRewrite)
      RewriteDatagramIdentifier(static_cast<std::uint8_t*>(buf), static_cast<std::size_t>(n), state.wireId,
                                state.engineId);
    return static_cast<int>(n);
  }
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return kNothingYet;
  return Fail(MapErrno(errno));
}

int PosixPlatform::WaitForDatagram(SOCKET s, int waitMs) {
  // POLLERR, always reported, wakes the wait for an error report too. A
  // stop request ends the wait at once, as a cancelled blocking call.
  const int rc = WaitReadable(s, waitMs);
  if (rc == kWaitStopped) return Fail(WSAEINTR);
  if (rc < 0) return Fail(MapErrno(errno));
  return 0;
}

int PosixPlatform::recvfrom(SOCKET s, void* buf, int len, int flags,
                            sockaddr* from, int* fromlen) {
  SocketState* state = Find(s);
  if (state == nullptr) return Fail(WSAENOTSOCK);
  if (buf == nullptr || len < 0) return Fail(WSAEFAULT);

  // Taken at the first wait: a datagram that is already there, as every
  // loopback reply is, costs no clock read.
  std::int64_t deadline = -1;
  bool bToldDesktop = false;
  for (;;) {
    const int got = TryReceive(s, *state, buf, len, flags, from, fromlen);
    if (got != kNothingYet) return got;

    int waitMs = -1;
    if (state->nRecvTimeoutMs != kNoLimit) {
      const std::int64_t now = MonotonicNs();
      if (deadline < 0) deadline = now + static_cast<std::int64_t>(state->nRecvTimeoutMs) * 1000000;
      const std::int64_t left = deadline - now;
      if (left <= 0) {
        // What reached the probe's socket in time may still be on its way;
        // a probe that does not say so is stuck, and the network is not
        // to blame for the request.
        if (state->kind == Kind::Probe) {
          if (!state->probe->Sync()) {
            if (errno == EINTR) return Fail(WSAEINTR);
            ProbeLost(*state);
            return Fail(WSAENETDOWN);
          }
          const int late = TryReceive(s, *state, buf, len, flags, from, fromlen);
          if (late != kNothingYet) return late;
        }
        return Fail(WSAETIMEDOUT);
      }
      waitMs = static_cast<int>((left + 999999) / 1000000);
    }
    if (!bToldDesktop) {
      bToldDesktop = true;
      CurrentDesktop().BeforeWait();
    }
    if (WaitForDatagram(s, waitMs) == SOCKET_ERROR) return SOCKET_ERROR;
  }
}

int PosixPlatform::closesocket(SOCKET s) {
  if (m_lastSocket == s) m_pLastState = nullptr;
  auto it = m_sockets.find(s);
  if (it == m_sockets.end()) return Fail(WSAENOTSOCK);
  // The probe's channel is the probe client's to close; the probe then ends.
  if (it->second.kind == Kind::Probe) it->second.probe->Stop();
  else ::close(s);
  // The identifier is free for another run once its socket is gone.
  if (it->second.reservation >= 0) ::close(it->second.reservation);
  m_sockets.erase(it);
  return 0;
}

in_addr_t PosixPlatform::inet_addr(const char* cp) {
  if (cp == nullptr) return INADDR_NONE;
  return ::inet_addr(cp);
}

// The system's inet_ntoa formats with snprintf, which the engine would pay
// for every reply line; the text and its lifetime (one buffer per thread,
// valid until the next call) are the same.
char* PosixPlatform::inet_ntoa(in_addr in) {
  thread_local char text[INET_ADDRSTRLEN];
  const auto* octets = reinterpret_cast<const unsigned char*>(&in.s_addr);
  char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) *p++ = '.';
    const unsigned v = octets[i];
    if (v >= 100) *p++ = static_cast<char>('0' + v / 100);
    if (v >= 10) *p++ = static_cast<char>('0' + v / 10 % 10);
    *p++ = static_cast<char>('0' + v % 10);
  }
  *p = '\0';
  return text;
}

namespace {

// The system resolver's own order, the hosts file's or the name server's:
// getaddrinfo would sort the addresses again (RFC 6724) and put, say, a
// loopback address before the first one listed. A dotted text comes back
// as itself, with no name server asked.
bool PosixHostByName(const std::string& name, std::string& canonical, std::vector<in_addr>& addrs) {
  hostent entry{};
  hostent* found = nullptr;
  int herr = 0;
  std::vector<char> work(1024);
  int rc = 0;
  while ((rc = ::gethostbyname_r(name.c_str(), &entry, work.data(), work.size(), &found, &herr)) == ERANGE &&
         work.size() < (1u << 20))
    work.resize(work.size() * 2);
  if (rc != 0 || found == nullptr || found->h_addrtype != AF_INET || found->h_length != 4) return false;
  for (char** p = found->h_addr_list; p != nullptr && *p != nullptr; ++p) {
    in_addr a;
    std::memcpy(&a, *p, sizeof a);
    addrs.push_back(a);
  }
  canonical = found->h_name != nullptr ? found->h_name : name;
  return true;
}

}  // namespace

hostent* PosixPlatform::FillHost(const std::string& name,
                                 const std::vector<in_addr>& addrs) {
  m_hostName = name;
  m_hostAddrs = addrs;
  m_hostAddrPtrs.clear();
  for (in_addr& a : m_hostAddrs) m_hostAddrPtrs.push_back(reinterpret_cast<char*>(&a));
  m_hostAddrPtrs.push_back(nullptr);
  m_hostAliases[0] = nullptr;
  m_host.h_name = m_hostName.data();
  m_host.h_aliases = m_hostAliases;
  m_host.h_addrtype = AF_INET;
  m_host.h_length = 4;
  m_host.h_addr_list = m_hostAddrPtrs.data();
  return &m_host;
}

hostent* PosixPlatform::gethostbyname(const char* name) {
  if (m_nStartups == 0) {
    Fail(WSANOTINITIALISED);
    return nullptr;
  }
  if (name == nullptr) {
    Fail(WSAEFAULT);
    return nullptr;
  }
  // On a thread of its own: a name server that never answers holds the
  // look-up for the resolver's whole time-out, and the window must go on
  // taking Esc and its close request meanwhile.
  std::string canonical;
  std::vector<in_addr> addrs;
  switch (LookUpHostUnlessStopped(&PosixHostByName, name, canonical, addrs)) {
    case LookupEnd::Found: return FillHost(canonical, addrs);
    case LookupEnd::Stopped: Fail(WSAEINTR); return nullptr;
    case LookupEnd::NotFound: break;
  }
  Fail(WSAEOTHER);
  return nullptr;
}

DWORD PosixPlatform::GetTickCount() {
  return static_cast<DWORD>(MonotonicNs() / 1000000);
}

DWORD PosixPlatform::GetCurrentProcessId() {
  static const bool forgetInChild = ::pthread_atfork(nullptr, nullptr, ForgetCachedPid) == 0;
  pid_t pid = g_cachedPid.load(std::memory_order_relaxed);
  if (pid == 0 || !forgetInChild) {
    pid = ::getpid();
    g_cachedPid.store(pid, std::memory_order_relaxed);
  }
  return static_cast<DWORD>(pid);
}

HANDLE PosixPlatform::GetProcessHeap() { return this; }

void* PosixPlatform::HeapAlloc(HANDLE, DWORD dwFlags, std::size_t dwBytes) {
  return (dwFlags & HEAP_ZERO_MEMORY) != 0 ? std::calloc(1, dwBytes)
                                           : std::malloc(dwBytes);
}

bool PosixPlatform::HeapFree(HANDLE, DWORD, void* pMem) {
  std::free(pMem);
  return true;
}

std::string PosixPlatform::FormatCurrentTime(const char* pszFormat) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, pszFormat, &local);
  return std::string(text, n);
}

}  // namespace plat
