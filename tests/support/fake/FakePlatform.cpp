/*
 * Plays the socket, look-up, heap and clock calls from what a test sets up, and records them for
 * the test to check. Start-ups, socket opens, sends and receives each take the front step of their
 * own queue; with an empty queue a send succeeds and a receive times out. Datagrams sent are kept,
 * and a later receive can build its echo reply out of one of them. Time is the dwTick counter, to
 * which delays, pauses and look-ups are added instead of being slept through.
 */
#include "tests/support/fake/FakePlatform.h"

#include "platform/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Privilege.h"
#include "platform/StopRequest.h"

namespace fake {

namespace {

void PutLe16(std::vector<char>& b, std::size_t at, WORD v) {
  // A field that does not fit whole is left out, so a datagram cut short never holds half of a
  // 16-bit value.
  if (at + 2 > b.size()) return;
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

void PutLe32(std::vector<char>& b, std::size_t at, DWORD v) {
  // Here each byte is checked by itself: a value that crosses the end of the datagram is written
  // as far as it fits.
  for (std::size_t i = 0; i < 4; ++i)
    if (at + i < b.size()) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutBe16(std::vector<char>& b, std::size_t at, WORD v) {
  if (at + 2 > b.size()) return;
  b[at] = static_cast<char>(v >> 8);
  b[at + 1] = static_cast<char>(v & 0xFF);
}

// The classic reading of an address text, as the systems' own inet_addr
// does it (inet_aton's rules): one to four parts, each decimal, octal with a
// leading 0 or hex with 0x; the last part fills the bytes that are left.
// Written here so that the fake answers the same on every system.
bool ClassicAddress(const char* cp, std::uint32_t& hostOrder) {
  std::uint32_t parts[4] = {};
  int n = 0;
  const char* p = cp;
  for (;;) {
    // Each part must begin with a digit, which refuses an empty text, "1..2" and a dot at the end.
    if (*p < '0' || *p > '9') return false;
    std::uint64_t v = 0;
    int base = 10;
    // The leading 0 is consumed as it picks the base, so a lone "0" has no digits left to read and
    // keeps the value 0.
    if (*p == '0') {
      base = 8;
      ++p;
      if (*p == 'x' || *p == 'X') {
        base = 16;
        ++p;
      }
    }
    for (;; ++p) {
      int d = -1;
      if (*p >= '0' && *p <= '9') d = *p - '0';
      else if (base == 16 && *p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
      else if (base == 16 && *p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
      // A digit too large for the base ends the part. In "08" the 8 stops the octal number, and as
      // it is neither a dot nor an end, the check after the loop refuses the text.
      if (d < 0 || d >= base) break;
      v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      // Checked after every digit: v is below 2^32 before the next one is added, so the 64-bit sum
      // cannot wrap.
      if (v > 0xFFFFFFFFu) return false;
    }
    // A fifth part is refused before it could be stored past the end of parts.
    if (n == 4) return false;
    parts[n++] = static_cast<std::uint32_t>(v);
    if (*p != '.') break;
    ++p;
  }
  // A blank ends the address as well as the end of the text does, and what follows the blank is
  // not looked at.
  if (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n') return false;
  // Indexed by the number of parts: with one part the last holds all 32 bits, with four only 8.
  // Entry 0 is not reached, since n is at least 1 here.
  static constexpr std::uint32_t kLastMax[5] = {0, 0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
  if (parts[n - 1] > kLastMax[n]) return false;
  for (int i = 0; i < n - 1; ++i)
    if (parts[i] > 0xFF) return false;
  std::uint32_t v = parts[n - 1];
  for (int i = 0; i < n - 1; ++i) v |= parts[i] << (24 - 8 * i);
  hostOrder = v;
  return true;
}

in_addr FromHostOrder(std::uint32_t v) {
  in_addr a{};
  // The highest byte is put first in memory, which is network order whatever the byte order of the
  // machine.
  const unsigned char bytes[4] = {static_cast<unsigned char>(v >> 24),
                                  static_cast<unsigned char>(v >> 16),
                                  static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v)};
  std::memcpy(&a.s_addr, bytes, 4);
  return a;
}

// A strict dotted quad (four decimal parts of 0-255), as inet_pton reads it.
bool StrictDotted(const std::string& text, in_addr& out) {
  unsigned v[4] = {};
  int used = 0;
  // sscanf alone would take blanks and signs, so the characters are checked first. The count from
  // %n must then reach the end of the text: "1.2.3.4.5" matches four numbers but stops after 7 of
  // its 9 characters.
  if (text.find_first_not_of("0123456789.") != std::string::npos ||
      std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%n", &v[0], &v[1], &v[2], &v[3], &used) != 4 ||
      used != static_cast<int>(text.size()) || v[0] > 255 || v[1] > 255 || v[2] > 255 ||
      v[3] > 255)
    return false;
  out = FromHostOrder((v[0] << 24) | (v[1] << 16) | (v[2] << 8) | v[3]);
  return true;
}

in_addr Dotted(const std::string& text) {
  in_addr a{};
  if (!StrictDotted(text, a)) a.s_addr = 0;
  return a;
}

std::string DottedText(in_addr a) {
  unsigned char b[4];
  std::memcpy(b, &a.s_addr, 4);
  char buf[16] = {};
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return buf;
}

}  // namespace

std::vector<BYTE> RecordRouteOption(BYTE byPointer, const std::vector<std::string>& route) {
  // The option's 39 bytes and one zero byte after them make 40, since an IPv4 header grows in
  // steps of 4 bytes.
  std::vector<BYTE> opt(40, 0);
  opt[0] = 7;   // Record Route
  opt[1] = 39;  // 3 + 9 addresses
  // The pointer is written as given and not worked out from route, so the two may disagree.
  opt[2] = byPointer;
  // The ninth address ends at byte 39 and still fits; a tenth would need 43 bytes, so further
  // addresses are dropped.
  for (std::size_t i = 0; i < route.size() && 3 + 4 * i + 4 <= opt.size(); ++i) {
    const in_addr a = Dotted(route[i]);
    std::memcpy(opt.data() + 3 + 4 * i, &a, 4);
  }
  return opt;
}

std::vector<char> BuildDatagram(const ReplySpec& spec, const std::vector<char>& request) {
  const int H = spec.nHeaderLen;
  // A negative nTotalLen asks for the usual size: a 20-byte header gives 64. Zero is taken as it
  // stands and gives an empty datagram.
  const int whole = spec.nTotalLen >= 0 ? spec.nTotalLen : H + 44;
  std::vector<char> b(static_cast<std::size_t>(whole > 0 ? whole : 0), 0);
  const std::size_t h = static_cast<std::size_t>(H > 0 ? H : 0);

  // The echoed request first, so that the header fields below win where a
  // short datagram makes the two overlap.
  for (std::size_t i = 0; i < request.size() && h + i < b.size(); ++i) b[h + i] = request[i];
  // Type and code replace the request's own; identifier, sequence and stamp do so only where the
  // spec sets them. The other ICMP bytes stay as they were sent.
  if (h < b.size()) b[h] = static_cast<char>(spec.byType);
  if (h + 1 < b.size()) b[h + 1] = 0;
  if (spec.wIdentifier) PutLe16(b, h + 4, *spec.wIdentifier);
  if (spec.wSequence) PutLe16(b, h + 6, *spec.wSequence);
  if (spec.dwStamp) PutLe32(b, h + 8, *spec.dwStamp);

  // The low half of the first byte is the header length in 4-byte words: 20 bytes give 0x45, 60
  // bytes give 0x4F.
  if (!b.empty()) b[0] = static_cast<char>(0x40 | ((H / 4) & 0x0F));
  if (b.size() > 8) b[8] = static_cast<char>(spec.byTTL);
  if (b.size() > 9) b[9] = IPPROTO_ICMP;
  PutBe16(b, 2, static_cast<WORD>(whole));
  // Options start after the fixed 20 bytes and stop at the header's end, so they cannot run over
  // the ICMP message; a 20-byte header takes none.
  for (std::size_t i = 0; i < spec.options.size() && 20 + i < h && 20 + i < b.size(); ++i)
    b[20 + i] = static_cast<char>(spec.options[i]);
  return b;
}

RecvStep RecvStep::Bytes(std::vector<char> data, std::string from, DWORD delay) {
  RecvStep s;
  s.kind = Kind::Datagram;
  s.bytes = std::move(data);
  s.strFrom = std::move(from);
  s.dwDelay = delay;
  return s;
}

RecvStep RecvStep::Reply(DWORD delay, ReplySpec spec, std::string from) {
  RecvStep s;
  s.kind = Kind::Echo;
  s.spec = std::move(spec);
  s.strFrom = std::move(from);
  s.dwDelay = delay;
  return s;
}

RecvStep RecvStep::ReplyTo(int nIndex, DWORD delay, ReplySpec spec) {
  RecvStep s = Reply(delay, std::move(spec));
  // The index counts from 0 in sent and is looked up when the step is received, so the request
  // need not have been sent yet.
  s.nEchoOf = nIndex;
  return s;
}

RecvStep RecvStep::Timeout(DWORD delay) {
  RecvStep s;
  s.kind = Kind::Error;
  s.nError = plat::WSAETIMEDOUT;
  s.dwDelay = delay;
  return s;
}

RecvStep RecvStep::Fail(int nError) {
  RecvStep s;
  s.kind = Kind::Error;
  s.nError = nError;
  return s;
}

std::string SentDatagram::ToText() const { return DottedText(to.sin_addr); }

std::int32_t SocketOption::AsInt() const {
  std::int32_t v = 0;
  if (value.size() >= sizeof v) std::memcpy(&v, value.data(), sizeof v);
  return v;
}

FakePlatform::FakePlatform() = default;

FakePlatform::~FakePlatform() {
  // Blocks that HeapFree has not taken out of m_live are freed here, so a leak in a test ends with
  // its fake.
  for (void* p : m_live) std::free(p);
}

int FakePlatform::Fail(int nError) {
  // Callers that return a handle or a pointer use this for the error code alone and drop its
  // result.
  m_nLastError = nError;
  return plat::SOCKET_ERROR;
}

std::vector<char> FakePlatform::LastRequest() const {
  return sent.empty() ? std::vector<char>{} : sent.back().bytes;
}

std::vector<SocketOption> FakePlatform::OptionCalls(int nLevel, int nName) const {
  std::vector<SocketOption> out;
  for (const SocketOption& o : options)
    if (o.nLevel == nLevel && o.nName == nName) out.push_back(o);
  return out;
}

int FakePlatform::WSAStartup(WORD wVersionRequested, plat::WSADATA* pData) {
  startupVersions.push_back(wVersionRequested);
  int result = 0;
  if (!startupResults.empty()) {
    result = startupResults.front();
    startupResults.pop_front();
  }
  // A failed start-up is told by the return value alone: the last error stays as it was, and no
  // cleanup is owed, as the count has not moved.
  if (result != 0) return result;
  if (pData != nullptr) {
    std::memset(pData, 0, sizeof *pData);
    pData->wVersion = wVersionRequested;
    pData->wHighVersion = plat::MAKEWORD(2, 2);
  }
  ++m_nStartups;
  return 0;
}

int FakePlatform::WSACleanup() {
  if (m_nStartups == 0) {
    ++nBadCleanups;
    return Fail(plat::WSANOTINITIALISED);
  }
  --m_nStartups;
  ++nCleanups;
  return 0;
}

plat::SOCKET FakePlatform::WSASocketA(int, int, int, void*, unsigned, DWORD) {
  int result = 0;
  // A scripted result goes before the start-up check, so a scripted 0 opens a socket even with no
  // start-up in force.
  if (!socketResults.empty()) {
    result = socketResults.front();
    socketResults.pop_front();
  } else if (m_nStartups == 0) {
    result = plat::WSANOTINITIALISED;
  }
  // Set on every call, so a socket that opens also clears the mark of an earlier refusal.
  plat::SetNeitherSocketAllowed(result != 0 && bRefusalIsForWantOfRight);
  if (result != 0) {
    Fail(result);
    return plat::INVALID_SOCKET;
  }
  // Handles count upwards and closing one does not give its number back, so using it after the
  // close is found out as WSAENOTSOCK.
  const plat::SOCKET s = m_nextSocket++;
  m_open.insert(s);
  ++nSocketsOpened;
  return s;
}

int FakePlatform::setsockopt(plat::SOCKET s, int level, int optname, const void* optval,
                             int optlen) {
  SocketOption o{s, level, optname, {}, 0};
  if (optval != nullptr && optlen > 0) {
    const auto* p = static_cast<const BYTE*>(optval);
    o.value.assign(p, p + optlen);
  }
  int err = 0;
  if (m_open.count(s) == 0) err = plat::WSAENOTSOCK;
  const auto it = optionErrors.find({level, optname});
  // An error scripted for the option replaces WSAENOTSOCK. The call is recorded below whether it
  // failed or not.
  if (it != optionErrors.end() && it->second != 0) err = it->second;
  o.nResult = err != 0 ? plat::SOCKET_ERROR : 0;
  options.push_back(o);
  return err != 0 ? Fail(err) : 0;
}

int FakePlatform::sendto(plat::SOCKET s, const void* buf, int len, int, const sockaddr* to,
                         int tolen) {
  ++nSendCalls;
  // The hook runs before the step is taken, so it can still change the script or close the socket
  // for this very call.
  if (onSend) onSend(*this);
  SendStep step;
  if (!sendSteps.empty()) {
    step = sendSteps.front();
    sendSteps.pop_front();
  }
  // The step is used up and its delay passes even when the checks below fail the call; such a call
  // leaves nothing in sent.
  dwTick += step.dwDelay;
  if (m_open.count(s) == 0) return Fail(plat::WSAENOTSOCK);
  if (buf == nullptr || len < 0 || to == nullptr || tolen < 0) return Fail(plat::WSAEFAULT);
  if (step.nError != 0) return Fail(step.nError);

  SentDatagram d;
  const auto* p = static_cast<const char*>(buf);
  d.bytes.assign(p, p + len);
  // At most a whole address structure is copied, while nToLen keeps the length the caller gave.
  std::memcpy(&d.to, to, static_cast<std::size_t>(tolen) < sizeof d.to ? tolen : sizeof d.to);
  d.nToLen = tolen;
  d.socket = s;
  d.dwTick = dwTick;
  sent.push_back(std::move(d));
  return len;
}

int FakePlatform::recvfrom(plat::SOCKET s, void* buf, int len, int, sockaddr* from,
                           int* fromlen) {
  ++nRecvCalls;
  recvLengths.push_back(len);
  if (onRecv) onRecv(*this);
  // Unlike in sendto, a bad socket or buffer is refused before a step is taken, so the script
  // stays whole for the next receive.
  if (m_open.count(s) == 0) return Fail(plat::WSAENOTSOCK);
  if (buf == nullptr || len < 0) return Fail(plat::WSAEFAULT);

  RecvStep step = RecvStep::Timeout();
  if (!recvSteps.empty()) {
    step = std::move(recvSteps.front());
    recvSteps.pop_front();
  }
  // A datagram that takes time to come, or none at all, is a wait, and the
  // real platform tells the desktop before it waits.
  const bool waits = step.dwDelay > 0 || (step.kind == RecvStep::Kind::Error && step.nError == plat::WSAETIMEDOUT);
  if (waits) plat::CurrentDesktop().BeforeWait();
  if (step.kind == RecvStep::Kind::Error && step.nError == plat::WSAETIMEDOUT) {
    // A receive that waits lets the front end's hook run and gives way to a
    // stop request, as the real one does.
    plat::RunWaitHook();
    // The time-out step is already gone from the queue here, but its delay has not been added to
    // the clock.
    if (plat::StopRequested()) return Fail(plat::WSAEINTR);
  }
  dwTick += step.dwDelay;
  if (step.kind == RecvStep::Kind::Error) return Fail(step.nError);

  std::vector<char> data = step.bytes;
  if (step.kind == RecvStep::Kind::Echo) {
    // An index outside sent falls back to the latest request, and to an empty one if nothing was
    // sent.
    const bool known = step.nEchoOf >= 0 && static_cast<std::size_t>(step.nEchoOf) < sent.size();
    data = BuildDatagram(step.spec, known ? sent[static_cast<std::size_t>(step.nEchoOf)].bytes
                                          : LastRequest());
  }
  if (from != nullptr && fromlen != nullptr && *fromlen >= static_cast<int>(sizeof(sockaddr_in))) {
    // The sender is filled in before the size check, so it is known for a datagram reported as too
    // long as well.
    sockaddr_in src{};
    src.sin_family = AF_INET;
    src.sin_addr = Dotted(step.strFrom);
    std::memcpy(from, &src, sizeof src);
    *fromlen = sizeof src;
  }
  // As on the real system: a datagram that does not fit is reported, not cut.
  if (data.size() > static_cast<std::size_t>(len)) return Fail(plat::WSAEMSGSIZE);
  if (!data.empty()) std::memcpy(buf, data.data(), data.size());
  return static_cast<int>(data.size());
}

int FakePlatform::closesocket(plat::SOCKET s) {
  // The erase is also the check: closing the same handle twice finds nothing the second time and
  // counts as a bad close.
  if (m_open.erase(s) == 0) {
    ++nBadCloses;
    return Fail(plat::WSAENOTSOCK);
  }
  ++nSocketsClosed;
  return 0;
}

plat::in_addr_t FakePlatform::inet_addr(const char* cp) {
  std::uint32_t v = 0;
  if (cp == nullptr || !ClassicAddress(cp, v)) return INADDR_NONE;
  return FromHostOrder(v).s_addr;
}

char* FakePlatform::inet_ntoa(in_addr in) {
  const std::string text = DottedText(in);
  std::snprintf(m_ntoa, sizeof m_ntoa, "%s", text.c_str());
  // The text lives in one buffer of the fake, and the next call overwrites it.
  return m_ntoa;
}

hostent* FakePlatform::Fill(const HostEntry& entry) {
  // The entry handed back points into members, so it holds only until the next look-up fills them
  // again.
  m_hostName = entry.strName;
  m_hostAddrs.clear();
  for (const std::string& a : entry.addresses) m_hostAddrs.push_back(Dotted(a));
  m_hostAddrPtrs.clear();
  // Pointers are taken in a second loop, once all addresses are in: push_back may move the earlier
  // ones.
  for (in_addr& a : m_hostAddrs) m_hostAddrPtrs.push_back(reinterpret_cast<char*>(&a));
  m_hostAddrPtrs.push_back(nullptr);
  m_host = hostent{};
  m_host.h_name = m_hostName.data();
  m_host.h_aliases = m_hostAliases;
  m_host.h_addrtype = entry.nAddrType;
  m_host.h_length = entry.nLength;
  m_host.h_addr_list = entry.bNullList ? nullptr : m_hostAddrPtrs.data();
  return &m_host;
}

hostent* FakePlatform::gethostbyname(const char* name) {
  lookups.push_back(name != nullptr ? name : "");
  if (bLookupNeedsStartup && m_nStartups == 0) {
    Fail(plat::WSANOTINITIALISED);
    return nullptr;
  }
  if (name == nullptr) {
    Fail(plat::WSAEFAULT);
    return nullptr;
  }
  // A name in nullHosts fails even if hosts has it or it is a dotted quad. This failure, like that
  // of an unknown name, leaves the last error alone.
  if (nullHosts.count(name) != 0) return nullptr;
  const auto it = hosts.find(name);
  if (it != hosts.end()) return Fill(it->second);
  in_addr a{};
  if (StrictDotted(name, a)) return Fill(HostEntry{name, {name}});
  return nullptr;
}

void FakePlatform::GetHostNamesByAddr(const in_addr* pAddrs, int n, int nLimitMs, std::string* pNames) {
  // One look-up after another, each taking dwReverseLookupDelay, for as
  // long as the time lasts by GetTickCount.
  const DWORD start = GetTickCount();
  const auto limit = static_cast<DWORD>(nLimitMs < 0 ? 0 : nLimitMs);
  for (int i = 0; i < n; ++i) {
    pNames[i].clear();
    // The unsigned difference stays right when the counter wraps. With a limit of 100, a delay of
    // 60 and no tick step, the first name is kept at 60, the second look-up ends at 120 and is
    // dropped, and the third does not start.
    if (GetTickCount() - start >= limit) continue;
    const std::string text = DottedText(pAddrs[i]);
    reverseLookups.push_back(text);
    dwTick += dwReverseLookupDelay;
    const auto it = reverseNames.find(text);
    if (it != reverseNames.end() && GetTickCount() - start <= limit) pNames[i] = it->second;
  }
}

DWORD FakePlatform::GetTickCount() {
  const DWORD now = dwTick;
  // The step is added after the reading, so the caller gets the time before it and a loop that
  // polls the clock can still move on.
  dwTick += dwTickStep;
  return now;
}

void* FakePlatform::HeapAlloc(plat::HANDLE hHeap, DWORD dwFlags, std::size_t dwBytes) {
  ++nAllocs;
  allocSizes.push_back(dwBytes);
  // Allocations are numbered from 1, so a 1 in failingAllocs fails the first. A failed one is
  // counted and its size recorded too.
  if (hHeap != &m_heap || failingAllocs.count(nAllocs) != 0) return nullptr;
  // A request for 0 bytes still gets a block of one byte, so it does not come back as null merely
  // for its size.
  void* p = (dwFlags & plat::HEAP_ZERO_MEMORY) != 0 ? std::calloc(1, dwBytes ? dwBytes : 1)
                                                    : std::malloc(dwBytes ? dwBytes : 1);
  // Memory handed out without HEAP_ZERO_MEMORY is deliberately not zero, so
  // a caller that forgot the flag shows.
  if (p != nullptr && (dwFlags & plat::HEAP_ZERO_MEMORY) == 0) std::memset(p, 0xA5, dwBytes);
  if (p != nullptr) m_live.insert(p);
  return p;
}

bool FakePlatform::HeapFree(plat::HANDLE hHeap, DWORD, void* pMem) {
  if (pMem == nullptr) return true;
  // A pointer not in m_live, one freed before for instance, is counted and not passed to free.
  if (hHeap != &m_heap || m_live.erase(pMem) == 0) {
    ++nBadFrees;
    return false;
  }
  std::free(pMem);
  return true;
}

std::string FakePlatform::FormatCurrentTime(const char* pszFormat) {
  timeFormats.push_back(pszFormat != nullptr ? pszFormat : "");
  return strNow;
}

bool FakePlatform::PauseUnlessStopped(DWORD nMs) {
  // A stop asked for before the pause leaves no pause recorded and the clock where it was.
  if (plat::StopRequested()) return false;
  pauses.push_back(nMs);
  dwTick += nMs;
  return !plat::StopRequested();
}

void FakePlatform::WaitForSendSlot(plat::SOCKET) { dwTick += dwSendSlotMs; }

// Only the records go: scripts, clock, open sockets, live blocks and the start-up count stay. As
// sent and nAllocs start again, so do the indexes for ReplyTo and the numbers in failingAllocs.
void FakePlatform::ClearRecords() {
  pauses.clear();
  startupVersions.clear();
  nCleanups = 0;
  nBadCleanups = 0;
  sent.clear();
  nSendCalls = 0;
  nRecvCalls = 0;
  recvLengths.clear();
  options.clear();
  nSocketsOpened = 0;
  nSocketsClosed = 0;
  nBadCloses = 0;
  lookups.clear();
  reverseLookups.clear();
  nAllocs = 0;
  allocSizes.clear();
  nBadFrees = 0;
  timeFormats.clear();
}

}  // namespace fake
