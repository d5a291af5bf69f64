// What IPlatform does by default where a platform does not say otherwise.
#include "platform/Platform.h"

#include <chrono>
#include <thread>

#include "platform/StopRequest.h"
#include "platform/Window.h"

namespace plat {

bool IPlatform::PauseUnlessStopped(DWORD nMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(nMs);
  if (StopRequested()) return false;
  // What the windows were given shows during the pause, not after it.
  if (nMs > 0) CurrentDesktop().BeforeWait();
  for (;;) {
    if (StopRequested()) return false;
    const Clock::time_point now = Clock::now();
    if (now >= until) return true;
    const Clock::time_point slice = now + std::chrono::milliseconds(kWaitSliceMs);
    std::this_thread::sleep_until(slice < until ? slice : until);
    if (StopRequested()) return false;
    RunWaitHook();
  }
}

void IPlatform::WaitForSendSlot(SOCKET) {}

}  // namespace plat
