#include "PingCommand.h"

#include "EchoEngine.h"
#include "Platform.h"
#include "StopRequest.h"

std::string IPingSite::DateStamp() { return plat::FormatCurrentTime(kDateFormat); }

PingOutcome RunPing(IPingSite& site, const std::string& strHost,
                    std::string& strAddress, const PingOptions& options) {
  // The engine is one object for the whole process; a Ping that arrives
  // while one is under way (from under an engine alert) must not re-enter it.
  static bool s_bRunning = false;
  if (s_bRunning) return PingOutcome::Busy;

  if (strHost.empty()) {
    plat::MessageBoxA(site.PingWindow(), "Not OK! please enter again!", nullptr,
                      plat::MB_OK);
    return PingOutcome::EmptyHost;
  }
  s_bRunning = true;
  // A stop asked for before this Ping belonged to an earlier one.
  plat::ClearStop();

  if (options.m_bShowDateTime == 1) site.EndInsert(site.DateStamp());

  strAddress = site.ResolveHost(strHost);
  if (strAddress.empty()) {
    site.EndInsert("Unknown host!\n");
    s_bRunning = false;
    return PingOutcome::UnknownHost;
  }

  site.EndInsert("Pinging " + strHost + " [" + strAddress +
                 "] with 32 bytes of data:\n\n");

  const int nRepliesBefore = g_nReplyCount;
  theEngine.Init();
  theEngine.m_hDlg = site.PingWindow();
  theEngine.m_bShowBytes = options.m_bShowBytes;
  theEngine.m_bShowStats = options.m_bShowStats;
  theEngine.m_bShowTTL = options.m_bShowTTL;
  theEngine.m_pszDest = strAddress.c_str();
  theEngine.OpenSocket(static_cast<int>(options.m_nTimeout));
  theEngine.PrepareBuffers();
  theEngine.Run(static_cast<int>(options.m_nCount));
  theEngine.Close();

  site.EndInsert(std::string(120, '-') + "\n");
  s_bRunning = false;

  if (theEngine.SentCount() == 0) return PingOutcome::NothingSent;
  return g_nReplyCount > nRepliesBefore ? PingOutcome::Replied : PingOutcome::NoReply;
}
