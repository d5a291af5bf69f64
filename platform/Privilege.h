// The front ends hold no right. The raw ICMP socket, where ping sockets are
// closed, belongs to tessaly-probe (ProbeClient.h); a process that is root
// opens its own.
#pragma once

#include <string>

namespace plat {

// Called first thing in main. A process that is not root and yet holds some
// capability (inherited as ambient, or from a file capability left behind
// by an older install) gives up every one before any library code runs, so
// that no plugin or module that the environment names ever runs with one.
// Only the probe's own file capability, at its exec, gives a right again. Exits with status 2 and a message on standard error if they
// cannot be dropped.
void GiveUpCapabilities(const char* pszProgram);

// True once a run was refused both a datagram ("ping") socket and the raw
// socket of the probe for want of permission.
bool NeitherSocketAllowed();
void SetNeitherSocketAllowed(bool bRefused);

// The console's one line of advice for that case (no trailing newline).
const char* NoSocketAdvice();

// True once a run found no ICMP identifier free for it: other running
// Tessaly programs of the network namespace hold every one
// (IcmpIdentifier.h).
bool NoIdentifierFree();
void SetNoIdentifierFree(bool bNone);
// The console's line for that case (no trailing newline).
const char* NoIdentifierText();
// Why the helper that holds the raw socket for this user served the run no
// more (it stopped answering, or it ended), as the console's one line for
// it (no trailing newline); empty when it did not fail a run. Each run
// starts with it empty.
std::string HelperLost();
void SetHelperLost(const std::string& text);

}  // namespace plat
