#include "platform/posix/PosixPlatform.h"

#include "platform/IcmpDatagram.h"
#include "platform/Privilege.h"
#include "platform/StopRequest.h"
#include "platform/TimedLookups.h"
#include "platform/Window.h"
#include "platform/posix/ProbeClient.h"

#include <arpa/inet.h>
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
  return Keep(std::make_unique<KernelSocket>(fd, m_nLastError));
}

SOCKET PosixPlatform::Keep(std::unique_ptr<SocketPath> path) {
  if (path == nullptr) return INVALID_SOCKET;
  const SOCKET s = path->Fd();
  if (m_lastSocket == s) m_pLastPath = nullptr;
  m_sockets[s] = std::move(path);
  return s;
}

// The engine's raw ICMP socket: a ping socket where the system allows this
// user one, else a raw socket of its own for a process that holds the right
// itself (root), else the raw socket of tessaly-probe.
SOCKET PosixPlatform::OpenEchoSocket() {
  SetNeitherSocketAllowed(false);
  SetNoIdentifierFree(false);
  SetHelperLost(std::string());
  bool bUnavailable = false;
  std::unique_ptr<SocketPath> path = OpenPingSocketPath(m_nLastError, &bUnavailable);
  if (!bUnavailable) return Keep(std::move(path));
  const int pingError = errno;
  if (!ProbePreferred()) {
    path = OpenRawSocketPath(m_nLastError, &bUnavailable);
    if (!bUnavailable) return Keep(std::move(path));
  }
  return Keep(OpenProbeSocketPath(m_nLastError, pingError));
}

SocketPath* PosixPlatform::Find(SOCKET s) {
  // A run asks for its one socket twice a request.
  if (m_pLastPath != nullptr && m_lastSocket == s) return m_pLastPath;
  auto it = m_sockets.find(s);
  if (it == m_sockets.end()) return nullptr;
  m_lastSocket = s;
  m_pLastPath = it->second.get();
  return m_pLastPath;
}

int PosixPlatform::setsockopt(SOCKET s, int level, int optname,
                              const void* optval, int optlen) {
  SocketPath* path = Find(s);
  if (path == nullptr) return Fail(WSAENOTSOCK);
  if (optval == nullptr || optlen < 0) return Fail(WSAEFAULT);
  return path->SetOption(level, optname, optval, optlen);
}

void PosixPlatform::WaitForSendSlot(SOCKET) {
  static const bool root = ::getuid() == 0;
  if (root) return;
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
    return;
  }
  m_lastScheduledNs = due;
  if (now >= due) return;
  timespec until{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

int PosixPlatform::sendto(SOCKET s, const void* buf, int len, int flags,
                          const sockaddr* to, int tolen) {
  SocketPath* path = Find(s);
  if (path == nullptr) return Fail(WSAENOTSOCK);
  if (buf == nullptr || len < 0 || to == nullptr || tolen < 0)
    return Fail(WSAEFAULT);
  return path->Send(buf, len, flags, to, tolen);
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
  SocketPath* path = Find(s);
  if (path == nullptr) return Fail(WSAENOTSOCK);
  if (buf == nullptr || len < 0) return Fail(WSAEFAULT);

  // Taken at the first wait: a datagram that is already there, as every
  // loopback reply is, costs no clock read.
  std::int64_t deadline = -1;
  bool bToldDesktop = false;
  for (;;) {
    const int got = path->TryReceive(buf, len, flags, from, fromlen);
    if (got != kNothingYet) return got;

    int waitMs = -1;
    if (path->RecvTimeoutMs() != kNoLimit) {
      const std::int64_t now = MonotonicNs();
      if (deadline < 0) deadline = now + static_cast<std::int64_t>(path->RecvTimeoutMs()) * 1000000;
      const std::int64_t left = deadline - now;
      if (left <= 0) {
        const int late = path->AfterTimeLimit(buf, len, flags, from, fromlen);
        return late != kNothingYet ? late : Fail(WSAETIMEDOUT);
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
  if (m_lastSocket == s) m_pLastPath = nullptr;
  auto it = m_sockets.find(s);
  if (it == m_sockets.end()) return Fail(WSAENOTSOCK);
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
