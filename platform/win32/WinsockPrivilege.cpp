// The privilege side of the seam on Windows. Windows has no capabilities
// to take and drop: a raw socket is given to a program that runs as an
// administrator (elevated), and refused with WSAEACCES otherwise, when the
// system's ICMP helper pings instead (WinsockPlatform.cpp). So nothing is
// taken at start-up, and each run opens its own socket.
#include "platform/Privilege.h"

namespace plat {

namespace {
bool g_bNeitherAllowed = false;
}  // namespace

void GiveUpCapabilities(const char*) {}

bool NeitherSocketAllowed() { return g_bNeitherAllowed; }

void SetNeitherSocketAllowed(bool bRefused) { g_bNeitherAllowed = bRefused; }

// The ICMP helper is the system's own, in this process: it cannot go away
// under a run.
std::string HelperLost() { return std::string(); }
void SetHelperLost(const std::string&) {}

const char* NoSocketAdvice() {
  return "neither a raw ICMP socket (an administrator's) nor the system's ICMP helper was "
         "allowed: run it from a command prompt opened with \"Run as administrator\"";
}

// Windows keeps no reservation of identifiers: its runs never find every
// one held.
bool NoIdentifierFree() { return false; }

void SetNoIdentifierFree(bool) {}

const char* NoIdentifierText() { return ""; }

}  // namespace plat
