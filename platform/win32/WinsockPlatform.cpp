// The seam over Windows Sockets. Most calls go straight through; where
// Windows gives the engine less than it relies on, this file makes up the
// difference, and says why at each place:
// - a receive time-out of 0 means "no limit" to Winsock, "only what has
//   already arrived" to the engine;
// - Windows has no socket filter to install, so the datagrams that are not
//   about our own requests are dropped here (on loopback under Wine our own
//   echo requests come first);
// - all-zero IP options would pad every request's header;
// - a blocking receive cannot be cancelled, so the waits are short slices
//   that give way to a stop request;
// - only an administrator gets a raw socket; for everyone else the
//   system's ICMP helper sends the echo requests, and its answers are
//   rebuilt into the datagrams the raw socket would have received.
#include "platform/win32/WinsockPlatform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/IcmpDatagram.h"
#include "platform/Privilege.h"
#include "platform/StopRequest.h"
#include "platform/TimedLookups.h"
#include "platform/Window.h"
#include "platform/win32/HelperDatagrams.h"
#include "platform/win32/WinsockCalls.h"

namespace plat {

namespace {

constexpr int kNoLimit = -1;
// The least time between two requests of a user who is no administrator,
// as on Linux for users other than root: the helper is every such user's
// path, and a flood of it is anyone's to start.
constexpr std::int64_t kUserIntervalUs = kUserIntervalNs / 1000;
// Datagrams dropped in one receive before the slice past its time-out
// counts (see recvfrom).
constexpr int kDropsWithinTheLimit = 4;

bool WinsockNameOf(in_addr addr, std::string& name) {
  return win32::NameOfAddress(addr.s_addr, name);
}

// Winsock's own order, the hosts file's or the name server's; IPv4 only,
// as the engine reads four bytes.
bool WinsockHostByName(const std::string& name, std::string& canonical, std::vector<in_addr>& addrs) {
  win32::HostEntry entry;
  if (!win32::HostByNameOnItsOwn(name.c_str(), entry)) return false;
  if (entry.addrType != AF_INET || entry.length != 4) return false;
  for (const std::string& bytes : entry.addresses) {
    in_addr a{};
    std::memcpy(&a, bytes.data(), sizeof a);
    addrs.push_back(a);
  }
  canonical = entry.name.empty() ? name : entry.name;
  return true;
}

std::int64_t NowMs() { return MonotonicNs() / 1000000; }
std::int64_t NowUs() { return MonotonicNs() / 1000; }

bool AllZero(const void* p, int n) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  for (int i = 0; i < n; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

}  // namespace

int WinsockPlatform::Fail(int code) {
  m_nLastError = code;
  return SOCKET_ERROR;
}

int WinsockPlatform::FailWithSystemError() { return Fail(win32::LastError()); }

WinsockPlatform::SocketState* WinsockPlatform::Find(SOCKET s) {
  auto it = m_sockets.find(s);
  return it == m_sockets.end() ? nullptr : &it->second;
}

int WinsockPlatform::WSAStartup(WORD wVersionRequested, WSADATA* pData) {
  win32::StartupData data;
  const int rc = win32::Startup(wVersionRequested, data);
  if (rc != 0) return rc;
  if (pData != nullptr) {
    std::memset(pData, 0, sizeof *pData);
    pData->wVersion = data.wVersion;
    pData->wHighVersion = data.wHighVersion;
    std::snprintf(pData->szDescription, sizeof pData->szDescription, "%s",
                  data.description.c_str());
    std::snprintf(pData->szSystemStatus, sizeof pData->szSystemStatus, "%s",
                  data.status.c_str());
  }
  ++m_nStartups;
  return 0;
}

int WinsockPlatform::WSACleanup() {
  if (win32::Cleanup() != 0) return FailWithSystemError();
  if (m_nStartups > 0) --m_nStartups;
  return 0;
}

int WinsockPlatform::WSAGetLastError() { return m_nLastError; }

int WinsockPlatform::StartupCount() { return m_nStartups; }

SOCKET WinsockPlatform::WSASocketA(int af, int type, int protocol, void*, unsigned,
                                   DWORD dwFlags) {
  // WSA_FLAG_OVERLAPPED matters here: without it, Wine's recvfrom ignores
  // SO_RCVTIMEO. The waits below do not rely on it, but the flag is what
  // the engine asks for and what keeps the socket's own time-out working.
  SetNeitherSocketAllowed(false);
  ReapAbandoned();
  const bool bRawIcmp = af == AF_INET && type == SOCK_RAW && protocol == IPPROTO_ICMP;
  const win32::Socket s =
      m_bRefuseRaw && bRawIcmp ? win32::kNoSocket : win32::OpenSocket(af, type, protocol, dwFlags);
  if (s == win32::kNoSocket) {
    if (m_bRefuseRaw && bRawIcmp)
      Fail(WSAEACCES);
    else
      FailWithSystemError();
    // Without an administrator's right the ICMP helper pings instead, as
    // Windows' own ping does.
    if (m_nLastError == WSAEACCES && bRawIcmp) {
      const SOCKET h = OpenHelper();
      if (h != INVALID_SOCKET) return h;
      m_nLastError = WSAEACCES;
    }
    SetNeitherSocketAllowed(m_nLastError == WSAEACCES);
    return INVALID_SOCKET;
  }
  SocketState state;
  state.bRaw = type == SOCK_RAW && protocol == IPPROTO_ICMP;
  m_sockets[s] = state;
  return s;
}

int WinsockPlatform::setsockopt(SOCKET s, int level, int optname, const void* optval,
                                int optlen) {
  SocketState* state = Find(s);
  if (state == nullptr) return Fail(WSAENOTSOCK);
  if (optval == nullptr || optlen < 0) return Fail(WSAEFAULT);

  if (state->icmp != nullptr) {
    // The helper's requests take their options with each request, and its
    // waits are those of recvfrom below.
    if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
      if (optlen < 4) return Fail(WSAEFAULT);
      std::int32_t ms = 0;
      std::memcpy(&ms, optval, sizeof ms);
      if (optname == SO_RCVTIMEO) state->nRecvTimeoutMs = ms < 0 ? 0 : ms;
      return 0;
    }
    if (level == IPPROTO_IP && optname == IP_OPTIONS) {
      if (optlen > 40) return Fail(WSAEINVAL);
      const auto* bytes = static_cast<const std::uint8_t*>(optval);
      state->options.clear();
      if (!AllZero(optval, optlen)) state->options.assign(bytes, bytes + optlen);
      return 0;
    }
    return Fail(WSAENOPROTOOPT);
  }

