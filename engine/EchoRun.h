// The engine's steps for one Ping, written once: Init, the five public
// fields, OpenSocket, PrepareBuffers, Run, Close. The Ping command runs them
// on theEngine; the engine's tests, fuzzers and benchmarks run exactly these.
#pragma once

#include "engine/EchoEngine.h"
#include "platform/Window.h"

// What the Ping command hands the engine for one run.
struct EchoRunSettings {
  const char* pszDest = nullptr;  // dotted IPv4 text
  int nTimeout = 1000;            // receive time-out, ms
  int nCount = 4;
  int bShowTTL = 0;
  int bShowStats = 1;
  int bShowBytes = 0;
  int nIntervalMs = 0;            // least time from one request to the next
  plat::HWND hDlg = nullptr;      // the window whose transcript the run writes
};

// Runs one Ping's engine steps on engine, each reporting its own failures;
// gives the number of requests the run sent.
int RunEcho(CEchoEngine& engine, const EchoRunSettings& settings);
