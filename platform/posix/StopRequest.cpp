#include "platform/StopRequest.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/IcmpDatagram.h"

namespace plat {

namespace {

std::atomic<bool> g_bStop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

WaitHook g_pfnHook = nullptr;
void* g_pHookContext = nullptr;

// Made readable by a stop request, so that a wait sleeping in poll wakes
// at once. Made on first use, before any signal handler can need it: the
// console asks for it through ClearStop before it installs its handlers.
int StopFd() {
  static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}
std::atomic<int> g_stopFd{-1};

std::int64_t NowMs() { return MonotonicNs() / 1000000; }

}  // namespace

void RequestStop() {
  g_bStop.store(true);
  const int fd = g_stopFd.load();
  if (fd >= 0) {
    const std::uint64_t one = 1;
    // write is async-signal-safe; a full counter already wakes every wait.
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
  }
}

bool StopRequested() { return g_bStop.load(); }

void ClearStop() {
  const int fd = StopFd();
  g_stopFd.store(fd);
  g_bStop.store(false);
  std::uint64_t count = 0;
  if (fd >= 0) [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
}

void SetWaitHook(WaitHook pfnHook, void* pContext) {
  g_pfnHook = pfnHook;
  g_pHookContext = pContext;
}

void RunWaitHook() {
  if (g_pfnHook != nullptr) g_pfnHook(g_pHookContext);
}

namespace {

int WaitFor(int fd, short events, int nTimeoutMs) {
  if (g_stopFd.load() < 0) g_stopFd.store(StopFd());
  const std::int64_t deadline = nTimeoutMs < 0 ? 0 : NowMs() + nTimeoutMs;
  for (;;) {
    if (StopRequested()) return kWaitStopped;
    int waitMs = -1;
    if (nTimeoutMs >= 0) {
      const std::int64_t left = deadline - NowMs();
      if (left <= 0) waitMs = 0;
      else waitMs = static_cast<int>(left);
    }
    // With a hook, the wait is cut into slices so that the hook runs often
    // enough for the front end to notice its own stop requests.
    if (g_pfnHook != nullptr && (waitMs < 0 || waitMs > kWaitSliceMs)) waitMs = kWaitSliceMs;

    pollfd fds[2] = {{fd, events, 0}, {g_stopFd.load(), POLLIN, 0}};
    const int rc = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, waitMs);
    if (rc < 0 && errno != EINTR) return -1;
    if (StopRequested()) return kWaitStopped;
    if (rc > 0 && fds[0].revents != 0) return 1;
    if (rc > 0 && fds[1].revents != 0) {
      // Left over from a request that ClearStop has since forgotten.
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(fds[1].fd, &count, sizeof count);
    }
    RunWaitHook();
    if (nTimeoutMs >= 0 && NowMs() >= deadline) return 0;
  }
}

}  // namespace

int WaitReadable(int fd, int nTimeoutMs) { return WaitFor(fd, POLLIN, nTimeoutMs); }

int WaitWritable(int fd, int nTimeoutMs) { return WaitFor(fd, POLLOUT, nTimeoutMs); }

}  // namespace plat