  if (level == SOL_SOCKET && optname == SO_RCVTIMEO) {
    if (optlen < 4) return Fail(WSAEFAULT);
    std::int32_t ms = 0;
    std::memcpy(&ms, optval, sizeof ms);
    // Winsock reads 0 as "no limit"; to the engine a time-out of 0 means
    // "only what has already arrived". recvfrom below keeps the engine's
    // meaning itself; the socket's own limit is set all the same, with 0
    // turned into Winsock's shortest (1 ms), so that no receive on this
    // socket can ever wait for good.
    const std::int32_t systemMs = ms <= 0 ? 1 : ms;
    if (win32::SetOption(s, level, optname, &systemMs, sizeof systemMs) != 0)
      return FailWithSystemError();
    state->nRecvTimeoutMs = ms < 0 ? 0 : ms;
    return 0;
  }

  if (level == IPPROTO_IP && optname == IP_OPTIONS && AllZero(optval, optlen)) {
    // A block of nothing but End-of-Option-List bytes carries no option;
    // Windows would still pad every request's header to 60 bytes with it,
    // and routers commonly drop datagrams that carry options. An empty
    // option list clears them instead, as on Linux.
    static const char kNone = 0;
    if (win32::SetOption(s, level, optname, &kNone, 0) != 0) return FailWithSystemError();
    return 0;
  }

