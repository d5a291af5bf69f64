// Name look-ups on threads of their own, so that the caller can give up on
// them: reverse look-ups of several addresses that together take at most a
// given time, and a forward look-up that a stop request abandons. The
// system's own look-up calls are the caller's (getnameinfo and
// gethostbyname_r on Linux, Winsock's on Windows).
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace plat {

// One reverse look-up, which may take as long as it likes; true with the
// name. Called on threads of their own.
using NameLookup = bool (*)(in_addr addr, std::string& name);

// pNames[i] gets the name of pAddrs[i], or stays empty when none came within
// nLimitMs of the call; a stop request ends the wait too, and the wait hook
// runs while it lasts.
void LookUpNamesWithin(NameLookup lookup, const in_addr* pAddrs, int n, int nLimitMs,
                       std::string* pNames);

// One forward look-up, which may take as long as it likes; true with the
// entry's name and its IPv4 addresses in the resolver's order. Called on a
// thread of its own.
using HostLookup = bool (*)(const std::string& name, std::string& canonical, std::vector<in_addr>& addrs);

enum class LookupEnd {
  Found,
  NotFound,
  // A stop was asked for first: the look-up is left to finish by itself
  // and its answer goes nowhere.
  Stopped,
};

// Looks name up on a thread of its own and waits for it, running the wait
// hook meanwhile, as a wait for a datagram does.
LookupEnd LookUpHostUnlessStopped(HostLookup lookup, const std::string& name, std::string& canonical,
                                  std::vector<in_addr>& addrs);

}  // namespace plat
