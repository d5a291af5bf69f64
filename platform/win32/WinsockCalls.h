// The Windows calls under the Winsock platform, behind plain types. This is
// the only place on Windows that includes the system's own headers; the
// platform above it (WinsockPlatform) speaks the seam's types and never
// sees <windows.h>. Each function is one call, or the least around one;
// results and error codes are the system's, unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::win32 {

using Socket = std::uintptr_t;
constexpr Socket kNoSocket = ~Socket{0};
constexpr int kCallFailed = -1;  // SOCKET_ERROR

struct StartupData {
  std::uint16_t wVersion = 0;
  std::uint16_t wHighVersion = 0;
  std::string description;
  std::string status;
};

int Startup(std::uint16_t wVersionRequested, StartupData& data);  // WSAStartup
int Cleanup();                                                  // WSACleanup
int LastError();                                                // WSAGetLastError

// WSASocketA with no protocol information and group 0.
Socket OpenSocket(int af, int type, int protocol, std::uint32_t dwFlags);
int SetOption(Socket s, int level, int optname, const void* optval, int optlen);
int SendTo(Socket s, const void* buf, int len, int flags, const void* to, int tolen);
int RecvFrom(Socket s, void* buf, int len, int flags, void* from, int* fromlen);
int CloseSocket(Socket s);
// select for reading: 1 when s has something to read, 0 when ms ran out,
// kCallFailed on failure (LastError tells why).
int WaitReadable(Socket s, int ms);

std::uint32_t InetAddr(const char* cp);  // network order; INADDR_NONE on failure

// A host entry copied out of the system's static one.
struct HostEntry {
  std::string name;
  short addrType = 0;
  short length = 0;
  std::vector<std::string> addresses;  // `length` bytes each
};
bool HostByName(const char* name, HostEntry& out);                   // gethostbyname
// The same for a thread of its own: it starts and ends Windows Sockets
// itself, so that a caller that gave up on it may end its own start-up
// while the look-up goes on.
bool HostByNameOnItsOwn(const char* name, HostEntry& out);
// The name of an IPv4 address (network order) by getnameinfo, for a
// thread of its own: it starts and ends Windows Sockets itself.
bool NameOfAddress(std::uint32_t addr, std::string& name);

std::uint32_t TickCount();        // GetTickCount
void SleepMs(std::uint32_t ms);   // Sleep
std::uint32_t ProcessId();        // GetCurrentProcessId
void* ProcessHeap();              // GetProcessHeap
void* HeapAllocate(void* heap, std::uint32_t dwFlags, std::size_t n);  // HeapAlloc
bool HeapRelease(void* heap, std::uint32_t dwFlags, void* p);          // HeapFree

// Local time written with strftime's conventions.
std::string LocalTimeText(const char* pszFormat);

}  // namespace plat::win32
