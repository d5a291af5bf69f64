// Preloaded into the console by the end-to-end tests: refuses every bind()
// with EACCES, as a security policy may refuse a ping socket its
// identifier. The kernel then picks the identifier itself at the first send.
#include <sys/socket.h>

#include <cerrno>

extern "C" int bind(int, const sockaddr*, socklen_t) {
  errno = EACCES;
  return -1;
}
