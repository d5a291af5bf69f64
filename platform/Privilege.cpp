/*
 * Opens a raw ICMP socket while the process still has the capability for it, then gives up every
 * capability and keeps just the descriptor. The kernel checks the right when the socket is opened,
 * so the descriptor works on after the drop. Other code gets duplicates of it or puts another in
 * its place. The descriptor and the refusal flag are process-wide and have no lock.
 */
#include "platform/Privilege.h"

#include <linux/capability.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {

namespace {

int g_rawSocket = -1;
bool g_bNeitherAllowed = false;

// Version 3 spreads 64 capability bits over two 32-bit words. The braces zero both, so a fresh
// Caps is the empty set.
struct Caps {
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool GetCaps(Caps& caps) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, caps.data) == 0;
}

// Changes the calling thread only (pid 0), so the drop has to come before other threads start.
bool SetCaps(const Caps& caps) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, caps.data) == 0;
}

bool HoldsAny(const Caps& caps) {
  for (const auto& d : caps.data)
    if ((d.effective | d.permitted | d.inheritable) != 0) return true;
  return false;
}

constexpr unsigned kNetRawBit = 1u << CAP_NET_RAW;  // in the first word

}  // namespace

void TakeRawSocketAndDropPrivilege(const char* pszProgram) {
  Caps caps;
  if (!GetCaps(caps) || !HoldsAny(caps)) return;

  if ((caps.data[0].permitted & kNetRawBit) != 0) {
    // The kernel looks at the effective set, so a right that is merely permitted is raised first.
    // If that fails, the socket call fails too and leaves -1.
    if ((caps.data[0].effective & kNetRawBit) == 0) {
      Caps raised = caps;
      raised.data[0].effective |= kNetRawBit;
      SetCaps(raised);
    }
    g_rawSocket = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  }

  // The bounding set can only be emptied with CAP_SETPCAP (root has it); no
  // new privileges makes sure that no program started later gets any back,
  // root's included; then the sets themselves go.
  for (int cap = 0; cap <= 63; ++cap) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
  ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  const bool noNewPrivs = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
  Caps none;
  Caps after;
  // The sets are read back, so the program goes on only once all three are seen to be empty.
  if (!noNewPrivs || !SetCaps(none) || !GetCaps(after) || HoldsAny(after)) {
    std::fprintf(stderr, "%s: could not give up its privileges: %s\n", pszProgram,
                 std::strerror(errno));
    std::exit(2);
  }
}

int DuplicatePrivilegedSocket() {
  if (g_rawSocket < 0) return -1;
  // The caller owns the duplicate and closes it, but socket options set on it also affect the
  // original.
  return ::fcntl(g_rawSocket, F_DUPFD_CLOEXEC, 0);
}

// Takes ownership of fd; a negative one leaves no socket held.
void AdoptPrivilegedSocket(int fd) {
  if (g_rawSocket >= 0) ::close(g_rawSocket);
  g_rawSocket = fd;
}

bool NeitherSocketAllowed() { return g_bNeitherAllowed; }

void SetNeitherSocketAllowed(bool bRefused) { g_bNeitherAllowed = bRefused; }

const char* NoSocketAdvice() {
  static std::string text;
  if (text.empty()) {
    char self[4096];
    // readlink writes no terminating null, so the string is built from the length it returns.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : "BINARY";
    text =
        "this system allows this user neither an ICMP datagram (ping) socket nor a raw socket; "
        "as root, either open ping sockets to the user's group with "
        "`sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"`, or run `setcap cap_net_raw+ep " +
        path + "`";
  }
  return text.c_str();
}

}  // namespace plat
