// The program side of the Windows window's benchmark: the real main window
// over the real Winsock platform, with the options of the next run set from
// the driver. No toolkit or system types here, so that the driver (with
// <windows.h>) and the program (with the framework's headers) both include it.
#pragma once

// Runs the program on the calling thread until its main window closes.
int RunBenchProgram();
// The host, count and time-out of the next Ping; only while no run is under
// way (the window's thread reads them when Ping is pressed).
void SetBenchRun(const char* pszHost, unsigned nCount, unsigned nTimeoutMs);
