/*
 * Wraps the Winsock, heap, clock and process calls behind plain types, and proves at compile time
 * that the seam's socket numbers and struct layouts equal the system's. The top part depends on
 * its order: the seam's header is read in its own namespace, its numbers are copied into
 * constants, and only then do the system headers and the checks follow. The functions keep no
 * state here, so after a failed socket call LastError has to be read on the same thread before
 * another Winsock call. Startup must succeed before the socket calls, while the two look-ups meant
 * for other threads pair their own start-up and cleanup.
 */
#include "platform/win32/WinsockCalls.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

// The seam's own copy of Winsock's types and numbers, read here inside a
// namespace of its own so that it can be held against the real headers.
namespace seam {
#include "platform/win32/WinsockTypes.h"
}  // namespace seam

namespace {
// The numbers must be captured before <winsock2.h> makes them macros.
constexpr int kSeamAfInet = seam::AF_INET;
constexpr int kSeamAfInet6 = seam::AF_INET6;
constexpr int kSeamSockRaw = seam::SOCK_RAW;
constexpr int kSeamIpprotoIp = seam::IPPROTO_IP;
constexpr int kSeamIpprotoIcmp = seam::IPPROTO_ICMP;
constexpr int kSeamIpOptions = seam::IP_OPTIONS;
constexpr int kSeamSolSocket = seam::SOL_SOCKET;
constexpr int kSeamSoSndtimeo = seam::SO_SNDTIMEO;
constexpr int kSeamSoRcvtimeo = seam::SO_RCVTIMEO;
constexpr std::uint32_t kSeamInaddrAny = seam::INADDR_ANY;
constexpr std::uint32_t kSeamInaddrLoopback = seam::INADDR_LOOPBACK;
constexpr std::uint32_t kSeamInaddrNone = seam::INADDR_NONE;
}  // namespace

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

static_assert(kSeamAfInet == AF_INET);
static_assert(kSeamAfInet6 == AF_INET6);
static_assert(kSeamSockRaw == SOCK_RAW);
static_assert(kSeamIpprotoIp == IPPROTO_IP);
static_assert(kSeamIpprotoIcmp == IPPROTO_ICMP);
static_assert(kSeamIpOptions == IP_OPTIONS);
static_assert(kSeamSolSocket == SOL_SOCKET);
static_assert(kSeamSoSndtimeo == SO_SNDTIMEO);
static_assert(kSeamSoRcvtimeo == SO_RCVTIMEO);
static_assert(kSeamInaddrAny == INADDR_ANY);
static_assert(kSeamInaddrLoopback == INADDR_LOOPBACK);
static_assert(kSeamInaddrNone == INADDR_NONE);

// Addresses cross this layer as void pointers and are cast to the system's sockaddr in SendTo and
// RecvFrom, so a difference in size or offset would corrupt them without any compiler error.
static_assert(sizeof(seam::in_addr) == sizeof(::in_addr));
static_assert(sizeof(seam::sockaddr) == sizeof(::sockaddr));
static_assert(offsetof(seam::sockaddr, sa_data) == offsetof(::sockaddr, sa_data));
static_assert(sizeof(seam::sockaddr_in) == sizeof(::sockaddr_in));
static_assert(offsetof(seam::sockaddr_in, sin_port) == offsetof(::sockaddr_in, sin_port));
static_assert(offsetof(seam::sockaddr_in, sin_addr) == offsetof(::sockaddr_in, sin_addr));
static_assert(offsetof(seam::sockaddr_in, sin_zero) == offsetof(::sockaddr_in, sin_zero));
static_assert(sizeof(seam::hostent) == sizeof(::hostent));
static_assert(offsetof(seam::hostent, h_addrtype) == offsetof(::hostent, h_addrtype));
static_assert(offsetof(seam::hostent, h_length) == offsetof(::hostent, h_length));
static_assert(offsetof(seam::hostent, h_addr_list) == offsetof(::hostent, h_addr_list));
// The seam's numbers for these two (Platform.h) are Windows' own.
static_assert(WSA_FLAG_OVERLAPPED == 0x01);
static_assert(HEAP_ZERO_MEMORY == 0x08);
static_assert(WSAETIMEDOUT == 10060 && WSAEMSGSIZE == 10040 && WSAEINTR == 10004);
static_assert(sizeof(plat::win32::Socket) == sizeof(::SOCKET));
static_assert(plat::win32::kNoSocket == INVALID_SOCKET);
static_assert(plat::win32::kCallFailed == SOCKET_ERROR);

