/*
 * Decides whether an Esc only stops work or may close the window, timing the grace from the stamp
 * AfxStartEscapeGrace leaves, on a clock that can be replaced.
 */
#include "framework/EscapeKey.h"

#include <chrono>

#include "framework/AfxShared.h"

namespace {

DWORD SteadyTicks() {
  using namespace std::chrono;
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

AFX_TICKSOURCE g_pfnTicks = &SteadyTicks;

}  // namespace

void AfxSetTickSource(AFX_TICKSOURCE pfnTicks) { g_pfnTicks = pfnTicks != nullptr ? pfnTicks : &SteadyTicks; }

DWORD AfxTickCount() { return g_pfnTicks(); }

void AfxStartEscapeGrace(AfxEscapeState& s) {
  s.bGrace = true;
  s.dwSince = AfxTickCount();
}

bool AfxEscapeOnlyStops(AfxEscapeState& s, bool bHeld, bool bRepeat) {
  // Held and repeated keys leave bGrace alone; 999 ms after the stamp a fresh Esc still only
  // stops, at 1000 it ends the grace.
  if (bHeld || bRepeat) return true;
  if (!s.bGrace) return false;
  // Unsigned, so that the clock's wrap after 49 days changes nothing.
  if (AfxTickCount() - s.dwSince < kAfxEscapeGraceMs) return true;
  s.bGrace = false;
  return false;
}
