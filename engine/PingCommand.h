// The Ping command, written once for every front end: the date stamp, the
// resolution, the run header, the engine's steps and the separator.
#pragma once

#include <string>

#include "engine/PingOptions.h"
#include "platform/Window.h"

// What the Ping command needs from the window it runs in.
class IPingSite {
 public:
  virtual ~IPingSite() = default;
  // The window whose transcript the engine writes and that owns the alerts.
  virtual plat::HWND PingWindow() = 0;
  // Adds text at the end of the transcript.
  virtual void EndInsert(const std::string& text) = 0;
  virtual std::string ResolveHost(std::string strHost) = 0;
  // The local date and time as "%Y-%m-%d %H:%M:%S ".
  virtual std::string DateStamp();
};

enum class PingOutcome {
  Busy,         // a run was already under way; nothing was done
  EmptyHost,    // refused with an alert
  UnknownHost,  // "Unknown host!"
  Stopped,      // a stop came during the look-up: the host was never
                // judged, and nothing was sent
  NothingSent,  // the run sent no request: no socket, a refused option,
                // a first send that failed, or a stop before the first
  NoReply,      // requests went out and no reply was accepted
  Replied,      // at least one reply was accepted
};

constexpr const char* kDateFormat = "%Y-%m-%d %H:%M:%S ";

// Whether a Ping is under way; RunPing refuses another one meanwhile.
bool PingUnderWay();

// Asks the Ping under way to stop: no further request is sent, and its
// statistics and separator are written. Safe to call from a signal handler.
void StopPing();

// A front end whose own events must be handled while a Ping waits (the
// window, for its Esc and close requests) installs a function here; the
// waits call it at least every 20 ms. nullptr takes it away.
using PingWaitHook = void (*)(void* pContext);
void SetPingWaitHook(PingWaitHook pfnHook, void* pContext);

// Where the last Ping's run was refused every kind of socket for want of
// the right to one, the line that names the remedy (no trailing newline);
// nullptr otherwise. Each Ping starts with none.
const char* NoSocketRemedy();

// Runs one Ping of strHost; strAddress receives the resolution's result, as
// the window keeps it. nIntervalMs is the least time from one request to the
// next: none in the window and for a counted run; the console's -t asks for
// a second.
PingOutcome RunPing(IPingSite& site, const std::string& strHost,
                    std::string& strAddress, const PingOptions& options, unsigned nIntervalMs = 0);
