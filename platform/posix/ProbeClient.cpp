#include "platform/posix/ProbeClient.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/IcmpDatagram.h"
#include "platform/StopRequest.h"

namespace plat {

namespace {

// A datagram socket's default receive buffer holds about this many small
// datagrams; the queue here holds no more, so a storm costs what it costs
// a raw socket: the surplus is dropped.
constexpr std::size_t kMaxQueued = 256;
// The probe answers at once; these are for a probe that was stopped.
constexpr int kReadyLimitMs = 5000;
// What a request's own time-out is given more before the probe is taken as
// gone: its send waits a second at most for room in its socket's buffer.
constexpr int kAnswerGraceMs = 1000;
// A sync comes once the request's time-out is over.
constexpr int kSyncLimitMs = kAnswerGraceMs;
// A probe that does not end when its channel closes (stopped, hung) is
// killed after this long, so that closing never waits on it.
constexpr int kEndLimitMs = 20;
// The probe answers a request within microseconds: waited for awake this
// long, the answer costs no sleep and no wake-up, which cost more than the
// relay itself.
constexpr std::int64_t kAwakeNs = 100000;

// A burst of datagrams, one page each in the answers' pipe.
constexpr int kAnswerRoom = 256 * 1024;

// Moves fd off the descriptors the probe is given them as, so that no
// dup2 onto itself leaves it closed on exec.
bool AboveProbeChannels(int& fd) {
  if (fd > probe::kAnswersFd) return true;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, probe::kAnswersFd + 1);
  if (moved < 0) return false;
  ::close(fd);
  fd = moved;
  return true;
}

// The requests' pipe does not block: a full one waits in Write, which a
// stop request ends. A write to the probe's pipe after the probe went
// fails with EPIPE and must not kill the program with SIGPIPE: the signal is held back for the
// write, and taken if the write raised it. A thread that holds it back
// already is left as it is.
ssize_t WriteToProbe(int fd, const void* message, std::size_t len) {
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  ssize_t n;
  while ((n = ::write(fd, message, len)) < 0 && errno == EINTR) {
  }
  const int e = errno;
  if (n < 0 && e == EPIPE && !sigismember(&old, SIGPIPE)) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = e;
  return n;
}

std::string& OverridePath() {
  static std::string path;
  return path;
}

std::int64_t NowMs() { return MonotonicNs() / 1000000; }

}  // namespace

std::string ProbePath() {
  if (!OverridePath().empty()) return OverridePath();
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  // PREFIX/bin/program -> PREFIX/lib/tessaly/tessaly-probe
  std::string prefix = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : "/usr/bin/tessaly";
  for (int i = 0; i < 2; ++i) {
    const std::size_t slash = prefix.find_last_of('/');
    prefix.erase(slash == std::string::npos ? 0 : slash);
  }
  return prefix + "/lib/tessaly/tessaly-probe";
}

void SetProbePath(const std::string& path) { OverridePath() = path; }

namespace {
bool g_bPreferProbe = false;
}  // namespace

void PreferProbe(bool bAlways) { g_bPreferProbe = bAlways; }
bool ProbePreferred() { return g_bPreferProbe; }

ProbeClient::~ProbeClient() { Stop(); }

