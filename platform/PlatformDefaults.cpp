// What IPlatform does by default where a platform does not say otherwise.
#include "platform/Platform.h"

#include <chrono>
#include <thread>

#include "platform/StopRequest.h"
#include "platform/Window.h"

namespace plat {

void IPlatform::GetHostNamesByAddr(const in_addr* pAddrs, int n, int nLimitMs,
                                   std::string* pNames) {
  const DWORD start = GetTickCount();
  const auto limit = static_cast<DWORD>(nLimitMs < 0 ? 0 : nLimitMs);
  for (int i = 0; i < n; ++i) {
    pNames[i].clear();
    if (GetTickCount() - start >= limit) continue;
    const hostent* host = gethostbyaddr(&pAddrs[i], 4, AF_INET);
    if (host != nullptr && host->h_name != nullptr && GetTickCount() - start <= limit)
      pNames[i] = host->h_name;
  }
}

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

}  // namespace plat
