// The real system under the platform seam.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/posix/PingSocket.h"
#include "platform/Platform.h"
#include "platform/posix/ProbeClient.h"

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

  static int MapErrno(int e);

 private:
  // Raw: this process's own raw socket (root's). Probe: the raw socket of
  // tessaly-probe, reached over the channel that is this socket.
  enum class Kind { Other, Raw, Ping, Probe };

  struct SocketState {
    int nRecvTimeoutMs = -1;  // -1: no limit
    int nSendTimeoutMs = -1;
    Kind kind = Kind::Other;
    bool bFiltered = false;     // raw: the filter for our identifier is on
    bool bBindTried = false;    // ping: the identifier's bind was tried
    PingIdentity identity;      // ping: how its identifier maps to ours
    int reservation = -1;       // raw, ping: holds the identifier (IcmpIdentifier.h)
    bool bIdentified = false;   // raw, probe: the engine's identifier is known
    bool bRewrite = false;      // raw, probe: the wire's is another one
    std::uint8_t engineId[2] = {0, 0};
    std::uint8_t wireId[2] = {0, 0};
    std::deque<PingDatagram> pending;  // ping: errors not yet handed out
    std::shared_ptr<ProbeClient> probe;   // probe: the program that sends
    std::uint8_t ttl = 0;                 // probe: 0, the system's default
    std::vector<std::uint8_t> options;    // probe: what IP_OPTIONS gave
  };

  // Nothing has arrived yet; any other result is recvfrom's.
  static constexpr int kNothingYet = -2;

  int Fail(int code);
  SocketState* Find(SOCKET s);
  SOCKET OpenEchoSocket();
  SOCKET OpenProbe(int pingError);
  int ProbeSetsockopt(SocketState& state, int level, int optname, const void* optval, int optlen);
  int ProbeSend(SocketState& state, const void* buf, int len, const sockaddr* to, int tolen);
  int ProbeReceive(SocketState& state, void* buf, int len, sockaddr* from, int* fromlen);
  // Whether the probe serves no more; if so the console is told why.
  bool ProbeLost(SocketState& state);
  int PingSend(SOCKET s, SocketState& state, const void* buf, int len, int flags,
               const sockaddr* to, int tolen);
  // false (the error set) when the run can hold no identifier.
  bool BeforeFirstRequest(SOCKET s, SocketState& state, const void* buf, int len);
  int FailForIdentifier(int e);
  // Waits out the least interval between two requests; true if it waited.
  bool Pace();
  int TryReceive(SOCKET s, SocketState& state, void* buf, int len, int flags, sockaddr* from,
                 int* fromlen);
  // Blocks until s has something to read or waitMs (-1: no limit) passes.
  int WaitForDatagram(SOCKET s, int waitMs);
  hostent* FillHost(const std::string& name, const std::vector<in_addr>& addrs);

  int m_nStartups = 0;
  int m_nLastError = 0;
  std::int64_t m_lastScheduledNs = 0;
  std::unordered_map<SOCKET, SocketState> m_sockets;
  SOCKET m_lastSocket = INVALID_SOCKET;
  SocketState* m_pLastState = nullptr;

  // The host entry handed out last, valid until the next look-up, as the
  // system's own gethostbyname promises.
  hostent m_host{};
  std::string m_hostName;
  std::vector<in_addr> m_hostAddrs;
  std::vector<char*> m_hostAddrPtrs;
  char* m_hostAliases[1] = {nullptr};
};

}  // namespace plat
