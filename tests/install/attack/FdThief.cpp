// tessaly-fd-thief PID: takes every descriptor it can (0 to 63) out of
// process PID with pidfd_getfd, as any process of the same user may from a
// dumpable one. Prints "got N" for each, "refused: ERROR" when the first
// refusal is not a closed descriptor; exits 0 when it got any.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, std::atoi(argv[1]), 0));
  if (pidfd < 0) {
    std::printf("pidfd_open: %s\n", std::strerror(errno));
    return 2;
  }
  int got = 0;
  bool told = false;
  for (int fd = 0; fd < 64; ++fd) {
    const int mine = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, fd, 0));
    if (mine >= 0) {
      std::printf("got %d\n", fd);
      ++got;
      ::close(mine);
    } else if (errno != EBADF && !told) {
      std::printf("refused: %s\n", std::strerror(errno));
      told = true;
    }
  }
  return got > 0 ? 0 : 1;
}
