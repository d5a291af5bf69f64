// The stop request on Windows. A console control handler runs on a thread
// of its own, so the request is an atomic flag; the waits of the Winsock
// platform are cut into slices of kWaitSliceMs and look at it after each,
// so a stop takes effect within one slice even inside a long receive
// time-out.
#include <atomic>

#include "platform/StopRequest.h"

namespace plat {

namespace {

std::atomic<bool> g_bStop{false};
WaitHook g_pfnHook = nullptr;
void* g_pHookContext = nullptr;

}  // namespace

void RequestStop() { g_bStop.store(true); }

bool StopRequested() { return g_bStop.load(); }

void ClearStop() { g_bStop.store(false); }

void SetWaitHook(WaitHook pfnHook, void* pContext) {
  g_pfnHook = pfnHook;
  g_pHookContext = pContext;
}

void RunWaitHook() {
  if (g_pfnHook != nullptr) g_pfnHook(g_pHookContext);
}

}  // namespace plat
