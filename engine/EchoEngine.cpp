#include "engine/EchoEngine.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/EchoMessage.h"
#include "platform/StopRequest.h"
#include "res/resource.h"

CEchoEngine theEngine;
int g_nReplyCount = 0;

namespace {

void Alert(const char* text) { plat::MessageBoxA(nullptr, text, nullptr, plat::MB_OK); }

// printf into a std::string; every format here is the program's own.
__attribute__((format(printf, 2, 3))) void AppendFormat(std::string& out,
                                                        const char* fmt, ...) {
  char piece[256];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(piece, sizeof piece, fmt, args);
  va_end(args);
  if (n > 0) out.append(piece, static_cast<std::size_t>(n) < sizeof piece ? n : sizeof piece - 1);
}

// Pieces of a reply line, written into a buffer that holds the longest:
// the fixed texts, whose length the compiler knows, and the dotted address,
// of at most 15 characters whatever the platform hands back.
template <std::size_t N>
char* PutText(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + (N - 1);
}

char* PutAddress(char* p, const char* text) {
  if (text == nullptr) return p;
  const std::size_t n = strnlen(text, 15);
  std::memcpy(p, text, n);
  return p + n;
}

// What "%d" and "%u" give for an integer.
template <typename Int>
char* PutDecimal(char* p, Int value) {
  return std::to_chars(p, p + 16, value).ptr;
}

}  // namespace

CEchoEngine::CEchoEngine()
    : m_hSocket(0),
      m_pszDest(nullptr),
      m_pSendBuf(nullptr),
      m_nPacketLen(0),
      m_pRecvBuf(nullptr),
      m_byOptions{},
      m_addrDest{},
      m_addrFrom{},
      m_wSeq(0),
      m_hDlg(nullptr),
      m_nLost(0),
      m_bShowTTL(0),
      m_bShowStats(0),
      m_bShowBytes(0),
      m_dwMaxTime(0),
      m_dwMinTime(0),
      m_dwTotalTime(0),
      m_bStarted(false),
      m_bDestSet(false),
      m_dwRunStart(0),
      m_nSent(0) {}

CEchoEngine::~CEchoEngine() = default;

void CEchoEngine::Init() {
  m_dwMaxTime = 0;
  m_dwMinTime = 65536;
  m_dwTotalTime = 0;
  m_bShowTTL = m_bShowStats = m_bShowBytes = 0;
  m_nLost = 0;
  m_pszDest = nullptr;
  m_nPacketLen = kDataSize;
  m_wSeq = 0;
  m_pRecvBuf = nullptr;
  m_pSendBuf = nullptr;
  m_strLine.clear();
  m_bDestSet = false;
  m_bStarted = false;
  m_nSent = 0;
  m_nReceived = 0;
  m_nIntervalMs = 0;
  m_dumps.clear();
  m_nTimeout = 0;

  plat::WSADATA wsaData;
  if (plat::WSAStartup(plat::MAKEWORD(2, 2), &wsaData) != 0) {
    Alert("WSAStartup() failed!");
    return;
  }
  m_bStarted = true;
  m_hSocket = plat::INVALID_SOCKET;
}

void CEchoEngine::OpenSocket(int nTimeout) {
  m_nTimeout = nTimeout;
  m_hSocket = plat::WSASocketA(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0,
                               plat::WSA_FLAG_OVERLAPPED);
  if (m_hSocket == plat::INVALID_SOCKET) {
    // The user stopped the run while the socket's helper was starting: no
    // failure to report, and the run sends nothing.
    if (plat::WSAGetLastError() == plat::WSAEINTR && plat::StopRequested()) return;
    Alert("WSASocket() failed!");
    return;
  }

  std::memset(m_byOptions, 0, sizeof m_byOptions);
  if (plat::setsockopt(m_hSocket, IPPROTO_IP, IP_OPTIONS, m_byOptions,
                       sizeof m_byOptions) == plat::SOCKET_ERROR)
    Alert("setsockopt(IP_OPTIONS) failed!");

  std::int32_t timeout = nTimeout;
  if (plat::setsockopt(m_hSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout,
                       sizeof timeout) == plat::SOCKET_ERROR) {
    Alert("setsockopt(SO_RCVTIMEO) failed!");
    return;
  }
  timeout = 1000;
  if (plat::setsockopt(m_hSocket, SOL_SOCKET, SO_SNDTIMEO, &timeout,
                       sizeof timeout) == plat::SOCKET_ERROR) {
    Alert("setsockopt(SO_SENDTIMEO) failed!");
    return;
  }

  std::memset(&m_addrDest, 0, sizeof m_addrDest);
  m_addrDest.sin_family = AF_INET;
  if (m_pszDest == nullptr) return;
  m_addrDest.sin_addr.s_addr = plat::inet_addr(m_pszDest);
  if (m_addrDest.sin_addr.s_addr == INADDR_NONE) {
    // 255.255.255.255 reads the same as a failure; the look-up settles it.
    const hostent* host = plat::gethostbyname(m_pszDest);
    if (host == nullptr || host->h_addr_list == nullptr ||
        host->h_addr_list[0] == nullptr || host->h_addrtype != AF_INET ||
        host->h_length != 4)
      return;
    std::memcpy(&m_addrDest.sin_addr, host->h_addr_list[0], 4);
    m_addrDest.sin_family = static_cast<decltype(m_addrDest.sin_family)>(host->h_addrtype);
  }
  m_bDestSet = true;
}

