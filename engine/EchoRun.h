// The engine's steps for one Ping, written once: Init, the five public
// fields, OpenSocket, PrepareBuffers, Run, Close. The Ping command runs them
// on theEngine; the engine's tests, fuzzers and benchmarks run exactly these.
#pragma once

#include "engine/EchoEngine.h"
#include "engine/PingOptions.h"
#include "platform/Window.h"

// Runs one Ping's engine steps on engine to pszDest (dotted IPv4 text),
// writing into hDlg's transcript, each step reporting its own failures;
// nIntervalMs is the least time from one request to the next (0: none).
// Gives the number of requests the run sent.
int RunEcho(CEchoEngine& engine, plat::HWND hDlg, const char* pszDest, const PingOptions& options,
            unsigned nIntervalMs = 0);
