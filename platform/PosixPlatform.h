// The real system under the platform seam.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Platform.h"

namespace plat {

// The state here belongs to the object: one start-up count, one last error, the time-outs of the
// sockets and one host entry. On POSIX a SOCKET is a plain int descriptor, which can't carry the
// time-outs itself, so the map keeps them beside it.
class PosixPlatform final : public IPlatform {
 public:
  int WSAStartup(WORD wVersionRequested, WSADATA* pData) override;
  int WSACleanup() override;
  int WSAGetLastError() override;
  int StartupCount() override;

  SOCKET WSASocketA(int af, int type, int protocol, void* pProtocolInfo,
                    unsigned group, DWORD dwFlags) override;
  int setsockopt(SOCKET s, int level, int optname, const void* optval,
                 int optlen) override;
  int sendto(SOCKET s, const void* buf, int len, int flags, const sockaddr* to,
             int tolen) override;
  int recvfrom(SOCKET s, void* buf, int len, int flags, sockaddr* from,
               int* fromlen) override;
  int closesocket(SOCKET s) override;

  in_addr_t inet_addr(const char* cp) override;
  char* inet_ntoa(in_addr in) override;
  hostent* gethostbyname(const char* name) override;
  hostent* gethostbyaddr(const void* addr, int len, int type) override;

  DWORD GetTickCount() override;
  DWORD GetCurrentProcessId() override;
  HANDLE GetProcessHeap() override;
  void* HeapAlloc(HANDLE hHeap, DWORD dwFlags, std::size_t dwBytes) override;
  bool HeapFree(HANDLE hHeap, DWORD dwFlags, void* pMem) override;

  std::string FormatCurrentTime(const char* pszFormat) override;

  static int MapErrno(int e);

 private:
  struct SocketState {
    // Differs from 0, which waits for nothing that has not already arrived.
    int nRecvTimeoutMs;  // -1: no limit
    int nSendTimeoutMs;
  };

  int Fail(int code);
  SocketState* Find(SOCKET s);
  hostent* FillHost(const std::string& name, const std::vector<in_addr>& addrs);

  int m_nStartups = 0;
  // One value for the whole object, not one for each thread as errno is.
  int m_nLastError = 0;
  std::unordered_map<SOCKET, SocketState> m_sockets;

  // The host entry handed out last, valid until the next look-up, as the
  // system's own gethostbyname promises.
  hostent m_host{};
  // m_host is made of bare pointers, so the strings and addresses they lead to need an owner that
  // outlasts the call.
  std::string m_hostName;
  std::vector<in_addr> m_hostAddrs;
  // A hostent address list ends with a null pointer, so two addresses take three entries. Growing
  // m_hostAddrs can move its elements, so pointers into it hold only once it is filled.
  std::vector<char*> m_hostAddrPtrs;
  char* m_hostAliases[1] = {nullptr};
};

}  // namespace plat