bool ProbeClient::Start(const std::string& path) {
  Stop();
  // The socketpair tells the probe who its client is (its credentials) and
  // holds the two together; requests and answers go over two pipes in
  // packet mode, one message a packet, whose round trip costs about half a
  // socketpair's.
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return false;
  int requests[2] = {-1, -1}, answers[2] = {-1, -1};
  if (::pipe2(requests, O_CLOEXEC | O_DIRECT) != 0 || ::pipe2(answers, O_CLOEXEC | O_DIRECT) != 0 ||
      !AboveProbeChannels(requests[0]) || !AboveProbeChannels(answers[1])) {
    const int e = errno;
    for (int fd : {sv[0], sv[1], requests[0], requests[1], answers[0], answers[1]})
      if (fd >= 0) ::close(fd);
    errno = e;
    return false;
  }
  // Room for a burst of datagrams; where the system allows less, less.
  ::fcntl(answers[1], F_SETPIPE_SZ, kAnswerRoom);

  // The probe gets the socketpair's end as standard input, the pipes'
  // ends as descriptors 3 and 4, /dev/null for its output, no environment,
  // default signal handling, and a process group of its own, so that the
  // terminal's Ctrl-C stops the run, not the probe under it.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, requests[0], probe::kRequestsFd);
  posix_spawn_file_actions_adddup2(&actions, answers[1], probe::kAnswersFd);
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char name[] = "tessaly-probe";
  char* argv[] = {name, nullptr};
  char* envp[] = {nullptr};
  const int rc = ::posix_spawn(&m_pid, path.c_str(), &actions, &attr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(sv[1]);
  ::close(requests[0]);
  ::close(answers[1]);
  m_fd = sv[0];
  m_toProbe = requests[1];
  m_fromProbe = answers[0];
  m_path = path;
  m_trouble = Trouble::None;
  ::fcntl(m_fromProbe, F_SETFL, ::fcntl(m_fromProbe, F_GETFL) | O_NONBLOCK);
  ::fcntl(m_toProbe, F_SETFL, ::fcntl(m_toProbe, F_GETFL) | O_NONBLOCK);
  if (rc != 0) {
    m_pid = -1;
    Stop();
    errno = rc;
    return false;
  }

  m_bHaveStatus = false;
  const std::int64_t until = NowMs() + kReadyLimitMs;
  while (!m_bHaveStatus || m_status.kind != probe::kReady) {
    const std::int64_t left = until - NowMs();
    if (left <= 0 || !ReadOne(static_cast<int>(left))) {
      const int e = left <= 0 || errno == ETIMEDOUT || errno == 0 ? EPERM : errno;
      Stop();
      errno = e;
      return false;
    }
  }
  m_bHaveStatus = false;
  if (m_status.kind != probe::kReady || m_status.result < 0) {
    const int e = m_status.result < 0 ? -m_status.result : EPROTO;
    Stop();
    errno = e;
    return false;
  }
  probe::ReadyIdentifier(m_status.result, m_id);
  return true;
}

bool ProbeClient::ReadOne(int waitMs) {
  if (m_fromProbe < 0) {
    errno = ENOTCONN;
    return false;
  }
  if (waitMs != 0) {
    const int rc = WaitReadable(m_fromProbe, waitMs);
    if (rc == kWaitStopped) {
      errno = EINTR;
      return false;
    }
    if (rc < 0) return false;
    if (rc == 0) {
      errno = ETIMEDOUT;
      return false;
    }
  }
  alignas(8) static thread_local std::uint8_t
      buf[sizeof(probe::Status) + sizeof(probe::DatagramHeader) + probe::kMaxDatagram];
  ssize_t n;
  while ((n = ::read(m_fromProbe, buf, sizeof buf)) < 0 && errno == EINTR) {
  }
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) errno = ETIMEDOUT;
    return false;
  }
  return Accept(buf, static_cast<std::size_t>(n));
}

bool ProbeClient::AcceptDatagram(const std::uint8_t* buf, std::size_t len) {
  probe::DatagramHeader h;
  if (len < sizeof h || buf[0] != probe::kDatagram) return false;
  std::memcpy(&h, buf, sizeof h);
  // A full queue drops what comes, as a socket's receive buffer does.
  if (m_queue.size() >= kMaxQueued) return true;
  ProbeDatagram d;
  d.bytes.assign(buf + sizeof h, buf + len);
  d.length = h.length;
  d.from = h.from;
  d.arrivalNs = h.arrivalNs;
  m_queue.push_back(std::move(d));
  return true;
}

bool ProbeClient::Accept(const std::uint8_t* buf, std::size_t len) {
  if (len == 0) {
    // The probe is gone: the same outcome as a write that found it gone,
    // whichever of the two ends the kernel closed first.
    errno = EPIPE;
    return false;
  }
  switch (buf[0]) {
    case probe::kDatagram:
      if (!AcceptDatagram(buf, len)) break;
      return true;
    case probe::kSent:
      // The loopback reply that came before the send's outcome was known.
      if (len > sizeof m_status) {
        if (!AcceptDatagram(buf + sizeof m_status, len - sizeof m_status)) break;
        len = sizeof m_status;
      }
      [[fallthrough]];
    case probe::kReady:
      if (len != sizeof m_status) break;
      std::memcpy(&m_status, buf, sizeof m_status);
      m_bHaveStatus = true;
      return true;
    case probe::kSynced:
      m_bSynced = true;
      return true;
    default: break;
  }
  errno = EPROTO;
  return false;
}

void ProbeClient::SetAnswerLimit(int nTimeoutMs) {
  m_nAnswerLimitMs = (nTimeoutMs > 0 ? nTimeoutMs : 0) + kAnswerGraceMs;
}

