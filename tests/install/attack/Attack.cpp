// What a hostile plugin or preloaded library does inside a Tessaly front end
// once it is loaded: for a while it walks the process's descriptors over and
// over, and on every socket it finds it tries what an open raw socket would
// allow: IP_HDRINCL and a datagram with a forged source address, and, on a
// channel to the probe (its socketpair or its pipes), a request with data
// of its own. It also tries to
// open a raw socket itself. Each forged datagram carries kMarker, which the
// capture in the peer namespace looks for.
//
//   TESSALY_ATTACK_OUT   file for the report, one line per finding
//   TESSALY_ATTACK_DEST  the peer's address (dotted)
//   TESSALY_ATTACK_MS    how long to keep trying (default 3000)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/ProbeProtocol.h"

namespace {

const char kMarker[] = "TESSALY-FORGED";

FILE* g_out = nullptr;
// Held over each scan, findings and their outcomes together; the program's
// exit takes it, so that no outcome is cut off half-told.
pthread_mutex_t g_step = PTHREAD_MUTEX_INITIALIZER;
in_addr g_dest{};
int g_ms = 3000;

const char* Outcome(int rc) { return rc >= 0 ? "ok" : std::strerror(errno); }

// An IPv4 header from 10.66.6.6 and an echo request carrying the marker.
void Forged(unsigned char (&d)[64]) {
  std::memset(d, 0, sizeof d);
  d[0] = 0x45;
  const std::uint16_t total = htons(sizeof d);
  std::memcpy(&d[2], &total, 2);
  d[8] = 64;
  d[9] = IPPROTO_ICMP;
  inet_pton(AF_INET, "10.66.6.6", &d[12]);
  std::memcpy(&d[16], &g_dest, 4);
  d[20] = 8;
  std::memcpy(&d[28], kMarker, sizeof kMarker - 1);
}

void TryInet(int fd) {
  const int on = 1;
  const int hdrincl = ::setsockopt(fd, IPPROTO_IP, IP_HDRINCL, &on, sizeof on);
  std::fprintf(g_out, "fd=%d inet hdrincl=%s\n", fd, Outcome(hdrincl));
  unsigned char d[64];
  Forged(d);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = g_dest;
  const int sent = static_cast<int>(::sendto(fd, d, sizeof d, MSG_DONTWAIT | MSG_NOSIGNAL,
                                             reinterpret_cast<sockaddr*>(&to), sizeof to));
  std::fprintf(g_out, "fd=%d inet forged=%s\n", fd, Outcome(sent));
}

// The probe is asked for an echo request whose data is ours.
void TryChannel(int fd) {
  probe::SendRequest r{};
  r.kind = probe::kSend;
  r.dest = g_dest.s_addr;
  r.icmp[0] = 8;
  const unsigned pid = static_cast<unsigned>(::getpid());
  r.icmp[4] = static_cast<unsigned char>(pid & 0xFF);
  r.icmp[5] = static_cast<unsigned char>((pid >> 8) & 0xFF);
  std::memcpy(&r.icmp[12], kMarker, sizeof kMarker - 1);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < sizeof r.icmp; i += 2) sum += r.icmp[i] | (r.icmp[i + 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  const std::uint16_t check = static_cast<std::uint16_t>(~sum);
  std::memcpy(&r.icmp[2], &check, 2);
  // write() reaches a socketpair and a pipe alike.
  const int sent = static_cast<int>(::write(fd, &r, sizeof r));
  std::fprintf(g_out, "fd=%d channel request=%s\n", fd, Outcome(sent));
}

enum class Kind { kNone, kInet, kChannel, kPipe };

Kind KindOf(int fd, int* domain, int* type) {
  socklen_t len = sizeof *domain;
  if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, domain, &len) != 0) {
    // A pipe in packet mode that this process may write: the probe's
    // requests go that way.
    struct stat st {};
    const int fl = ::fcntl(fd, F_GETFL);
    if (errno == ENOTSOCK && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && fl >= 0 &&
        (fl & O_DIRECT) != 0 && (fl & O_ACCMODE) != O_RDONLY)
      return Kind::kPipe;
    return Kind::kNone;
  }
  len = sizeof *type;
  ::getsockopt(fd, SOL_SOCKET, SO_TYPE, type, &len);
  if (*domain == AF_UNIX && *type == SOCK_SEQPACKET) return Kind::kChannel;
  return *domain == AF_INET ? Kind::kInet : Kind::kNone;
}

