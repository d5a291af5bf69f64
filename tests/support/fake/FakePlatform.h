// A scripted stand-in for the operating system under the engine: every
// network, clock, process and heap call answers from a script the test wrote
// beforehand and leaves a record the test can read afterwards. Nothing here
// touches a real socket or a real resolver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/Window.h"

namespace fake {

using plat::BYTE;
using plat::DWORD;
using plat::WORD;

// The parts of a received IPv4 datagram that the engine reads. The bytes not
// named here are zero, apart from the version nibble.
struct ReplySpec {
  int nHeaderLen = 20;          // H: 20..60, a multiple of 4
  BYTE byTTL = 64;              // IP byte 8
  BYTE byType = 0;              // ICMP type at H
  std::optional<WORD> wIdentifier;  // at H + 4; unset: the request's own
  std::optional<WORD> wSequence;    // at H + 6; unset: the request's own
  std::optional<DWORD> dwStamp;     // at H + 8; unset: the request's own
  std::vector<BYTE> options;    // IP option bytes from byte 20 on
  int nTotalLen = -1;           // whole datagram; -1: H + the 44 echoed bytes
};

// IP option bytes for a Record Route option (type 7) holding the given
// addresses (dotted text) with the given pointer, padded to fill a 60-byte
// header.
std::vector<BYTE> RecordRouteOption(BYTE byPointer, const std::vector<std::string>& route);

// The bytes of one datagram, built from spec around a 44-byte request (the
// request's identifier, sequence and stamp are echoed unless spec overrides
// them; the payload after the stamp is copied too). With request empty the
// unset fields read as zero.
std::vector<char> BuildDatagram(const ReplySpec& spec, const std::vector<char>& request = {});

// What one recvfrom gives.
struct RecvStep {
  enum class Kind {
    Datagram,  // literal bytes
    Echo,      // a reply to the latest request sent, built from spec
    Error,     // fails with nError (WSAETIMEDOUT for a time-out)
  };
  Kind kind = Kind::Error;
  std::vector<char> bytes;
  ReplySpec spec;
  int nError = plat::WSAETIMEDOUT;
  std::string strFrom = "127.0.0.1";
  DWORD dwDelay = 0;  // the clock moves on this much before the call returns
  int nEchoOf = -1;   // Echo: which request (index into sent); -1 the latest

  static RecvStep Bytes(std::vector<char> data, std::string from = "127.0.0.1", DWORD delay = 0);
  static RecvStep Reply(DWORD delay = 0, ReplySpec spec = {}, std::string from = "127.0.0.1");
  // A reply to the request sent nIndex-th (from 0), however late.
  static RecvStep ReplyTo(int nIndex, DWORD delay = 0, ReplySpec spec = {});
  static RecvStep Timeout(DWORD delay = 0);
  static RecvStep Fail(int nError);
};

// What one sendto gives: 0 for success, else the error code.
struct SendStep {
  int nError = 0;
  DWORD dwDelay = 0;
  static SendStep Ok(DWORD delay = 0) { return {0, delay}; }
  static SendStep Timeout(DWORD delay = 0) { return {plat::WSAETIMEDOUT, delay}; }
  static SendStep Fail(int nError) { return {nError, 0}; }
};

struct SentDatagram {
  std::vector<char> bytes;
  sockaddr_in to{};
  int nToLen = 0;
  plat::SOCKET socket = plat::INVALID_SOCKET;
  DWORD dwTick = 0;  // the clock when the call was made

  std::string ToText() const;  // the destination's dotted text
};

struct SocketOption {
  plat::SOCKET socket;
  int nLevel;
  int nName;
  std::vector<BYTE> value;
  int nResult;  // 0 or SOCKET_ERROR
  // The value read as a 4-byte count (the time-outs).
  std::int32_t AsInt() const;
};

// A forward look-up's answer.
struct HostEntry {
  std::string strName;
  std::vector<std::string> addresses;  // dotted text, in the resolver's order
  bool bNullList = false;              // h_addr_list itself is null
  int nAddrType = AF_INET;
  int nLength = 4;
};

class FakePlatform final : public plat::IPlatform {
 public:
  FakePlatform();
  ~FakePlatform() override;

  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // ---- script ----------------------------------------------------------
  // Results of the next WSAStartup calls, in order (0 is success); once they
  // run out every start-up succeeds.
  std::deque<int> startupResults;
  // Results of the next WSASocketA calls: 0 gives a fresh socket, anything
  // else fails with that code. Once they run out a socket is given, as long
  // as a start-up is in force (as on the real system).
  std::deque<int> socketResults;
  // A refused socket was refused for want of the right to any kind of
  // socket, as the real platforms tell their front ends.
  bool bRefusalIsForWantOfRight = false;
  // Error codes of setsockopt per (level, option); absent means success.
  std::map<std::pair<int, int>, int> optionErrors;
  std::deque<SendStep> sendSteps;  // then every send succeeds
  std::deque<RecvStep> recvSteps;  // then every receive times out
  // Forward look-ups by exact text. A dotted text not listed comes back as
  // its one address; any other unknown text finds nothing.
  std::map<std::string, HostEntry> hosts;
  std::set<std::string> nullHosts;  // look-ups that give no entry at all
  // Reverse look-ups by dotted text; absent finds nothing.
  std::map<std::string, std::string> reverseNames;
  // The clock moves on this much during each reverse look-up.
  DWORD dwReverseLookupDelay = 0;
  // Like the real system, look-ups need a start-up in force.
  bool bLookupNeedsStartup = true;