void CEchoEngine::PrepareBuffers() {
  m_nPacketLen += echo::kHeaderSize + echo::kStampSize;
  const plat::HANDLE heap = plat::GetProcessHeap();
  m_pSendBuf = static_cast<char*>(plat::HeapAlloc(heap, plat::HEAP_ZERO_MEMORY, kBufferSize));
  m_pRecvBuf = static_cast<char*>(plat::HeapAlloc(heap, plat::HEAP_ZERO_MEMORY, kBufferSize));
  if (m_pSendBuf == nullptr || m_pRecvBuf == nullptr) {
    Alert("HeapAlloc() failed!");
    return;
  }
  echo::BuildRequest(m_pSendBuf, kBufferSize,
                     static_cast<plat::WORD>(plat::GetCurrentProcessId() & 0xFFFF));
}

void CEchoEngine::Run(int nCount) {
  if (m_pObserver != nullptr)
    m_pObserver->OnRunStart(m_bDestSet ? std::string(plat::inet_ntoa(m_addrDest.sin_addr)) : std::string(),
                            nCount, m_nTimeout);
  // Without both buffers, or without this run's own destination, there is
  // nothing to send; the alerts have already said why.
  if (m_pSendBuf == nullptr || m_pRecvBuf == nullptr || (m_hSocket != plat::INVALID_SOCKET && !m_bDestSet)) {
    TellEnd(RunEnd::Failed);
    return;
  }

  m_dwRunStart = plat::GetTickCount();
  RunEnd end = RunEnd::Finished;
  for (int i = 0; i < nCount; ++i) {
    // A paced run waits out what is left of the interval since the last
    // request, before this one is stamped, so that its time is its own.
    if (i > 0 && m_nIntervalMs > 0) {
      const plat::DWORD dwSince = plat::GetTickCount() - m_dwLastStamp;
      if (dwSince < static_cast<plat::DWORD>(m_nIntervalMs))
        plat::PauseUnlessStopped(static_cast<plat::DWORD>(m_nIntervalMs) - dwSince);
    }
    // A stop asked for by the user ends the run here, before the next
    // request; the statistics then count what was sent.
    if (plat::StopRequested()) {
      end = RunEnd::Stopped;
      break;
    }
    // The platform's own least interval is waited out before the stamp
    // too: the stamp is the moment the request leaves.
    plat::WaitForSendSlot(m_hSocket);
    m_dwLastStamp = plat::GetTickCount();
    echo::StampRequest(m_pSendBuf, m_nPacketLen, m_wSeq, m_dwLastStamp);
    ++m_wSeq;

    if (plat::sendto(m_hSocket, m_pSendBuf, m_nPacketLen, 0,
                     reinterpret_cast<const sockaddr*>(&m_addrDest),
                     sizeof m_addrDest) == plat::SOCKET_ERROR) {
      // A send cut short by a stop request never left: the run ends as
      // stopped, with what was sent before.
      if (plat::WSAGetLastError() == plat::WSAEINTR && plat::StopRequested()) {
        end = RunEnd::Stopped;
        break;
      }
      if (plat::WSAGetLastError() == plat::WSAETIMEDOUT) {
        Alert("timed out");
        ++m_nSent;
        ++m_nLost;  // a request that never left got no reply
        Tell(RequestOutcome::SendTimeout);
        continue;
      }
      Alert("sendto() failed!");
      TellEnd(RunEnd::Failed);
      return;
    }
    ++m_nSent;

    int nFromLen = sizeof m_addrFrom;
    const int nBytes = plat::recvfrom(m_hSocket, m_pRecvBuf, kBufferSize, 0,
                                      reinterpret_cast<sockaddr*>(&m_addrFrom),
                                      &nFromLen);
    if (nBytes == plat::SOCKET_ERROR) {
      const int err = plat::WSAGetLastError();
      // A datagram too large for the buffer is not one of our 44-byte
      // replies: a stranger's packet must not end the run. A wait cut short
      // by a stop request got no reply either.
      if (err == plat::WSAETIMEDOUT || err == plat::WSAEMSGSIZE ||
          (err == plat::WSAEINTR && plat::StopRequested())) {
        ++m_nLost;
        AppendToLog("timeout\n");
        Tell(err == plat::WSAEMSGSIZE ? RequestOutcome::Lost : RequestOutcome::Timeout);
        continue;
      }
      Alert("recvfrom() failed!");
      TellEnd(RunEnd::Failed);
      return;
    }
    DecodeReply(m_pRecvBuf, nBytes, &m_addrFrom);
    m_strLine.clear();
  }

  // Stopped before its first request, the run sent nothing to report on;
  // its watcher still learns that it is over.
  if (m_nSent == 0 && plat::StopRequested()) {
    TellEnd(RunEnd::Stopped);
    return;
  }
  if (m_bShowStats == 1) ReportStatistics();
  TellEnd(end);
}

