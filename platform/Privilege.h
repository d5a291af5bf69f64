// The one privileged act of the program: a raw ICMP socket taken at start-up,
// before any library code runs, after which the process holds no capability
// at all. Runs then use duplicates of that socket.
#pragma once

namespace plat {

// Called first thing in main. When the process holds cap_net_raw (root, or a
// binary given the capability), opens the raw ICMP socket; then, whenever it
// holds any capability, gives up every one for good, so that no plugin or
// module that the environment names runs with any. Exits with status 2 and a
// message on standard error if the capabilities cannot be dropped.
void TakeRawSocketAndDropPrivilege(const char* pszProgram);

// A new descriptor for the socket taken at start-up, or -1 when there is none.
int DuplicatePrivilegedSocket();
// Makes fd (owned from now on) the socket taken at start-up, -1 none; for
// tests that hold the right themselves and must not give it up.
void AdoptPrivilegedSocket(int fd);

// True once a run was refused both a datagram ("ping") socket and a raw
// socket for want of permission.
bool NeitherSocketAllowed();
void SetNeitherSocketAllowed(bool bRefused);

// The console's one line of advice for that case (no trailing newline).
const char* NoSocketAdvice();

}  // namespace plat