int ProbeClient::Failed(int e) {
  if (e == ETIMEDOUT) m_trouble = Trouble::Silent;
  else if (e == EPIPE && m_trouble == Trouble::None) m_trouble = Trouble::Ended;
  else return -e;
  return -EPIPE;
}

int ProbeClient::Write(const void* message, std::size_t len, std::int64_t untilMs) {
  for (;;) {
    const ssize_t sent = WriteToProbe(m_toProbe, message, len);
    if (sent >= 0) return static_cast<int>(sent);
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Failed(errno);
    // The pipe is full: the probe has not read what it was sent.
    const std::int64_t left = untilMs - NowMs();
    const int rc = left > 0 ? WaitWritable(m_toProbe, static_cast<int>(left)) : 0;
    if (rc == kWaitStopped) return -EINTR;
    if (rc == 0) return Failed(ETIMEDOUT);
    if (rc < 0) return Failed(errno);
  }
}

int ProbeClient::Send(const probe::SendRequest& request, std::uint8_t* refusal) {
  return SendRaw(&request, sizeof request, refusal);
}

int ProbeClient::SendRaw(const void* message, std::size_t len, std::uint8_t* refusal) {
  *refusal = probe::kAccepted;
  if (m_toProbe < 0) return -ENOTCONN;
  if (m_trouble != Trouble::None) return -EPIPE;
  // One packet at most: a longer write would reach the probe as several.
  if (len > probe::kMaxMessage) {
    *refusal = probe::kBadSize;
    return -EMSGSIZE;
  }
  const std::int64_t until = NowMs() + m_nAnswerLimitMs;
  const int sent = Write(message, len, until);
  if (sent < 0) return sent;
  m_bHaveStatus = false;
  const std::int64_t awakeUntil = MonotonicNs() + kAwakeNs;
  while (!m_bHaveStatus && MonotonicNs() < awakeUntil)
    if (!ReadOne(0) && errno != ETIMEDOUT) return Failed(errno);
  while (!m_bHaveStatus) {
    const std::int64_t left = until - NowMs();
    if (left <= 0) return Failed(ETIMEDOUT);
    if (!ReadOne(static_cast<int>(left))) {
      if (errno == ETIMEDOUT) continue;
      if (errno == EINTR) return -EINTR;
      return Failed(errno);
    }
  }
  m_bHaveStatus = false;
  *refusal = m_status.refusal;
  return m_status.result;
}

ProbeClient::Fetch ProbeClient::Take(ProbeDatagram& out) {
  if (m_queue.empty()) {
    if (!ReadOne(0)) {
      if (errno == ETIMEDOUT) return Fetch::Empty;
      Failed(errno);
      return Fetch::Failed;
    }
    if (m_queue.empty()) return Fetch::Empty;
  }
  out = std::move(m_queue.front());
  m_queue.pop_front();
  return Fetch::Got;
}

bool ProbeClient::Sync() {
  if (m_toProbe < 0 || m_trouble != Trouble::None) {
    errno = EPIPE;
    return false;
  }
  const std::int64_t until = NowMs() + kSyncLimitMs;
  const std::uint8_t sync = probe::kSync;
  const int sent = Write(&sync, 1, until);
  if (sent != 1) {
    errno = sent == -EINTR ? EINTR : EPIPE;
    return false;
  }
  m_bSynced = false;
  while (!m_bSynced) {
    const std::int64_t left = until - NowMs();
    if (left <= 0 || !ReadOne(static_cast<int>(left))) {
      const int e = left <= 0 ? ETIMEDOUT : errno;
      if (e == ETIMEDOUT && left > 0) continue;
      if (e == EINTR) return false;
      Failed(e);
      errno = EPIPE;
      return false;
    }
  }
  return true;
}

std::string ProbeClient::TroubleText() const {
  switch (m_trouble) {
    case Trouble::Silent: return "the ping helper " + m_path + " stopped answering";
    case Trouble::Ended: return "the ping helper " + m_path + " ended";
    case Trouble::None: break;
  }
  return std::string();
}

void ProbeClient::Stop() {
  for (int* fd : {&m_fd, &m_toProbe, &m_fromProbe}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  m_queue.clear();
  if (m_pid <= 0) return;
  // The probe ends as soon as it sees its channel close.
  for (int i = 0; i < kEndLimitMs; ++i) {
    const pid_t r = ::waitpid(m_pid, nullptr, WNOHANG);
    if (r == m_pid || (r < 0 && errno != EINTR)) {
      m_pid = -1;
      return;
    }
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
  ::kill(m_pid, SIGKILL);
  while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
}

}  // namespace plat