namespace plat::win32 {

namespace {

// h must not be null. It points into storage that Winsock reuses for the thread's next look-up, so
// everything is copied out at once.
void CopyHost(const ::hostent* h, HostEntry& out) {
  out.name = h->h_name != nullptr ? h->h_name : "";
  out.addrType = h->h_addrtype;
  out.length = h->h_length;
  out.addresses.clear();
  // Leaves the address list empty, and keeps a negative length from becoming a huge size_t in the
  // loop below.
  if (h->h_addr_list == nullptr || h->h_length <= 0) return;
  for (char** p = h->h_addr_list; *p != nullptr; ++p)
    out.addresses.emplace_back(*p, static_cast<std::size_t>(h->h_length));
}

}  // namespace

int Startup(std::uint16_t wVersionRequested, StartupData& data) {
  ::WSADATA wsa{};
  // The error is the return value itself, since WSAGetLastError cannot be relied on when start-up
  // fails; data then stays as it was.
  const int rc = ::WSAStartup(wVersionRequested, &wsa);
  if (rc == 0) {
    data.wVersion = wsa.wVersion;
    data.wHighVersion = wsa.wHighVersion;
    data.description = wsa.szDescription;
    data.status = wsa.szSystemStatus;
  }
  return rc;
}

int Cleanup() { return ::WSACleanup(); }

int LastError() { return ::WSAGetLastError(); }

Socket OpenSocket(int af, int type, int protocol, std::uint32_t dwFlags) {
  return ::WSASocketA(af, type, protocol, nullptr, 0, dwFlags);
}

int SetOption(Socket s, int level, int optname, const void* optval, int optlen) {
  return ::setsockopt(s, level, optname, static_cast<const char*>(optval), optlen);
}

int SendTo(Socket s, const void* buf, int len, int flags, const void* to, int tolen) {
  return ::sendto(s, static_cast<const char*>(buf), len, flags,
                  static_cast<const ::sockaddr*>(to), tolen);
}

int RecvFrom(Socket s, void* buf, int len, int flags, void* from, int* fromlen) {
  return ::recvfrom(s, static_cast<char*>(buf), len, flags, static_cast<::sockaddr*>(from),
                    fromlen);
}

int CloseSocket(Socket s) { return ::closesocket(s); }

int WaitReadable(Socket s, int ms) {
  ::fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  ::timeval tv{};
  // Splits ms into whole seconds and the rest in microseconds: 1500 becomes 1 and 500000. With 0
  // select only polls and returns at once.
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  // Winsock ignores the first argument. The call rewrites the set, which is why it is built anew
  // each time.
  const int rc = ::select(0, &readable, nullptr, nullptr, &tv);
  if (rc == SOCKET_ERROR) return kCallFailed;
  return rc > 0 ? 1 : 0;
}

std::uint32_t InetAddr(const char* cp) { return ::inet_addr(cp); }

bool HostByName(const char* name, HostEntry& out) {
  const ::hostent* h = ::gethostbyname(name);
  if (h == nullptr) return false;
  CopyHost(h, out);
  return true;
}

bool HostByNameOnItsOwn(const char* name, HostEntry& out) {
  ::WSADATA wsa{};
  // Winsock counts start-ups per process, so the cleanup below gives back only the one taken here.
  if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  const bool found = HostByName(name, out);
  ::WSACleanup();
  return found;
}

bool NameOfAddress(std::uint32_t addr, std::string& name) {
  ::WSADATA wsa{};
  if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  ::sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = addr;
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes an address without a name fail, where the default would return its digits as
  // if they were a name.
  const bool found = ::getnameinfo(reinterpret_cast<const ::sockaddr*>(&sa), sizeof sa, host,
                                   sizeof host, nullptr, 0, NI_NAMEREQD) == 0;
  ::WSACleanup();
  if (found) name = host;
  return found;
}

// Wraps to 0 after about 49.7 days, so intervals need unsigned 32-bit subtraction.
std::uint32_t TickCount() { return ::GetTickCount(); }

void SleepMs(std::uint32_t ms) { ::Sleep(ms); }

std::uint32_t ProcessId() { return ::GetCurrentProcessId(); }

void* ProcessHeap() { return ::GetProcessHeap(); }

void* HeapAllocate(void* heap, std::uint32_t dwFlags, std::size_t n) {
  return ::HeapAlloc(heap, dwFlags, n);
}

bool HeapRelease(void* heap, std::uint32_t dwFlags, void* p) {
  return ::HeapFree(heap, dwFlags, p) != FALSE;
}

std::string LocalTimeText(const char* pszFormat) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_s(&local, &now) != 0) return {};
  char text[128];
  // When the text and its terminator do not fit in 128 bytes, strftime returns 0 and the buffer's
  // contents are unspecified; building the string from n then gives an empty one.
  const std::size_t n = std::strftime(text, sizeof text, pszFormat, &local);
  return std::string(text, n);
}

}  // namespace plat::win32
