/*
 * Gives callers the installed platform, or a PosixPlatform built on first use when none is.
 */
#include "platform/Platform.h"
#include "platform/PosixPlatform.h"

namespace plat {

namespace {
IPlatform* g_pInstalled = nullptr;
}  // namespace

IPlatform& Posix() {
  static PosixPlatform posix;
  return posix;
}

IPlatform& Current() { return g_pInstalled != nullptr ? *g_pInstalled : Posix(); }

// Null brings the default back.
void Install(IPlatform* p) { g_pInstalled = p; }

}  // namespace plat
