// Linked into a test build of the console: the Windows platform refuses
// the raw socket from the start, as Windows does to a user who is no
// administrator, so that the console's runs go through the ICMP helper.
// (Under Wine the raw socket works wherever the helper does.)
#include "platform/Platform.h"
#include "platform/win32/WinsockPlatform.h"

namespace {

const bool g_refused = [] {
  dynamic_cast<plat::WinsockPlatform&>(plat::Winsock()).RefuseRawSockets(true);
  return true;
}();

}  // namespace