  DWORD dwTick = 0;      // GetTickCount's next value
  DWORD dwTickStep = 0;  // added after every GetTickCount call
  DWORD dwSendSlotMs = 0;  // the clock moves on this much in each WaitForSendSlot
  DWORD dwProcessId = 0x00C0FFEE;
  // HeapAlloc calls (counted from 1) that give null.
  std::set<int> failingAllocs;
  std::string strNow = "2024-05-06 07:08:09 ";  // FormatCurrentTime's text

  // Called inside every recvfrom, before its step is taken: lets a test
  // script the next answer from what has been sent so far.
  std::function<void(FakePlatform&)> onRecv;
  // Called inside every sendto, before its step is taken.
  std::function<void(FakePlatform&)> onSend;

  // ---- record ----------------------------------------------------------
  std::vector<WORD> startupVersions;  // every WSAStartup's request
  int nCleanups = 0;                  // successful WSACleanup calls
  int nBadCleanups = 0;               // WSACleanup with no start-up in force
  std::vector<SentDatagram> sent;     // every successful sendto
  int nSendCalls = 0;
  int nRecvCalls = 0;
  std::vector<int> recvLengths;       // the len of each recvfrom
  std::vector<SocketOption> options;  // every setsockopt
  int nSocketsOpened = 0;
  int nSocketsClosed = 0;
  int nBadCloses = 0;                 // closesocket of a socket not open
  std::vector<std::string> lookups;   // every gethostbyname's text
  std::vector<std::string> reverseLookups;  // every reverse look-up, dotted
  int nAllocs = 0;                    // HeapAlloc calls
  std::vector<std::size_t> allocSizes;
  int nBadFrees = 0;                  // HeapFree of memory not allocated here
  std::vector<std::string> timeFormats;
  std::vector<DWORD> pauses;  // every PauseUnlessStopped's time, ms

  // Empties every record above; the script and the state stay.
  void ClearRecords();

  // ---- state -----------------------------------------------------------
  std::size_t LiveAllocations() const { return m_live.size(); }
  std::size_t OpenSockets() const { return m_open.size(); }
  // The latest successful request's bytes, or empty.
  std::vector<char> LastRequest() const;
  // The setsockopt calls for one option, in order.
  std::vector<SocketOption> OptionCalls(int nLevel, int nName) const;

  // ---- plat::IPlatform -------------------------------------------------
  int WSAStartup(WORD wVersionRequested, plat::WSADATA* pData) override;
  int WSACleanup() override;
  int WSAGetLastError() override { return m_nLastError; }
  int StartupCount() override { return m_nStartups; }
  plat::SOCKET WSASocketA(int af, int type, int protocol, void* pProtocolInfo,
                          unsigned group, DWORD dwFlags) override;
  int setsockopt(plat::SOCKET s, int level, int optname, const void* optval,
                 int optlen) override;
  int sendto(plat::SOCKET s, const void* buf, int len, int flags, const sockaddr* to,
             int tolen) override;
  int recvfrom(plat::SOCKET s, void* buf, int len, int flags, sockaddr* from,
               int* fromlen) override;
  int closesocket(plat::SOCKET s) override;
  plat::in_addr_t inet_addr(const char* cp) override;
  char* inet_ntoa(in_addr in) override;
  hostent* gethostbyname(const char* name) override;
  void GetHostNamesByAddr(const in_addr* pAddrs, int n, int nLimitMs, std::string* pNames) override;
  DWORD GetTickCount() override;
  DWORD GetCurrentProcessId() override { return dwProcessId; }
  plat::HANDLE GetProcessHeap() override { return &m_heap; }
  void* HeapAlloc(plat::HANDLE hHeap, DWORD dwFlags, std::size_t dwBytes) override;
  bool HeapFree(plat::HANDLE hHeap, DWORD dwFlags, void* pMem) override;
  std::string FormatCurrentTime(const char* pszFormat) override;
  // Waits nothing: the clock moves on by nMs, and the pause is kept.
  bool PauseUnlessStopped(DWORD nMs) override;
  // Waits nothing: the clock moves on by dwSendSlotMs.
  void WaitForSendSlot(plat::SOCKET s) override;

 private:
  int Fail(int nError);
  hostent* Fill(const HostEntry& entry);

  int m_nLastError = 0;
  int m_nStartups = 0;
  plat::SOCKET m_nextSocket = 3;
  std::set<plat::SOCKET> m_open;
  std::set<void*> m_live;
  int m_heap = 0;  // its address is the heap handle

  // The storage behind the host entry handed out last.
  hostent m_host{};
  std::string m_hostName;
  std::vector<in_addr> m_hostAddrs;
  std::vector<char*> m_hostAddrPtrs;
  char* m_hostAliases[1] = {nullptr};
  char m_ntoa[16] = {};
};

}  // namespace fake
