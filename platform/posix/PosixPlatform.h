// The real system under the platform seam.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/SocketPath.h"

namespace plat {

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
  // Each look-up on a thread of its own, so that a name server that never
  // answers costs the caller nLimitMs and no more (ReverseLookup.cpp).
  void GetHostNamesByAddr(const in_addr* pAddrs, int n, int nLimitMs,
                          std::string* pNames) override;

  DWORD GetTickCount() override;
  DWORD GetCurrentProcessId() override;
  HANDLE GetProcessHeap() override;
  void* HeapAlloc(HANDLE hHeap, DWORD dwFlags, std::size_t dwBytes) override;
  bool HeapFree(HANDLE hHeap, DWORD dwFlags, void* pMem) override;

  std::string FormatCurrentTime(const char* pszFormat) override;

  // Non-root users' requests keep at least kUserIntervalNs apart.
  void WaitForSendSlot(SOCKET s) override;

 private:
  int Fail(int code);
  SocketPath* Find(SOCKET s);
  SOCKET Keep(std::unique_ptr<SocketPath> path);
  SOCKET OpenEchoSocket();
  // Blocks until s has something to read or waitMs (-1: no limit) passes.
  int WaitForDatagram(SOCKET s, int waitMs);
  hostent* FillHost(const std::string& name, const std::vector<in_addr>& addrs);

  int m_nStartups = 0;
  int m_nLastError = 0;
  std::int64_t m_lastScheduledNs = 0;
  std::unordered_map<SOCKET, std::unique_ptr<SocketPath>> m_sockets;
  SOCKET m_lastSocket = INVALID_SOCKET;
  SocketPath* m_pLastPath = nullptr;

  // The host entry handed out last, valid until the next look-up, as the
  // system's own gethostbyname promises.
  hostent m_host{};
  std::string m_hostName;
  std::vector<in_addr> m_hostAddrs;
  std::vector<char*> m_hostAddrPtrs;
  char* m_hostAliases[1] = {nullptr};
};

}  // namespace plat
