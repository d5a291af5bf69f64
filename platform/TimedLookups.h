// Reverse look-ups of several addresses that together take at most a given
// time, each on a thread of its own; the system's own look-up call is the
// caller's (getnameinfo on Linux, Winsock's on Windows).
#pragma once

#include <string>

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

}  // namespace plat