void CEchoEngine::Tell(RequestOutcome outcome, plat::DWORD dwTime, int nTTL, int nBytes) {
  if (m_pObserver == nullptr) return;
  RequestResult r;
  r.nRequest = m_nSent - 1;
  r.outcome = outcome;
  r.dwSent = m_dwLastStamp;
  r.dwTime = dwTime;
  r.nTTL = nTTL;
  r.nBytes = nBytes;
  r.soFar = Statistics();
  m_pObserver->OnRequest(r);
}

void CEchoEngine::DecodeReply(const char* pBuf, int nBytes, const sockaddr_in* pFrom) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(pBuf);
  const int H = nBytes > 0 ? (bytes[0] & 0x0F) * 4 : 0;
  const plat::DWORD T = plat::GetTickCount();

  if (H == echo::kMaxIpHeader && nBytes >= H && g_nReplyCount == 0) {
    DumpRecordRoute(pBuf);
    m_dumps.emplace_back(T, plat::GetTickCount() - T);
  }

  // Judged only on what arrived: a datagram too short to carry our stamp
  // counts lost once and is looked at no further.
  if (nBytes < H + echo::kHeaderSize + echo::kStampSize ||
      bytes[H] != echo::kTypeEchoReply ||
      echo::ReadIdentifier(pBuf + H) !=
          static_cast<plat::WORD>(plat::GetCurrentProcessId() & 0xFFFF)) {
    ++m_nLost;
    AppendToLog("timeout\n");
    Tell(RequestOutcome::Lost);
    return;
  }

  const plat::DWORD stamp = echo::ReadStamp(pBuf + H);
  plat::DWORD R = T - stamp;
  // A stamp that this run never sent (from before its first request, or
  // from the future) is someone else's datagram, not a round trip.
  if (R > T - m_dwRunStart) {
    ++m_nLost;
    AppendToLog("timeout\n");
    Tell(RequestOutcome::Lost);
    return;
  }
  // A reply that waited while a dump ran is not charged the dump's time.
  const plat::DWORD dwElapsed = R;
  for (const auto& [dwStart, dwTook] : m_dumps)
    if (dwStart - stamp < dwElapsed) R -= dwTook;

  // Built without printf, in one buffer: this runs once per reply, and a
  // formatted print costs about as much here as the rest of the engine's
  // own work together. The longest line, every part at its widest, is 72
  // bytes ("255.255.255.255", "-2147483648", "4294967295", "255"); no piece
  // is taken longer than a dotted address.
  char line[96];
  char* p = PutText(line, "Reply from ");
  p = PutAddress(p, plat::inet_ntoa(pFrom->sin_addr));
  p = PutText(p, ": ");
  if (m_bShowBytes == 1) {
    p = PutText(p, "bytes=");
    p = PutDecimal(p, nBytes - 32);
    *p++ = ' ';
  }
  p = PutText(p, "time=");
  p = PutDecimal(p, R);
  p = PutText(p, "ms ");
  if (m_bShowTTL == 1) {
    p = PutText(p, "TTL=");
    p = PutDecimal(p, static_cast<int>(bytes[8]));
  }
  *p++ = '\n';
  m_strLine.assign(line, static_cast<std::size_t>(p - line));
  AppendToLog(m_strLine);
  ++g_nReplyCount;
  ++m_nReceived;

  if (R > m_dwMaxTime) m_dwMaxTime = R;
  if (R < m_dwMinTime) m_dwMinTime = R;
  m_dwTotalTime += R;
  Tell(RequestOutcome::Reply, R, static_cast<int>(bytes[8]), nBytes - 32);
}

