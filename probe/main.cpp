// tessaly-probe: the one file of Tessaly that may hold cap_net_raw. The
// window and the console hold no right at all, since a window toolkit loads
// whatever code its environment names, and an open raw socket is itself the
// right. Where ping sockets are closed, the platform starts this program
// with a socketpair (standard input) that says who the client is and two
// pipes (descriptors 3 and 4) over which it speaks platform/posix/ProbeProtocol.h
// with it.
//
// It reads nothing of its environment, is not dumpable (no other process
// of the user may read its memory or take its descriptors), opens its raw
// ICMP socket, gives up every capability for good, and then serves its one
// client, the process that started it: it holds an ICMP identifier no
// other run holds (platform/posix/IcmpIdentifier.h), sends only the engine's echo
// requests with it and hands back only the datagrams about them. It ends
// when its client goes.
#include <linux/capability.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/IcmpDatagram.h"
#include "platform/posix/IcmpFilter.h"
#include "platform/posix/IcmpIdentifier.h"
#include "platform/posix/ProbeFloor.h"
#include "platform/posix/ProbeProtocol.h"

extern char** environ;

namespace {

constexpr int kLifeline = 0;
constexpr int kRequests = probe::kRequestsFd;
constexpr int kAnswers = probe::kAnswersFd;
// Datagrams taken from the raw socket before the channel is looked at again.
constexpr int kBatch = 64;
std::uint8_t g_id[2];
int g_raw = -1;
std::uint8_t g_ttl = 0;
std::uint8_t g_options[probe::kMaxOptions];
std::uint8_t g_optionsLen = 0;
probe::Floor g_floor;
bool g_root = false;

// One message to the client as it is written: a datagram's header and its
// first bytes, received in place; the outcome of a send before them when
// both go together.
struct Answer {
  probe::Status status;
  probe::DatagramHeader header;
  std::uint8_t bytes[probe::kMaxDatagram];
};
static_assert(offsetof(Answer, header) == sizeof(probe::Status) &&
              offsetof(Answer, bytes) == sizeof(probe::Status) + sizeof(probe::DatagramHeader) &&
              sizeof(Answer) <= probe::kMaxMessage);
Answer g_answer;

[[noreturn]] void End(int status) { ::_exit(status); }

// A message the client cannot take means the client is gone.
void Tell(const void* message, std::size_t len) {
  if (::write(kAnswers, message, len) != static_cast<ssize_t>(len)) End(0);
}

void TellStatus(std::uint8_t kind, std::uint8_t refusal, std::uint8_t stage, std::int32_t result) {
  probe::Status s{};
  s.kind = kind;
  s.refusal = refusal;
  s.stage = stage;
  s.result = result;
  Tell(&s, sizeof s);
}

[[noreturn]] void NotReady(std::uint8_t stage, int error) {
  TellStatus(probe::kReady, probe::kAccepted, stage, -error);
  End(1);
}

// Every capability gone, none to be gained again by this process or any
// it could start (no_new_privs: the bounding set itself would need
// CAP_SETPCAP to empty); false if any is left.
bool GiveUpRights() {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capset, &header, caps) != 0) return false;
  if (::syscall(SYS_capget, &header, caps) != 0) return false;
  for (const auto& d : caps)
    if ((d.effective | d.permitted | d.inheritable) != 0) return false;
  return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

