/*
 * Strips a non-root process of its capabilities, and keeps the process-wide notes on why no echo
 * socket could be opened. PosixPlatform::OpenEchoSocket clears those notes before it tries its
 * socket paths, so they describe the latest attempt. They are plain statics with no lock.
 */
#include "platform/Privilege.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/ProbeClient.h"

namespace plat {

namespace {

bool g_bNeitherAllowed = false;

std::string& HelperLostText() {
  static std::string text;
  return text;
}

// Version 3 splits each 64-bit set over two 32-bit halves; a fresh Caps holds none.
struct Caps {
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool GetCaps(Caps& caps) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, caps.data) == 0;
}

// capset changes the calling thread alone, so threads already running would keep theirs.
bool SetCaps(const Caps& caps) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, caps.data) == 0;
}

// Inheritable bits count too, since they can outlive an exec.
bool HoldsAny(const Caps& caps) {
  for (const auto& d : caps.data)
    if ((d.effective | d.permitted | d.inheritable) != 0) return true;
  return false;
}

}  // namespace

void GiveUpCapabilities(const char* pszProgram) {
  if (::geteuid() == 0) return;
  Caps caps;
  if (!GetCaps(caps) || !HoldsAny(caps)) return;
  // No no_new_privs here: it would keep the probe, started later, from
  // the file capability that is its whole point.
  ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  // The empty sets clear effective, permitted and inheritable together; reading them back confirms
  // it before the program goes on.
  Caps none;
  Caps after;
  if (!SetCaps(none) || !GetCaps(after) || HoldsAny(after)) {
    std::fprintf(stderr, "%s: could not give up its privileges: %s\n", pszProgram,
                 std::strerror(errno));
    std::exit(2);
  }
}

bool NeitherSocketAllowed() { return g_bNeitherAllowed; }

void SetNeitherSocketAllowed(bool bRefused) { g_bNeitherAllowed = bRefused; }

std::string HelperLost() { return HelperLostText(); }

void SetHelperLost(const std::string& text) { HelperLostText() = text; }

const char* NoSocketAdvice() {
  static std::string text;
  // Built once, so the returned pointer stays valid and later calls repeat the probe path of the
  // first.
  if (text.empty()) {
    text =
        "this system allows this user neither an ICMP datagram (ping) socket nor a raw socket; "
        "as root, either open ping sockets to the user's group with "
        "`sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"`, or run `setcap cap_net_raw+ep " +
        ProbePath() + "`";
  }
  return text.c_str();
}

namespace {
bool g_bNoIdentifierFree = false;
}  // namespace

bool NoIdentifierFree() { return g_bNoIdentifierFree; }

void SetNoIdentifierFree(bool bNone) { g_bNoIdentifierFree = bNone; }

const char* NoIdentifierText() {
  return "no ICMP echo identifier is free for this run: other running Tessaly programs in this "
         "network namespace hold every one";
}

}  // namespace plat
