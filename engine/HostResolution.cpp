/*
 * Wraps one name look-up in its own start-up and release of the sockets layer.
 */
#include "engine/HostResolution.h"

#include <cstring>

#include "platform/Platform.h"

std::string ResolveHostText(std::string strHost, plat::HWND hOwner) {
  std::string result;
  plat::WSADATA wsaData;
  const bool started = plat::WSAStartup(plat::MAKEWORD(1, 1), &wsaData) == 0;
  if (!started) plat::MessageBoxA(hOwner, "WSAStartup failed!", nullptr, plat::MB_OK);

  // Tried even after a failed start-up; a null result then leaves the text empty.
  const hostent* host = plat::gethostbyname(strHost.c_str());
  if (host != nullptr && host->h_addrtype == AF_INET && host->h_length == 4 &&
      host->h_addr_list != nullptr && host->h_addr_list[0] != nullptr) {
    in_addr addr;
    std::memcpy(&addr, host->h_addr_list[0], sizeof addr);
    result += plat::inet_ntoa(addr);
  }

  // Only a start-up that succeeded is paired with a clean-up.
  if (started) plat::WSACleanup();
  return result;
}
