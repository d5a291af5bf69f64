/*
 * Keeps the current platform in a pointer, null until FirstUse or Install sets it; FirstUse
 * replaces an installed one.
 */
#include "platform/Platform.h"
#include "platform/posix/PosixPlatform.h"

namespace plat {

IPlatform* g_pCurrentPlatform = nullptr;

IPlatform& Posix() {
  static PosixPlatform posix;
  return posix;
}

IPlatform& FirstUse() {
  g_pCurrentPlatform = &Posix();
  return *g_pCurrentPlatform;
}

void Install(IPlatform* p) { g_pCurrentPlatform = p; }

}  // namespace plat
