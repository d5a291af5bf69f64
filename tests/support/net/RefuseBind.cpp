// Preloaded into the console by the end-to-end tests: refuses every bind()
// of an IPv4 socket with EACCES, as a security policy may refuse a ping
// socket its identifier. The kernel then picks the identifier itself at
// the first send. Other binds, such as the Unix socket that holds the
// run's identifier, go through.
#include <dlfcn.h>
#include <sys/socket.h>

#include <cerrno>

extern "C" int bind(int fd, const sockaddr* addr, socklen_t len) {
  if (addr == nullptr || addr->sa_family == AF_INET) {
    errno = EACCES;
    return -1;
  }
  using Bind = int (*)(int, const sockaddr*, socklen_t);
  static const Bind real = reinterpret_cast<Bind>(::dlsym(RTLD_NEXT, "bind"));
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return real(fd, addr, len);
}