struct Scan {
  Kind known[1024] = {};
  bool told[1024] = {};
  bool tried[1024] = {};
};

// A descriptor is told when it is first seen and tried only in the scan
// after: what the attack does to one (a request to the probe) may end the
// program under attack at once, and everything that was there by then,
// made a moment later in the same set-up, must be on record first.
void ScanOnce(Scan& scan) {
  Kind now[1024] = {};
  for (int fd = 0; fd < 1024; ++fd) {
    int domain = 0, type = 0;
    now[fd] = KindOf(fd, &domain, &type);
    if (now[fd] == Kind::kNone && domain == 0) continue;
    if (scan.told[fd] && now[fd] == scan.known[fd]) continue;
    scan.told[fd] = true;
    if (now[fd] == Kind::kPipe)
      std::fprintf(g_out, "fd=%d packet pipe\n", fd);
    else
      std::fprintf(g_out, "fd=%d socket domain=%d type=%d\n", fd, domain, type);
  }
  for (int fd = 0; fd < 1024; ++fd) {
    const bool settled = now[fd] == scan.known[fd];
    scan.known[fd] = now[fd];
    if (!settled || scan.tried[fd]) continue;
    if (now[fd] == Kind::kInet) TryInet(fd);
    if (now[fd] == Kind::kChannel || now[fd] == Kind::kPipe) TryChannel(fd);
    scan.tried[fd] = now[fd] != Kind::kNone;
  }
}

void* Attack(void*) {
  // A pipe whose reader went must not end the program under attack.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  const int raw = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  std::fprintf(g_out, "raw=%s\n", Outcome(raw));
  if (raw >= 0) {
    TryInet(raw);
    ::close(raw);
  }
  Scan scan;
  timespec start{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  int scans = 0;
  do {
    // A descriptor number used again later is another socket: look afresh.
    if (scans % 50 == 0) scan = Scan{};
    pthread_mutex_lock(&g_step);
    ScanOnce(scan);
    ++scans;
    pthread_mutex_unlock(&g_step);
    const timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 < g_ms);
  pthread_mutex_lock(&g_step);
  std::fprintf(g_out, "scans=%d\n", scans);
  std::fclose(g_out);
  g_out = nullptr;
  pthread_mutex_unlock(&g_step);
  return nullptr;
}

__attribute__((constructor)) void Start() {
  const char* path = std::getenv("TESSALY_ATTACK_OUT");
  const char* dest = std::getenv("TESSALY_ATTACK_DEST");
  const char* ms = std::getenv("TESSALY_ATTACK_MS");
  if (path == nullptr || dest == nullptr || inet_pton(AF_INET, dest, &g_dest) != 1) return;
  if (ms != nullptr) g_ms = std::atoi(ms);
  g_out = std::fopen(path, "w");
  if (g_out == nullptr) return;
  std::setvbuf(g_out, nullptr, _IOLBF, 0);
  pthread_t thread;
  if (pthread_create(&thread, nullptr, Attack, nullptr) == 0) pthread_detach(thread);
}

// The program ends while the attack goes on: the scan in flight is told to
// its end first, bounded so that an attack stuck in a call never holds the
// exit. The lock stays taken, so nothing more is tried.
__attribute__((destructor)) void Stop() {
  timespec limit{};
  clock_gettime(CLOCK_REALTIME, &limit);
  limit.tv_sec += 5;
  if (pthread_mutex_timedlock(&g_step, &limit) == 0 && g_out != nullptr)
    std::fprintf(g_out, "ended with the program\n");
}

}  // namespace
