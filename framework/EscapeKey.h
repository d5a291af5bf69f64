// Esc on a window that has just been busy. A user presses Esc to stop a run
// (or a look-up), often twice, or holds it down, and a run may end on its own
// as the key goes down: such an Esc must not close the window as well. So an
// Esc that reaches a window while its input is held off, or less than
// kAfxEscapeGraceMs after the hold ended, or after a view that the window
// owns closed, or that is the key's repeat, only asks the window to stop
// (OnCancelWhileHeld(FALSE)); a fresh Esc after that closes it as ever.
#pragma once

#include "framework/AfxTypes.h"

// One second: longer than a key's repeat delay (a quarter to two thirds of a
// second by default on both systems), and than a second press made to stop a
// run that was already stopping; short enough that an Esc meant to close
// the window, pressed once the result has been read, closes it.
constexpr DWORD kAfxEscapeGraceMs = 1000;

// The clock the framework times input by, in milliseconds. A test puts its
// own in place (null gives back the system's steady clock).
using AFX_TICKSOURCE = DWORD (*)();
void AfxSetTickSource(AFX_TICKSOURCE pfnTicks);
DWORD AfxTickCount();
