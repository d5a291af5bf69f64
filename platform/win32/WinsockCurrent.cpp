/*
 * Holds the current platform pointer, null until FirstUse aims it at the single WinsockPlatform or
 * Install sets another.
 */
#include "platform/Platform.h"
#include "platform/win32/WinsockPlatform.h"

namespace plat {

IPlatform* g_pCurrentPlatform = nullptr;

IPlatform& Winsock() {
  static WinsockPlatform winsock;
  return winsock;
}

IPlatform& FirstUse() {
  g_pCurrentPlatform = &Winsock();
  return *g_pCurrentPlatform;
}

void Install(IPlatform* p) { g_pCurrentPlatform = p; }

}  // namespace plat
