// The engine's step sequence of one Ping.
#include "engine/EchoRun.h"

int RunEcho(CEchoEngine& engine, const EchoRunSettings& settings) {
  engine.Init();
  engine.m_hDlg = settings.hDlg;
  engine.m_bShowBytes = settings.bShowBytes;
  engine.m_bShowStats = settings.bShowStats;
  engine.m_bShowTTL = settings.bShowTTL;
  engine.m_pszDest = settings.pszDest;
  engine.SetRequestInterval(settings.nIntervalMs);
  engine.OpenSocket(settings.nTimeout);
  engine.PrepareBuffers();
  engine.Run(settings.nCount);
  engine.Close();
  return engine.SentCount();
}