  if (win32::SetOption(s, level, optname, optval, optlen) != 0) return FailWithSystemError();
  return 0;
}

int WinsockPlatform::sendto(SOCKET s, const void* buf, int len, int flags, const sockaddr* to,
                            int tolen) {
  SocketState* state = Find(s);
  if (state == nullptr) return Fail(WSAENOTSOCK);
  if (buf == nullptr || len < 0 || to == nullptr || tolen < 0) return Fail(WSAEFAULT);
  if (state->icmp != nullptr) return HelperSend(*state, buf, len, to, tolen);
  if (state->bRaw && len >= 6) {
    // Whatever comes back about this request carries these two bytes.
    const auto* bytes = static_cast<const BYTE*>(buf);
    state->id[0] = bytes[4];
    state->id[1] = bytes[5];
    state->bIdentified = true;
  }
  // A send that waited SO_SNDTIMEO out fails with WSAETIMEDOUT itself.
  const int n = win32::SendTo(s, buf, len, flags, to, tolen);
  if (n == win32::kCallFailed) return FailWithSystemError();
  return n;
}

bool WinsockPlatform::Wanted(const SocketState& state, const char* datagram, int nBytes) const {
  if (!state.bRaw) return true;
  // Before the first request nothing can be about one of ours.
  if (!state.bIdentified) return false;
  return nBytes > 0 &&
         IsAboutOurRequests(reinterpret_cast<const std::uint8_t*>(datagram), static_cast<std::size_t>(nBytes), state.id);
}

int WinsockPlatform::recvfrom(SOCKET s, void* buf, int len, int flags, sockaddr* from,
                              int* fromlen) {
  SocketState* state = Find(s);
  if (state == nullptr) return Fail(WSAENOTSOCK);
  if (buf == nullptr || len < 0) return Fail(WSAEFAULT);
  if (state->icmp != nullptr) return HelperReceive(*state, buf, len, from, fromlen);

  // A raw socket on Windows receives every ICMP datagram that reaches the
  // host, and under Wine on loopback also the echo request we sent
  // ourselves, before its reply. The engine is handed only datagrams about
  // its own requests; the others are read into a buffer of our own, so that
  // the engine's buffer only ever holds what it is given.
  m_scratch.resize(static_cast<std::size_t>(std::max(len, 1)));
  const std::int64_t deadline =
      state->nRecvTimeoutMs == kNoLimit ? 0 : NowMs() + state->nRecvTimeoutMs;
  bool bToldDesktop = false;
  // Time spent in the desktop and the wait hook (a window painting) is no
  // time spent reading.
  std::int64_t hookMs = 0;
  int nDropped = 0;
  for (;;) {
    // A stop request ends the wait at once, as a cancelled blocking call.
    if (StopRequested()) return Fail(WSAEINTR);
    // Datagrams that are dropped as soon as they come cannot keep the wait
    // going: what is already there is still read when the time is up (so a
    // reply right behind our own request counts even with a time-out of 0),
    // but no longer than one slice past it. The first few are read however
    // long they take (Wine's calls can take tens of milliseconds on a busy
    // machine), so that the reply behind our own request is never lost.
    if (state->nRecvTimeoutMs != kNoLimit && nDropped >= kDropsWithinTheLimit &&
        NowMs() >= deadline + kWaitSliceMs + hookMs)
      return Fail(WSAETIMEDOUT);
    int waitMs = kWaitSliceMs;
    if (state->nRecvTimeoutMs != kNoLimit) {
      const std::int64_t left = deadline - NowMs();
      waitMs = static_cast<int>(std::clamp<std::int64_t>(left, 0, kWaitSliceMs));
    }
    // What is already there is taken without a wait; before the first real
    // wait the desktop is told, so that what the windows were given shows
    // during the wait, not after it.
    int ready = win32::WaitReadable(s, 0);
    if (ready == 0 && waitMs > 0) {
      if (!bToldDesktop) {
        bToldDesktop = true;
        const std::int64_t t = NowMs();
        CurrentDesktop().BeforeWait();
        hookMs += NowMs() - t;
      }
      ready = win32::WaitReadable(s, waitMs);
    }
    if (ready == win32::kCallFailed) return FailWithSystemError();
    if (ready == 0) {
      if (StopRequested()) return Fail(WSAEINTR);
      const std::int64_t t = NowMs();
      RunWaitHook();
      hookMs += NowMs() - t;
      if (state->nRecvTimeoutMs != kNoLimit && NowMs() >= deadline) {
        // The desktop and the wait hook may have taken a while (a window
        // painting its transcript): what arrived meanwhile arrived before
        // the time was up, so it is looked for once more. Without this
        // look a time-out of 0 lost every reply that came a moment late.
        ready = win32::WaitReadable(s, 0);
        if (ready == win32::kCallFailed) return FailWithSystemError();
        if (ready == 0) return Fail(WSAETIMEDOUT);
      } else {
        continue;
      }
    }

    sockaddr_in source{};
    int sourceLen = sizeof source;
    const int n = win32::RecvFrom(s, m_scratch.data(), len, flags, &source, &sourceLen);
    if (n == win32::kCallFailed) {
      const int err = win32::LastError();
      // Winsock tells an oversized datagram apart itself: it fails with
      // WSAEMSGSIZE and gives the first len bytes, enough to see whose it
      // is. A stranger's is dropped, as the Linux filter would have.
      if (err == WSAEMSGSIZE && Wanted(*state, m_scratch.data(), len)) return Fail(err);
      if (err == WSAEMSGSIZE || err == WSAETIMEDOUT) {
        // A stranger's oversized datagram; or the socket's own 1 ms limit
        // ran out: nothing after all.
        ++nDropped;
        continue;
      }
      return Fail(err);
    }
    if (!Wanted(*state, m_scratch.data(), n)) {
      ++nDropped;
      continue;
    }
    std::memcpy(buf, m_scratch.data(), static_cast<std::size_t>(n));
    if (from != nullptr && fromlen != nullptr && *fromlen > 0) {
      const int copy = std::min(*fromlen, sourceLen);
      std::memcpy(from, &source, static_cast<std::size_t>(copy));
      *fromlen = copy;
    }
    return n;
  }
}

int WinsockPlatform::closesocket(SOCKET s) {
  SocketState* state = Find(s);
  if (state != nullptr && state->icmp != nullptr) {
    m_abandoned.push_back(Abandoned{state->icmp, std::move(state->echoes)});
    m_sockets.erase(s);
    ReapAbandoned();
    return 0;
  }
  if (m_sockets.erase(s) == 0) return Fail(WSAENOTSOCK);
  if (win32::CloseSocket(s) != 0) return FailWithSystemError();
  return 0;
}

// --- The ICMP helper, where the raw socket is refused ------------------------

namespace {

// A status that is neither an answer, nor the helper's own time-out, nor an
// answer too large for the room given.
bool SendFailed(const HelperReply& reply) {
  return reply.status != helper_status::kTimedOut && reply.status != helper_status::kBufferTooSmall &&
         !IsIcmpStatus(reply.status);
}

}  // namespace

SOCKET WinsockPlatform::OpenHelper() {
  const win32::IcmpHandle icmp = win32::OpenIcmp();
  if (icmp == nullptr) return INVALID_SOCKET;
  // Numbers no Winsock socket has (those are handles, multiples of 4).
  SOCKET s = 0;
  do {
    s = static_cast<SOCKET>(0x7F000001u + 2u * static_cast<unsigned>(m_nextHelper++ & 0x3FFFFF));
  } while (m_sockets.count(s) != 0);
  SocketState state;
  state.bRaw = true;
  state.icmp = icmp;
  m_sockets[s] = state;
  return s;
}

void WinsockPlatform::WaitForSendSlot(SOCKET s) {
  const SocketState* state = Find(s);
  if (state != nullptr && state->icmp != nullptr) PaceHelper();
}

void WinsockPlatform::PaceHelper() {
  if (m_lastHelperSendUs != 0) {
    const std::int64_t due = m_lastHelperSendUs + kUserIntervalUs;
    // Sleep keeps the system's tick (1 ms at best), so the last of the
    // wait is a yield until it is over.
    while (NowUs() < due) {
      const std::int64_t leftUs = due - NowUs();
      win32::SleepMs(leftUs > 1500 ? 1 : 0);
    }
  }
  m_lastHelperSendUs = NowUs();
}

int WinsockPlatform::HelperSend(SocketState& state, const void* buf, int len, const sockaddr* to,
                                int tolen) {
  const auto* bytes = static_cast<const std::uint8_t*>(buf);
  // The helper sends echo requests and nothing else.
  if (len < 8 || bytes[0] != 8 || bytes[1] != 0) return Fail(WSAEINVAL);
  if (tolen < static_cast<int>(sizeof(sockaddr_in)) || to->sa_family != AF_INET) return Fail(WSAEFAULT);
  state.id[0] = bytes[4];
  state.id[1] = bytes[5];
  state.bIdentified = true;
  std::uint32_t destination = 0;
  std::memcpy(&destination, &reinterpret_cast<const sockaddr_in*>(to)->sin_addr, 4);
  win32::EchoRequest request;
  request.destination = destination;
  request.pData = bytes + 8;
  request.nData = len - 8;
  request.pOptions = state.options.empty() ? nullptr : state.options.data();
  request.nOptions = static_cast<int>(state.options.size());
  // The helper gives up on a request of its own accord, and an answer that
  // comes after that is never seen. It waits a second longer than the
  // receive does, so that a late answer still reaches a later receive, as
  // on a raw socket.
  const int waitMs = state.nRecvTimeoutMs == kNoLimit ? 0 : state.nRecvTimeoutMs;
  request.nTimeoutMs = std::min(waitMs, 3600 * 1000) + 1000;
  int err = 0;
  win32::IcmpEcho* echo = win32::StartEcho(state.icmp, request, err);
  if (echo == nullptr) return Fail(err == 5 /* ERROR_ACCESS_DENIED */ ? WSAEACCES : WSAENETDOWN);
  // A request that could not go out at all (refused by the system, or by a
  // firewall) is done within moments: that is the send failing. The wait
  // ends as soon as the echo is done, an answer included.
  win32::IcmpEcho* const one[1] = {echo};
  if (win32::WaitAnyEcho(one, 1, kWaitSliceMs) == 0 && SendFailed(win32::ReadEcho(echo))) {
    win32::FreeEcho(echo);
    return Fail(WSAENETDOWN);
  }
  state.echoes.push_back(HelperEcho{echo, std::vector<std::uint8_t>(bytes, bytes + len), destination});
  return len;
}

int WinsockPlatform::HelperReceive(SocketState& state, void* buf, int len, sockaddr* from,
                                   int* fromlen) {
  const std::int64_t deadline = state.nRecvTimeoutMs == kNoLimit ? 0 : NowMs() + state.nRecvTimeoutMs;
  bool bToldDesktop = false;
  std::int64_t hookMs = 0;  // as in recvfrom above
  std::vector<win32::IcmpEcho*> watched;
  for (;;) {
    if (StopRequested()) return Fail(WSAEINTR);
    if (state.nRecvTimeoutMs != kNoLimit && NowMs() >= deadline + kWaitSliceMs + hookMs)
      return Fail(WSAETIMEDOUT);
    int waitMs = kWaitSliceMs;
    if (state.nRecvTimeoutMs != kNoLimit)
      waitMs = static_cast<int>(std::clamp<std::int64_t>(deadline - NowMs(), 0, kWaitSliceMs));
    // The echoes are listed afresh for each wait: the desktop and the wait
    // hook may send.
    auto waitAny = [&](int ms) {
      watched.clear();
      for (const HelperEcho& e : state.echoes) watched.push_back(e.pEcho);
      return win32::WaitAnyEcho(watched.data(), static_cast<int>(watched.size()), ms);
    };
    int done = waitAny(0);
    if (done < 0 && waitMs > 0) {
      if (!bToldDesktop) {
        bToldDesktop = true;
        const std::int64_t t = NowMs();
        CurrentDesktop().BeforeWait();
        hookMs += NowMs() - t;
      }
      done = waitAny(waitMs);
    }
    if (done < 0) {
      if (StopRequested()) return Fail(WSAEINTR);
      const std::int64_t t = NowMs();
      RunWaitHook();
      hookMs += NowMs() - t;
      if (state.nRecvTimeoutMs == kNoLimit || NowMs() < deadline) continue;
      // What came in while the desktop and the hook ran came before the
      // time was up (as on the raw socket).
      done = waitAny(0);
      if (done < 0) return Fail(WSAETIMEDOUT);
    }
    const HelperEcho echo = state.echoes[static_cast<std::size_t>(done)];
    state.echoes.erase(state.echoes.begin() + done);
    const HelperReply reply = win32::ReadEcho(echo.pEcho);
    win32::FreeEcho(echo.pEcho);
    const std::vector<std::uint8_t> datagram = RebuildDatagram(
        reply, echo.request.data(), static_cast<int>(echo.request.size()), echo.destination);
    if (datagram.empty()) {
      // An answer larger than the room for it: a raw socket would have had
      // a datagram too big for the buffer.
      if (reply.status == helper_status::kBufferTooSmall) return Fail(WSAEMSGSIZE);
      // The helper could not send at all: said at once, not as a time-out
      // on every request.
      if (SendFailed(reply)) return Fail(WSAENETDOWN);
      // The helper's own time-out: nothing arrived.
      continue;
    }
    if (from != nullptr && fromlen != nullptr && *fromlen > 0) {
      sockaddr_in source{};
      source.sin_family = AF_INET;
      std::memcpy(&source.sin_addr, &reply.address, 4);
      const int copy = std::min(*fromlen, static_cast<int>(sizeof source));
      std::memcpy(from, &source, static_cast<std::size_t>(copy));
      *fromlen = copy;
    }
    const int n = static_cast<int>(datagram.size());
    // As Winsock does with a datagram too big for the buffer: the first len
    // bytes, and WSAEMSGSIZE.
    std::memcpy(buf, datagram.data(), static_cast<std::size_t>(std::min(n, len)));
    if (n > len) return Fail(WSAEMSGSIZE);
    return n;
  }
}

void WinsockPlatform::ReapAbandoned() {
  for (auto it = m_abandoned.begin(); it != m_abandoned.end();) {
    auto& echoes = it->echoes;
    for (auto e = echoes.begin(); e != echoes.end();) {
      if (win32::EchoDone(e->pEcho)) {
        win32::FreeEcho(e->pEcho);
        e = echoes.erase(e);
      } else {
        ++e;
      }
    }
    if (echoes.empty()) {
      win32::CloseIcmp(it->icmp);
      it = m_abandoned.erase(it);
    } else {
      ++it;
    }
  }
}

in_addr_t WinsockPlatform::inet_addr(const char* cp) {
  if (cp == nullptr) return INADDR_NONE;
  return win32::InetAddr(cp);
}

char* WinsockPlatform::inet_ntoa(in_addr in) {
  const auto* b = reinterpret_cast<const unsigned char*>(&in.s_addr);
  std::snprintf(m_ntoa, sizeof m_ntoa, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return m_ntoa;
}

hostent* WinsockPlatform::FillHost(const std::string& name,
                                   const std::vector<std::string>& addrs, short addrType,
                                   short length) {
  m_hostName = name;
  m_hostAddrs = addrs;
  m_hostAddrPtrs.clear();
  for (std::string& a : m_hostAddrs) m_hostAddrPtrs.push_back(a.data());
  m_hostAddrPtrs.push_back(nullptr);
  m_hostAliases[0] = nullptr;
  m_host.h_name = m_hostName.data();
  m_host.h_aliases = m_hostAliases;
  m_host.h_addrtype = addrType;
  m_host.h_length = length;
  m_host.h_addr_list = m_hostAddrPtrs.data();
  return &m_host;
}

hostent* WinsockPlatform::gethostbyname(const char* name) {
  if (name == nullptr) {
    Fail(WSAEFAULT);
    return nullptr;
  }
  // On a thread of its own: a name server that never answers holds the
  // look-up for the resolver's whole time-out, and the window must go on
  // painting and taking Esc and its close request meanwhile.
  std::string canonical;
  std::vector<in_addr> addrs;
  switch (LookUpHostUnlessStopped(&WinsockHostByName, name, canonical, addrs)) {
    case LookupEnd::Found: {
      std::vector<std::string> bytes;
      for (const in_addr& a : addrs) bytes.emplace_back(reinterpret_cast<const char*>(&a), sizeof a);
      return FillHost(canonical, bytes, AF_INET, 4);
    }
    case LookupEnd::Stopped: Fail(WSAEINTR); return nullptr;
    case LookupEnd::NotFound: break;
  }
  // The look-up's own error stayed on its thread.
  Fail(WSAEOTHER);
  return nullptr;
}

void WinsockPlatform::GetHostNamesByAddr(const in_addr* pAddrs, int n, int nLimitMs,
                                         std::string* pNames) {
  LookUpNamesWithin(&WinsockNameOf, pAddrs, n, nLimitMs, pNames);
}

DWORD WinsockPlatform::GetTickCount() { return win32::TickCount(); }

DWORD WinsockPlatform::GetCurrentProcessId() { return win32::ProcessId(); }

HANDLE WinsockPlatform::GetProcessHeap() { return win32::ProcessHeap(); }

void* WinsockPlatform::HeapAlloc(HANDLE hHeap, DWORD dwFlags, std::size_t dwBytes) {
  return win32::HeapAllocate(hHeap, dwFlags, dwBytes);
}

bool WinsockPlatform::HeapFree(HANDLE hHeap, DWORD dwFlags, void* pMem) {
  return win32::HeapRelease(hHeap, dwFlags, pMem);
}

std::string WinsockPlatform::FormatCurrentTime(const char* pszFormat) {
  return win32::LocalTimeText(pszFormat);
}

}  // namespace plat
