// The program's side of the window tests that need the real system: the
// real start-up over the Winsock platform, its name look-ups and sockets
// the system's own. The scripted replies and socket errors of the other
// tests have no place here.
#include "tests/win32window/WindowProgram.h"

#include "framework/Afx.h"
#include "platform/Platform.h"
#include "platform/StopRequest.h"

void SetProgramReplyTimes(const int*, int) {}

int RunProgram(int, int) {
  plat::Install(nullptr);
  plat::ClearStop();
  char name[] = "tessaly";
  char* argv[] = {name, nullptr};
  return AfxWinMain(1, argv);
}

const char* ProgramFileName() { return AfxGetAppName(); }
