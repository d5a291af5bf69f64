// The real Windows system under the platform seam: Windows Sockets 2 and the
// kernel's clock, process and heap calls.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Platform.h"
#include "platform/win32/IcmpHelperCalls.h"

namespace plat {

class WinsockPlatform final : public IPlatform {
 public:
  // Refuses raw ICMP sockets from now on, as Windows does to a user who is
  // no administrator, so that the ICMP helper stands in. For tests: under
  // Wine the raw socket works for everyone who may open a ping socket, and
  // the helper works only there.
  void RefuseRawSockets(bool bRefuse) { m_bRefuseRaw = bRefuse; }

  int WSAStartup(WORD wVersionRequested, WSADATA* pData) override;
  int WSACleanup() override;
  int WSAGetLastError() override;
  int StartupCount() override;

  SOCKET WSASocketA(int af, int type, int protocol, void* pProtocolInfo, unsigned group,
                    DWORD dwFlags) override;
  int setsockopt(SOCKET s, int level, int optname, const void* optval, int optlen) override;
  int sendto(SOCKET s, const void* buf, int len, int flags, const sockaddr* to,
             int tolen) override;
  int recvfrom(SOCKET s, void* buf, int len, int flags, sockaddr* from, int* fromlen) override;
  int closesocket(SOCKET s) override;

  in_addr_t inet_addr(const char* cp) override;
  char* inet_ntoa(in_addr in) override;
  hostent* gethostbyname(const char* name) override;
  // Each look-up on a thread of its own, so that a name server that never
  // answers costs the caller nLimitMs and no more (TimedLookups.cpp).
  void GetHostNamesByAddr(const in_addr* pAddrs, int n, int nLimitMs,
                          std::string* pNames) override;

  DWORD GetTickCount() override;
  DWORD GetCurrentProcessId() override;
  HANDLE GetProcessHeap() override;
  void* HeapAlloc(HANDLE hHeap, DWORD dwFlags, std::size_t dwBytes) override;
  bool HeapFree(HANDLE hHeap, DWORD dwFlags, void* pMem) override;

  std::string FormatCurrentTime(const char* pszFormat) override;

  // Requests through the ICMP helper keep at least kUserIntervalNs apart.
  void WaitForSendSlot(SOCKET s) override;

 private:
  // An echo request that went out through the ICMP helper.
  struct HelperEcho {
    win32::IcmpEcho* pEcho = nullptr;
    std::vector<std::uint8_t> request;  // the ICMP message the engine sent
    std::uint32_t destination = 0;
  };
  struct SocketState {
    int nRecvTimeoutMs = -1;  // -1: no limit
    bool bRaw = false;        // a raw ICMP socket: only our own datagrams
    bool bIdentified = false;
    BYTE id[2] = {0, 0};      // the identifier's wire bytes of our requests
    // Where the raw socket was refused, the ICMP helper stands in for it.
    win32::IcmpHandle icmp = nullptr;
    std::vector<std::uint8_t> options;   // IP options for the helper's requests
    std::deque<HelperEcho> echoes;       // under way, oldest first
  };
  // Echoes still under way when their socket closed, and their handle: the
  // helper writes into their buffers until each is done.
  struct Abandoned {
    win32::IcmpHandle icmp = nullptr;
    std::deque<HelperEcho> echoes;
  };

  int Fail(int code);
  int FailWithSystemError();
  SocketState* Find(SOCKET s);
  bool Wanted(const SocketState& state, const char* datagram, int nBytes) const;
  SOCKET OpenHelper();
  int HelperSend(SocketState& state, const void* buf, int len, const sockaddr* to, int tolen);
  int HelperReceive(SocketState& state, void* buf, int len, sockaddr* from, int* fromlen);
  void ReapAbandoned();
  // Waits out the least interval between two of the helper's requests.
  void PaceHelper();
  hostent* FillHost(const std::string& name, const std::vector<std::string>& addrs,
                    short addrType, short length);

  bool m_bRefuseRaw = false;
  int m_nStartups = 0;
  int m_nLastError = 0;
  std::unordered_map<SOCKET, SocketState> m_sockets;
  std::vector<Abandoned> m_abandoned;
  SOCKET m_nextHelper = 0;
  std::int64_t m_lastHelperSendUs = 0;
  std::vector<char> m_scratch;

  hostent m_host{};
  std::string m_hostName;
  std::vector<std::string> m_hostAddrs;
  std::vector<char*> m_hostAddrPtrs;
  char* m_hostAliases[1] = {nullptr};
  char m_ntoa[16] = {};
};

}  // namespace plat