// The client paces its requests itself, before it stamps them; the floor
// holds back only a client that does not (platform/posix/ProbeFloor.h). Root may
// flood anyway.
void KeepToTheFloor() {
  if (g_root) return;
  const std::int64_t now = plat::MonotonicNs();
  const std::int64_t send = probe::FloorSendNs(g_floor, now);
  if (send <= now) return;
  const timespec until{static_cast<time_t>(send / 1000000000), static_cast<long>(send % 1000000000)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// The request is stamped again as it leaves: the client's stamp was taken
// before the request came over the pipe, and waking this program up for it
// takes a tenth of a millisecond or more, which is no part of the round
// trip.
void Stamp(probe::SendRequest& r) {
  probe::Restamp(r, static_cast<std::uint32_t>(plat::MonotonicNs() / 1000000));
}

// Hands over what has arrived and is about the client's requests; at most
// `limit` datagrams, so that the client's requests are not kept waiting.
// `then`, when given, goes out after the datagrams, in one message with the
// last one: the client takes both with one receive, and neither side pays
// for a second message.
void HandOver(int limit, const probe::Status* then = nullptr) {
  for (int i = 0; i < limit; ++i) {
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = ::recvfrom(g_raw, g_answer.bytes, sizeof g_answer.bytes, MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const std::int64_t arrival = plat::MonotonicNs();
    const std::size_t whole = static_cast<std::size_t>(n);
    const std::size_t kept = whole < sizeof g_answer.bytes ? whole : sizeof g_answer.bytes;
    if (!plat::IsAboutOurRequests(g_answer.bytes, kept, g_id)) continue;
    g_answer.header = probe::DatagramHeader{};
    g_answer.header.kind = probe::kDatagram;
    g_answer.header.from = from.sin_addr.s_addr;
    g_answer.header.length = static_cast<std::uint32_t>(whole);
    g_answer.header.arrivalNs = arrival;
    const bool bWithStatus = then != nullptr && i + 1 == limit;
    if (bWithStatus) g_answer.status = *then;
    const std::size_t start = bWithStatus ? 0 : offsetof(Answer, header);
    Tell(reinterpret_cast<const std::uint8_t*>(&g_answer) + start, offsetof(Answer, bytes) + kept - start);
    if (bWithStatus) return;
  }
  if (then != nullptr) Tell(then, sizeof *then);
}

// The socket's TTL and options as the request asks; -errno on failure.
int Configure(const probe::SendRequest& r) {
  if (r.ttl != g_ttl) {
    const int ttl = r.ttl == 0 ? -1 : r.ttl;  // -1: the system's default
    if (::setsockopt(g_raw, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) return -errno;
    g_ttl = r.ttl;
  }
  if (r.optionsLen != g_optionsLen || std::memcmp(r.options, g_options, r.optionsLen) != 0) {
    const int rc = r.optionsLen == 0
                       ? ::setsockopt(g_raw, IPPROTO_IP, IP_OPTIONS, nullptr, 0)
                       : ::setsockopt(g_raw, IPPROTO_IP, IP_OPTIONS, r.options, r.optionsLen);
    if (rc != 0) return -errno;
    std::memcpy(g_options, r.options, r.optionsLen);
    g_optionsLen = r.optionsLen;
  }
  return 0;
}

void Serve(const std::uint8_t* message, std::size_t len) {
  bool isSync = false;
  const std::uint8_t refusal = probe::CheckRequest(message, len, g_id, &isSync);
  if (refusal != probe::kAccepted) {
    TellStatus(probe::kSent, refusal, probe::kStageNone, -EPERM);
    return;
  }
  if (isSync) {
    HandOver(1 << 20);
    const std::uint8_t synced = probe::kSynced;
    Tell(&synced, 1);
    return;
  }
  probe::SendRequest r;
  std::memcpy(&r, message, sizeof r);
  int result = Configure(r);
  if (result == 0) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = r.dest;
    KeepToTheFloor();
    Stamp(r);
    for (;;) {
      const ssize_t n = ::sendto(g_raw, r.icmp, sizeof r.icmp, MSG_NOSIGNAL,
                                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
      if (n < 0 && errno == EINTR) continue;
      result = n < 0 ? -errno : static_cast<int>(n);
      break;
    }
  }
  // A reply over loopback is queued before the send returns: handed over
  // now, it is there when the client hears the send's outcome, and the
  // client need not wait for the probe a second time.
  probe::Status sent{};
  sent.kind = probe::kSent;
  sent.result = result;
  HandOver(1, &sent);
}

}  // namespace

int main() {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  environ = nullptr;
  g_root = ::getuid() == 0;
  // Only the channel and standard output and error; whatever else the
  // client let through is not ours.
  ::syscall(SYS_close_range, static_cast<unsigned>(kAnswers) + 1, ~0u, 0u);
  // Writing to a client that went must end this program, not kill it.
  ::signal(SIGPIPE, SIG_IGN);

  int type = 0;
  socklen_t typeLen = sizeof type;
  ucred peer{};
  socklen_t peerLen = sizeof peer;
  struct stat requests {}, answers {};
  if (::getsockopt(kLifeline, SOL_SOCKET, SO_TYPE, &type, &typeLen) != 0 || type != SOCK_SEQPACKET ||
      ::getsockopt(kLifeline, SOL_SOCKET, SO_PEERCRED, &peer, &peerLen) != 0 ||
      // The socketpair's credentials are those of whoever made it, at the
      // time; a process that ended leaves its pid to be taken again. Only
      // the process that started this program, and made its socketpair
      // itself as the user this program runs for, is its client.
      peer.pid != ::getppid() || peer.uid != ::getuid() ||
      ::fstat(kRequests, &requests) != 0 || !S_ISFIFO(requests.st_mode) ||
      ::fstat(kAnswers, &answers) != 0 || !S_ISFIFO(answers.st_mode) ||
      (::fcntl(kRequests, F_GETFL) & O_ACCMODE) != O_RDONLY ||
      (::fcntl(kAnswers, F_GETFL) & O_ACCMODE) != O_WRONLY) {
    static const char usage[] =
        "tessaly-probe: started by the Tessaly programs over a socketpair, not by hand\n";
    // Whether or not it could be said, the end is the same.
    [[maybe_unused]] const ssize_t told = ::write(2, usage, sizeof usage - 1);
    End(2);
  }
  // The engine's identifier is the low 16 bits of the client's process id;
  // where another run holds it, the next free one, which the client puts
  // in the engine's place on the way out and back. Held until this program
  // ends.
  probe::IdentifierOf(static_cast<std::uint32_t>(peer.pid), g_id);
  std::uint16_t wire = 0;
  if (plat::ReserveFreeIdentifier(plat::WireIdentifier(g_id), &wire) < 0)
    NotReady(probe::kStageIdentifier, errno);
  plat::WireBytes(wire, g_id);

  g_raw = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (g_raw < 0) NotReady(probe::kStageSocket, errno);
  // Replies and the four errors about a request; then our identifier only.
  icmp_filter types{};
  types.data = plat::kIcmpFilterDropped;
  if (::setsockopt(g_raw, SOL_RAW, ICMP_FILTER, &types, sizeof types) != 0 ||
      !plat::AttachEchoFilter(g_raw, g_id[0], g_id[1]))
    NotReady(probe::kStageFilter, errno);
  const timeval sendLimit{1, 0};
  if (::setsockopt(g_raw, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit) != 0)
    NotReady(probe::kStageFilter, errno);
  if (!GiveUpRights()) NotReady(probe::kStageRights, errno != 0 ? errno : EPERM);
  // What came in before the filter was on is nobody's business here.
  while (::recv(g_raw, g_answer.bytes, sizeof g_answer.bytes, MSG_DONTWAIT) >= 0) {
  }
  ::fcntl(kRequests, F_SETFL, O_RDONLY | O_NONBLOCK);
  TellStatus(probe::kReady, probe::kAccepted, probe::kStageNone, probe::ReadyResult(g_id));

  alignas(8) std::uint8_t message[sizeof(probe::SendRequest) + 1];
  for (;;) {
    pollfd fds[3] = {{kRequests, POLLIN, 0}, {g_raw, POLLIN, 0}, {kLifeline, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      End(1);
    }
    // Nothing is said on the socketpair: what comes is thrown away, and its
    // end is the client's.
    if (fds[2].revents & POLLIN) {
      const ssize_t n = ::recv(kLifeline, message, sizeof message, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) End(0);
    } else if (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      End(0);
    }
    if (fds[1].revents & POLLIN) HandOver(kBatch);
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(kRequests, message, sizeof message);
      if (n == 0) End(0);  // the client went
      // A packet longer than the buffer comes cut to it, its rest thrown away.
      if (n >= static_cast<ssize_t>(sizeof message))
        TellStatus(probe::kSent, probe::kBadSize, probe::kStageNone, -EPERM);
      else if (n > 0)
        Serve(message, static_cast<std::size_t>(n));
      else if (errno != EAGAIN && errno != EINTR) End(0);
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      End(0);
    }
  }
}
