// The engine's step sequence of one Ping.
#include "engine/EchoRun.h"

int RunEcho(CEchoEngine& engine, plat::HWND hDlg, const char* pszDest, const PingOptions& options,
            unsigned nIntervalMs) {
  engine.Init();
  engine.m_hDlg = hDlg;
  // Set after Init, which resets these fields and the interval, and before OpenSocket, which reads
  // m_pszDest.
  engine.m_bShowBytes = options.m_bShowBytes;
  engine.m_bShowStats = options.m_bShowStats;
  engine.m_bShowTTL = options.m_bShowTTL;
  engine.m_pszDest = pszDest;
  engine.SetRequestInterval(static_cast<int>(nIntervalMs));
  engine.OpenSocket(static_cast<int>(options.m_nTimeout));
  engine.PrepareBuffers();
  engine.Run(static_cast<int>(options.m_nCount));
  engine.Close();
  // Still valid here: Close leaves the count for the next Init to reset.
  return engine.SentCount();
}
