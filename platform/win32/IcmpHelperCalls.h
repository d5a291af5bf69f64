// The system's ICMP helper (iphlpapi's IcmpCreateFile, IcmpSendEcho2 and
// IcmpParseReplies) behind plain types, as WinsockCalls.h does for Windows
// Sockets. Each echo runs asynchronously and signals when its answer (or
// the helper's own time-out) is in.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/HelperDatagrams.h"

namespace plat::win32 {

using IcmpHandle = void*;

// A handle to the helper; null when refused (LastSystemError says why).
IcmpHandle OpenIcmp();
void CloseIcmp(IcmpHandle h);

// One echo request under way, and its answer once it is in.
struct IcmpEcho;

struct EchoRequest {
  std::uint32_t destination = 0;  // network order
  const void* pData = nullptr;    // what follows the ICMP header
  int nData = 0;
  int nTtl = -1;                  // -1: the system's own
  int nTos = -1;
  const std::uint8_t* pOptions = nullptr;  // IP options; none when nOptions is 0
  int nOptions = 0;
  int nTimeoutMs = 1000;
};

// Starts an echo request; null when the helper refused it (err says why).
IcmpEcho* StartEcho(IcmpHandle h, const EchoRequest& request, int& err);
// Waits up to ms for any of the first n echoes to be done; the index of one
// that is, or -1. Only the oldest 64 are watched at once (the system's
// limit); they are the ones due first.
int WaitAnyEcho(IcmpEcho* const* echoes, int n, int ms);
bool EchoDone(IcmpEcho* e);
// The answer of an echo that is done.
HelperReply ReadEcho(IcmpEcho* e);
// Frees an echo; only once it is done.
void FreeEcho(IcmpEcho* e);

// Waits ms without an echo to wait for.
void Pause(int ms);
// GetLastError.
int LastSystemError();

}  // namespace plat::win32
