// What IPlatform does by default where a platform does not say otherwise.
#include "platform/Platform.h"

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

}  // namespace plat
