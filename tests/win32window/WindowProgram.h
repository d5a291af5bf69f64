// The program under test, started as the real start-up starts it, over the
// scripted platform: "localhost" and "example.com" resolve to 127.0.0.1 and
// every request is answered at once. No toolkit or system types here, so
// that the user's side (with <windows.h>) and the program's side (with the
// framework's headers) can both include it.
#pragma once

// Runs the program (AfxWinMain) on the calling thread until its main window
// has closed; gives its exit code. With nSlowReceiveMs every request times
// out instead, each receive taking that long, so that a run lasts a while.
// With nSocketError every socket is refused with that code.
int RunProgram(int nSlowReceiveMs = 0, int nSocketError = 0);

// The round-trip times, in ms, of the requests of the next program's runs
// (-1: the request times out), for the tests that read the reply-time graph;
// the program's runs are answered at once otherwise.
void SetProgramReplyTimes(const int* pTimes, int nTimes);

// Called on the program's thread at each receive of the next program's
// runs of given reply times, with the number of receives so far (null:
// nothing is), for the tests that look at the screen during a run.
void SetProgramOnReceive(void (*pfnOnReceive)(int nReceive));

// The clock the next program times its input by (null: the system's), for
// the tests that time keys around the end of a run.
void SetProgramClock(unsigned (*pfnTicks)());

// The next program's refused sockets are refused for want of the right to
// any kind, as the platform tells its front ends.
void SetProgramRefusalForWantOfRight();

// The name of the program file, which captions the program's own alerts.
const char* ProgramFileName();