void CEchoEngine::DumpRecordRoute(const char* pBuf) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(pBuf);
  std::printf("RR:   ");
  int k = bytes[22] / 4 - 1;
  // A 60-byte header holds nine route addresses; a pointer claiming more
  // would read past the option.
  if (k > 9) k = 9;
  in_addr route[9];
  std::string names[9];
  for (int i = 0; i < k; ++i) std::memcpy(&route[i], pBuf + 23 + 4 * i, 4);
  // The addresses are whatever the sender wrote: their look-ups get one
  // second together, and an address not resolved by then shows bare.
  if (k > 0) plat::GetHostNamesByAddr(route, k, kDumpLookupLimitMs, names);
  for (int i = 0; i < k; ++i) {
    if (i > 0) std::printf("      ");
    if (!names[i].empty())
      std::printf("(%-15s) %s\n", plat::inet_ntoa(route[i]), names[i].c_str());
    else
      std::printf("(%-15s)\n", plat::inet_ntoa(route[i]));
  }
  // Whatever is printed next starts a line of its own.
  if (k <= 0) std::printf("\n");
  std::fflush(stdout);
}

RunStatistics CEchoEngine::Statistics() const {
  RunStatistics s;
  s.nSent = m_nSent;
  s.nReceived = m_nReceived;
  s.nLost = m_nLost;
  s.nLossPercent = m_nSent > 0 ? m_nLost * 100 / m_nSent : 0;
  // With no accepted reply there is no time to show.
  if (m_nReceived > 0) {
    s.dwMinimum = m_dwMinTime;
    s.dwMaximum = m_dwMaxTime;
    s.dwAverage = m_dwTotalTime / static_cast<plat::DWORD>(m_nReceived);
  }
  return s;
}

void CEchoEngine::ReportStatistics() {
  const RunStatistics s = Statistics();
  std::string block;
  AppendFormat(block, "\nPing statistics for %s:\n", plat::inet_ntoa(m_addrDest.sin_addr));
  AppendFormat(block, "    Packets: Sent = %d, Received = %d, Lost = %d (%d%% loss),\n",
               s.nSent, s.nReceived, s.nLost, s.nLossPercent);
  block += "Approximate round trip times in milli-seconds:\n";
  AppendFormat(block, "    Minimum = %ums, Maximum = %ums, Average = %ums\n\n",
               s.dwMinimum, s.dwMaximum, s.dwAverage);
  AppendToLog(block);
}

void CEchoEngine::AppendToLog(const std::string& piece) {
  plat::AppendDlgItemTextA(m_hDlg, IDC_LOG, piece);
}

plat::WORD CEchoEngine::Checksum(const void* pData, int nSize) {
  return echo::Checksum(pData, nSize);
}

void CEchoEngine::Close() {
  if (m_hSocket != plat::INVALID_SOCKET) plat::closesocket(m_hSocket);
  const plat::HANDLE heap = plat::GetProcessHeap();
  plat::HeapFree(heap, 0, m_pRecvBuf);
  plat::HeapFree(heap, 0, m_pSendBuf);
  if (m_bStarted) plat::WSACleanup();
  // Nothing given back may be used, or given back, again.
  m_hSocket = plat::INVALID_SOCKET;
  m_pRecvBuf = m_pSendBuf = nullptr;
  m_bStarted = false;
}
