// The request to stop the run under way, and the waits that give way to it.
//
// A front end asks for the stop (the console from its signal handler, the
// window when Esc or a close request comes in during a run); the engine
// asks, between requests, whether one was made; and every wait of the
// platform ends as soon as one is made, so a stop never waits out a long
// receive time-out.
#pragma once

namespace plat {

// Asks the run under way to stop. Safe to call from a signal handler.
void RequestStop();
// Whether a stop was asked for since the last ClearStop.
bool StopRequested();
// Forgets an earlier request; a front end calls it before each run.
void ClearStop();

// A front end whose own events must be handled while a run waits (the
// window, for its Esc and close requests) installs a function here; every
// wait calls it at least every kWaitSliceMs. nullptr takes it away.
using WaitHook = void (*)(void* pContext);
void SetWaitHook(WaitHook pfnHook, void* pContext);
constexpr int kWaitSliceMs = 20;
// Calls the installed hook, if any; for waits of the platform's own.
void RunWaitHook();

// What WaitReadable gives besides poll's own results.
constexpr int kWaitStopped = -2;

// Waits up to nTimeoutMs (-1: no limit) for fd to have something to read:
// 1 when it has, 0 when the time ran out, kWaitStopped when a stop was
// asked for first, -1 with errno on failure.
int WaitReadable(int fd, int nTimeoutMs);
// The same for room to write.
int WaitWritable(int fd, int nTimeoutMs);

}  // namespace plat
