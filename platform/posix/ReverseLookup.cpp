// The POSIX platform's reverse look-ups: getnameinfo, each on a thread of
// its own (TimedLookups.cpp), so that a name server that never answers costs
// the caller the time limit and no more.
#include <netdb.h>
#include <sys/socket.h>

#include <string>

#include "platform/Platform.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/TimedLookups.h"

namespace plat {

namespace {

bool PosixNameOf(in_addr addr, std::string& name) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr = addr;
  char host[NI_MAXHOST];
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr,
                    0, NI_NAMEREQD) != 0)
    return false;
  name = host;
  return true;
}

}  // namespace

void PosixPlatform::GetHostNamesByAddr(const in_addr* pAddrs, int n, int nLimitMs,
                                       std::string* pNames) {
  LookUpNamesWithin(&PosixNameOf, pAddrs, n, nLimitMs, pNames);
}

}  // namespace plat
