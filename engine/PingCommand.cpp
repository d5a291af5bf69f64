#include "engine/PingCommand.h"

#include "engine/EchoEngine.h"
#include "engine/EchoRun.h"
#include "platform/Platform.h"
#include "platform/Privilege.h"
#include "platform/StopRequest.h"

std::string IPingSite::DateStamp() { return plat::FormatCurrentTime(kDateFormat); }

namespace {

// The one guard against re-entry: the engine is one object for the whole
// process, and a Ping that arrives while one is under way (from under an
// engine alert) must not re-enter it.
bool s_bRunning = false;

}  // namespace

bool PingUnderWay() { return s_bRunning; }

void StopPing() { plat::RequestStop(); }

void SetPingWaitHook(PingWaitHook pfnHook, void* pContext) { plat::SetWaitHook(pfnHook, pContext); }

const char* NoSocketRemedy() { return plat::NeitherSocketAllowed() ? plat::NoSocketAdvice() : nullptr; }

PingOutcome RunPing(IPingSite& site, const std::string& strHost,
                    std::string& strAddress, const PingOptions& options, unsigned nIntervalMs) {
  if (s_bRunning) return PingOutcome::Busy;

  if (strHost.empty()) {
    plat::MessageBoxA(site.PingWindow(), "Not OK! please enter again!", nullptr,
                      plat::MB_OK);
    return PingOutcome::EmptyHost;
  }
  s_bRunning = true;
  // A stop asked for before this Ping belonged to an earlier one, and so
  // did what the system said of an earlier run's socket.
  plat::ClearStop();
  plat::SetNeitherSocketAllowed(false);

  const bool bStamped = options.m_bShowDateTime == 1;
  if (bStamped) site.EndInsert(site.DateStamp());

  strAddress = site.ResolveHost(strHost);
  if (plat::StopRequested()) {
    // Stopped while the name was looked up: whatever the look-up gave, the
    // user did not wait for it. The stamp's line ends, and nothing else of
    // this Ping is written.
    strAddress.clear();
    if (bStamped) site.EndInsert("\n");
    s_bRunning = false;
    return PingOutcome::Stopped;
  }
  if (strAddress.empty()) {
    site.EndInsert("Unknown host!\n");
    s_bRunning = false;
    return PingOutcome::UnknownHost;
  }

  site.EndInsert("Pinging " + strHost + " [" + strAddress +
                 "] with 32 bytes of data:\n\n");

  const int nRepliesBefore = g_nReplyCount;
  const int nSent = RunEcho(theEngine, site.PingWindow(), strAddress.c_str(), options, nIntervalMs);

  site.EndInsert(std::string(120, '-') + "\n");
  s_bRunning = false;

  if (nSent == 0) return PingOutcome::NothingSent;
  return g_nReplyCount > nRepliesBefore ? PingOutcome::Replied : PingOutcome::NoReply;
}
