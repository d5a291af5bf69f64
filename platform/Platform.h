// The operating-system seam under the engine and the host resolution.
//
// The engine is written against the socket, clock, process and heap calls it
// was designed around (WSAStartup, sendto, GetTickCount, HeapAlloc, ...). They
// live here, in namespace plat, and forward to the installed IPlatform: the
// POSIX one by default, a scripted fake in the tests. Address and host-entry
// types are the system's own (sockaddr_in, in_addr, hostent); everything else
// that differs from POSIX is spelled out below. On Windows the address types
// are Winsock's, declared by win32/WinsockTypes.h so that no file above the
// platform sees <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#ifdef _WIN32
#include "platform/win32/WinsockTypes.h"
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "res/WinRes.h"

namespace plat {

using ::BYTE;
using ::DWORD;
using ::WORD;
using HANDLE = void*;

#ifdef _WIN32
using SOCKET = std::uintptr_t;
constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
using in_addr_t = u_long;
#else
using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
using in_addr_t = ::in_addr_t;
#endif
constexpr int SOCKET_ERROR = -1;
constexpr DWORD WSA_FLAG_OVERLAPPED = 0x01;
constexpr DWORD HEAP_ZERO_MEMORY = 0x08;

constexpr WORD MAKEWORD(BYTE low, BYTE high) {
  return static_cast<WORD>(low | (high << 8));
}

// Error codes that WSAGetLastError gives. The engine only tells a time-out
// from everything else, but the rest stay distinct for alerts and tests.
constexpr int WSAEINTR = 10004;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAEOTHER = 10199;  // an errno with no closer match

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
};

// What the engine and the host resolution need from the system. Receive and
// send time-outs given through setsockopt are 4-byte millisecond counts; a
// receive time-out of 0 waits for nothing that has not already arrived.
class IPlatform {
 public:
  virtual ~IPlatform() = default;

  virtual int WSAStartup(WORD wVersionRequested, WSADATA* pData) = 0;
  virtual int WSACleanup() = 0;
  virtual int WSAGetLastError() = 0;
  // Start-ups not yet released by WSACleanup.
  virtual int StartupCount() = 0;

  virtual SOCKET WSASocketA(int af, int type, int protocol, void* pProtocolInfo,
                            unsigned group, DWORD dwFlags) = 0;
  virtual int setsockopt(SOCKET s, int level, int optname, const void* optval,
                         int optlen) = 0;
  virtual int sendto(SOCKET s, const void* buf, int len, int flags,
                     const sockaddr* to, int tolen) = 0;
  // Gives the datagram's whole length; a datagram longer than len fails with
  // WSAEMSGSIZE.
  virtual int recvfrom(SOCKET s, void* buf, int len, int flags, sockaddr* from,
                       int* fromlen) = 0;
  virtual int closesocket(SOCKET s) = 0;

  virtual in_addr_t inet_addr(const char* cp) = 0;
  virtual char* inet_ntoa(in_addr in) = 0;
  virtual hostent* gethostbyname(const char* name) = 0;
  // Reverse look-ups of the n addresses at pAddrs that together take at
  // most nLimitMs: pNames[i] gets the name of pAddrs[i], or stays empty when
  // none came in time.
  virtual void GetHostNamesByAddr(const in_addr* pAddrs, int n, int nLimitMs,
                                  std::string* pNames) = 0;

  virtual DWORD GetTickCount() = 0;
  virtual DWORD GetCurrentProcessId() = 0;
  virtual HANDLE GetProcessHeap() = 0;
  virtual void* HeapAlloc(HANDLE hHeap, DWORD dwFlags, std::size_t dwBytes) = 0;
  virtual bool HeapFree(HANDLE hHeap, DWORD dwFlags, void* pMem) = 0;

  // Local time written with strftime's conventions.
  virtual std::string FormatCurrentTime(const char* pszFormat) = 0;

  // Waits nMs milliseconds between two requests, giving way to a stop
  // request (and running the wait hook) as every wait does; false when a
  // stop ended it. By default a real wait in slices of kWaitSliceMs.
  virtual bool PauseUnlessStopped(DWORD nMs);
  // Waits until the next request may go out on s: a user who may not
  // flood sends requests at least kUserIntervalNs apart
  // (platform/IcmpDatagram.h). The engine asks just before it stamps each
  // request and sends it, so that the wait is in no round trip. By default
  // no wait.
  virtual void WaitForSendSlot(SOCKET s);
};

// The platform in force; the system's own unless a test installed another.
// Every engine call goes through it, so it is a load, not a call; null
// until the first use.
extern IPlatform* g_pCurrentPlatform;
IPlatform& FirstUse();
inline IPlatform& Current() {
  IPlatform* p = g_pCurrentPlatform;
  return p != nullptr ? *p : FirstUse();
}
// Installs p (not owned); nullptr goes back to the system's platform.
void Install(IPlatform* p);
#ifdef _WIN32
// The Windows Sockets platform itself, for code that must reach the real system.
IPlatform& Winsock();
#else
// The POSIX platform itself, for code that must reach the real system.
IPlatform& Posix();
#endif

inline int WSAStartup(WORD v, WSADATA* d) { return Current().WSAStartup(v, d); }
inline int WSACleanup() { return Current().WSACleanup(); }
inline int WSAGetLastError() { return Current().WSAGetLastError(); }
inline SOCKET WSASocketA(int af, int type, int protocol, void* info,
                         unsigned group, DWORD flags) {
  return Current().WSASocketA(af, type, protocol, info, group, flags);
}
inline int setsockopt(SOCKET s, int level, int name, const void* val, int len) {
  return Current().setsockopt(s, level, name, val, len);
}
inline int sendto(SOCKET s, const void* buf, int len, int flags,
                  const sockaddr* to, int tolen) {
  return Current().sendto(s, buf, len, flags, to, tolen);
}
inline int recvfrom(SOCKET s, void* buf, int len, int flags, sockaddr* from,
                    int* fromlen) {
  return Current().recvfrom(s, buf, len, flags, from, fromlen);
}
inline int closesocket(SOCKET s) { return Current().closesocket(s); }
inline in_addr_t inet_addr(const char* cp) { return Current().inet_addr(cp); }
inline char* inet_ntoa(in_addr in) { return Current().inet_ntoa(in); }
inline hostent* gethostbyname(const char* name) {
  return Current().gethostbyname(name);
}
inline void GetHostNamesByAddr(const in_addr* addrs, int n, int limitMs,
                               std::string* names) {
  Current().GetHostNamesByAddr(addrs, n, limitMs, names);
}
inline DWORD GetTickCount() { return Current().GetTickCount(); }
inline DWORD GetCurrentProcessId() { return Current().GetCurrentProcessId(); }
inline HANDLE GetProcessHeap() { return Current().GetProcessHeap(); }
inline void* HeapAlloc(HANDLE h, DWORD flags, std::size_t n) {
  return Current().HeapAlloc(h, flags, n);
}
inline bool HeapFree(HANDLE h, DWORD flags, void* p) {
  return Current().HeapFree(h, flags, p);
}
inline std::string FormatCurrentTime(const char* fmt) {
  return Current().FormatCurrentTime(fmt);
}
inline bool PauseUnlessStopped(DWORD ms) { return Current().PauseUnlessStopped(ms); }
inline void WaitForSendSlot(SOCKET s) { Current().WaitForSendSlot(s); }

}  // namespace plat
