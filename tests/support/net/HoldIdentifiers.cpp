// Holds ICMP identifiers as other Tessaly runs would, in the network
// namespace it runs in: tessaly-hold-identifiers FIRST LAST (hex, in wire
// order) holds every one from FIRST to LAST, says "ready" and holds them
// until killed or until its lifetime (30 s) ends. A process may open fewer
// descriptors than there are identifiers, so children share the work.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/posix/IcmpIdentifier.h"

namespace {

constexpr unsigned kEach = 0x3000;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FIRST LAST\n", argv[0]);
    return 2;
  }
  const unsigned first = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 16));
  const unsigned last = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 16));
  if (first == 0 || last > 0xFFFF || first > last) return 2;
  int ready[2];
  if (::pipe(ready) != 0) return 1;
  int children = 0;
  for (unsigned from = first; from <= last; from += kEach) {
    const pid_t pid = ::fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (unsigned id = from; id < from + kEach && id <= last; ++id)
        if (plat::ReserveIdentifier(static_cast<std::uint16_t>(id)) < 0) {
          std::perror("hold");
          ::_exit(1);
        }
      (void)!::write(ready[1], "r", 1);
      ::pause();
      ::_exit(0);
    }
    ++children;
  }
  ::close(ready[1]);
  for (int i = 0; i < children; ++i) {
    char byte;
    if (::read(ready[0], &byte, 1) != 1) return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  // Its children end with it.
  ::sleep(30);
  return 0;
}
