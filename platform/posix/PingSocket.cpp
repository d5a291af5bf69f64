#include "platform/posix/PingSocket.h"

#include "platform/IcmpDatagram.h"
#include "platform/posix/IcmpIdentifier.h"

#include <linux/errqueue.h>
#include <arpa/inet.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

namespace {

constexpr std::size_t kMaxIcmp = 65536;
// About what a raw socket's default receive buffer holds of small datagrams.
constexpr std::size_t kMaxPending = 256;
// The kernel's work queue turns receive stamps on within microseconds on
// an idle machine, a few milliseconds on a loaded one.
constexpr std::int64_t kStampsOnLimitNs = 100000000;

Ipv4Header HeaderOf(const Ipv4Fields& fields) {
  Ipv4Header h;
  std::memcpy(&h.src, &fields.src, 4);
  std::memcpy(&h.dst, &fields.dst, 4);
  h.ttl = fields.ttl;
  h.tos = fields.tos;
  h.options = fields.options.data();
  h.optionsLen = fields.options.size();
  return h;
}

std::int64_t RealtimeNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int EnableInt(int fd, int level, int name) {
  const int on = 1;
  return ::setsockopt(fd, level, name, &on, sizeof on);
}

// What the control messages of one received message said.
struct Ancillary {
  Ipv4Fields fields;
  bool bHaveTtl = false;
  bool bHaveDst = false;
  std::int64_t stampNs = 0;
  const sock_extended_err* pError = nullptr;
  sockaddr_in offender{};
};

void ReadAncillary(msghdr& msg, Ancillary& a) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    const std::size_t dataLen = c->cmsg_len - CMSG_LEN(0);
    const std::uint8_t* data = CMSG_DATA(c);
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS &&
        dataLen >= sizeof(timespec)) {
      timespec ts{};
      std::memcpy(&ts, data, sizeof ts);
      a.stampNs = static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    } else if (c->cmsg_level != SOL_IP) {
      continue;
    } else if (c->cmsg_type == IP_TTL && dataLen >= sizeof(int)) {
      int ttl = 0;
      std::memcpy(&ttl, data, sizeof ttl);
      a.fields.ttl = static_cast<std::uint8_t>(ttl);
      a.bHaveTtl = true;
    } else if (c->cmsg_type == IP_TOS && dataLen >= 1) {
      a.fields.tos = data[0];
    } else if (c->cmsg_type == IP_RECVOPTS || c->cmsg_type == IP_OPTIONS) {
      a.fields.options.assign(data, data + std::min(dataLen, kMaxIpv4Options));
    } else if (c->cmsg_type == IP_PKTINFO && dataLen >= sizeof(in_pktinfo)) {
      in_pktinfo info{};
      std::memcpy(&info, data, sizeof info);
      a.fields.dst = info.ipi_addr;
      a.bHaveDst = true;
    } else if (c->cmsg_type == IP_RECVERR && dataLen >= sizeof(sock_extended_err)) {
      a.pError = reinterpret_cast<const sock_extended_err*>(data);
      if (dataLen >= sizeof(sock_extended_err) + sizeof(sockaddr_in))
        std::memcpy(&a.offender, SO_EE_OFFENDER(a.pError), sizeof a.offender);
    }
  }
}

struct Message {
  std::vector<std::uint8_t> data = std::vector<std::uint8_t>(kMaxIcmp);
  alignas(cmsghdr) std::uint8_t control[512];
  sockaddr_in name{};
  msghdr msg{};
  iovec iov{};
  std::int64_t readNs = 0;  // just before the read

  ssize_t Receive(int fd, int flags, std::size_t limit) {
    readNs = RealtimeNs();
    iov = iovec{data.data(), std::min(limit, data.size())};
    msg = msghdr{};
    msg.msg_name = &name;
    msg.msg_namelen = sizeof name;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    return ::recvmsg(fd, &msg, flags | MSG_DONTWAIT);
  }
};

// The request's identifier as the engine wrote it, wherever the kernel put
// its own port in its place.
void GiveBackIdentifier(std::uint8_t* icmp, std::size_t len, const PingIdentity& identity) {
  if (identity.bRewrite && len >= 6 && icmp[4] == identity.kernel[0] &&
      icmp[5] == identity.kernel[1]) {
    // With its checksum mended where the quote holds all of it.
    if (len >= 8) {
      RewriteEchoIdentifier(icmp, len, identity.engine);
      return;
    }
    icmp[4] = identity.engine[0];
    icmp[5] = identity.engine[1];
  }
}

// A stamp the kernel took as it read the datagram is no earlier than the
// read; but so is the stamp of one that came in just after the read began,
// so this guess is only for a socket whose stamps were not seen on.
bool IsArrivalStamp(std::int64_t stampNs, const Message& m, const PingIdentity& identity) {
  if (stampNs == 0) return false;
  return identity.bStampsOn || stampNs < m.readNs;
}

// Into its place by arrival; where the socket cannot tell, after what is there.
void Enqueue(std::deque<PingDatagram>& pending, PingDatagram d) {
  auto at = pending.end();
  while (at != pending.begin() && CameBefore(d, *(at - 1))) --at;
  pending.insert(at, std::move(d));
}

bool HoldsReply(const std::deque<PingDatagram>& pending) {
  for (const PingDatagram& d : pending)
    if (d.bReply) return true;
  return false;
}

}  // namespace

bool CameBefore(const PingDatagram& a, const PingDatagram& b) {
  if (a.bArrivalStamp && b.bArrivalStamp) return a.stampNs < b.stampNs;
  return !a.bArrivalStamp && b.bArrivalStamp;
}

bool WaitForReceiveStamps() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof self;
  bool on = false;
  if (EnableInt(fd, SOL_SOCKET, SO_TIMESTAMPNS) == 0 &&
      ::bind(fd, reinterpret_cast<const sockaddr*>(&self), sizeof self) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len) == 0) {
    Message m;
    const std::int64_t until = RealtimeNs() + kStampsOnLimitNs;
    while (!on && RealtimeNs() < until) {
      const std::uint8_t one = 1;
      if (::sendto(fd, &one, 1, 0, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 1) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) != 1) break;
      if (m.Receive(fd, 0, 1) < 0) break;
      Ancillary a;
      ReadAncillary(m.msg, a);
      on = a.stampNs != 0 && a.stampNs < m.readNs;
      if (!on) {
        const timespec pause{0, 100000};
        ::nanosleep(&pause, nullptr);
      }
    }
  }
  ::close(fd);
  return on;
}

bool IsReportedError(int e) {
  return e != EBADF && e != ENOTSOCK && e != EFAULT && e != EINVAL && e != ENOMEM &&
         e != EAGAIN && e != EWOULDBLOCK && e != EINTR;
}

namespace {

// QueuePingErrors with the caller's buffer: a receive reads into 64 KB,
// which is cleared when it is made.
bool QueueErrors(int fd, const PingIdentity& identity, std::deque<PingDatagram>& pending, Message& m) {
  for (int i = 0; i < 1024; ++i) {
    const ssize_t n = m.Receive(fd, MSG_ERRQUEUE, m.data.size());
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    Ancillary a;
    ReadAncillary(m.msg, a);
    if (a.pError == nullptr || a.pError->ee_origin != SO_EE_ORIGIN_ICMP) continue;
    // The errors that the raw socket's filter lets through, and no others.
    if (!IsErrorAboutARequest(a.pError->ee_type)) continue;
    // A full queue drops what comes, as a socket's receive buffer does.
    if (pending.size() >= kMaxPending) continue;
    IcmpErrorReport report;
    report.outer = a.fields;
    report.outer.src = a.offender.sin_addr;
    report.type = a.pError->ee_type;
    report.code = a.pError->ee_code;
    report.info = a.pError->ee_info;
    report.requestSrc = a.fields.dst;
    report.requestDst = m.name.sin_addr;
    int ttl = 64;
    socklen_t ttlLen = sizeof ttl;
    if (::getsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, &ttlLen) == 0)
      report.requestTtl = static_cast<std::uint8_t>(ttl);
    report.quoted.assign(m.data.begin(), m.data.begin() + n);
    GiveBackIdentifier(report.quoted.data(), report.quoted.size(), identity);
    PingDatagram d;
    d.bytes = BuildErrorDatagram(report);
    d.from = sockaddr_in{};
    d.from.sin_family = AF_INET;
    d.from.sin_addr = report.outer.src;
    d.stampNs = a.stampNs;
    d.bArrivalStamp = IsArrivalStamp(a.stampNs, m, identity);
    Enqueue(pending, std::move(d));
  }
  return true;
}

}  // namespace

bool QueuePingErrors(int fd, const PingIdentity& identity, std::deque<PingDatagram>& pending) {
  Message m;
  return QueueErrors(fd, identity, pending, m);
}

bool PingErrorQueued(int fd) {
  std::uint8_t scrap[1];
  return ::recv(fd, scrap, sizeof scrap, MSG_ERRQUEUE | MSG_PEEK | MSG_DONTWAIT) >= 0;
}

bool LearnPingIdentifier(int fd, PingIdentity& identity) {
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0 || bound.sin_port == 0)
    return false;
  std::memcpy(identity.kernel, &bound.sin_port, 2);
  identity.bRewrite = identity.kernel[0] != identity.engine[0] || identity.kernel[1] != identity.engine[1];
  identity.bBound = true;
  return true;
}

std::vector<std::uint8_t> WithIpv4Header(const Ipv4Fields& fields, const std::uint8_t* payload,
                                         std::size_t payloadLen) {
  std::uint8_t header[kMaxIpv4HeaderLength];
  const std::size_t h = PutIpv4Header(header, HeaderOf(fields), payloadLen);
  std::vector<std::uint8_t> out(header, header + h);
  if (payloadLen > 0) out.insert(out.end(), payload, payload + payloadLen);
  return out;
}

std::vector<std::uint8_t> BuildErrorDatagram(const IcmpErrorReport& report) {
  IcmpError error;
  error.type = report.type;
  error.code = report.code;
  error.info = report.info;
  std::memcpy(&error.request.src, &report.requestSrc, 4);
  std::memcpy(&error.request.dst, &report.requestDst, 4);
  error.request.ttl = report.requestTtl;
  // The quoted header's total length is that of the request as it was sent.
  error.requestLen = report.quoted.size();
  error.quoted = report.quoted.data();
  error.quotedLen = report.quoted.size();
  std::vector<std::uint8_t> icmp(IcmpErrorLength(error));
  PutIcmpError(icmp.data(), error);
  return WithIpv4Header(report.outer, icmp.data(), icmp.size());
}

bool PreparePingSocket(int fd) {
  return EnableInt(fd, IPPROTO_IP, IP_RECVTTL) == 0 && EnableInt(fd, IPPROTO_IP, IP_RECVOPTS) == 0 &&
         EnableInt(fd, IPPROTO_IP, IP_RECVTOS) == 0 && EnableInt(fd, IPPROTO_IP, IP_PKTINFO) == 0 &&
         EnableInt(fd, IPPROTO_IP, IP_RECVERR) == 0 && EnableInt(fd, SOL_SOCKET, SO_TIMESTAMPNS) == 0;
}

namespace {

// Binds the ping socket to the port that is identifier `wire`; false with
// errno when it cannot (EADDRINUSE: another ping socket has it).
bool BindPort(std::uint16_t wire, void* context) {
  const int fd = *static_cast<const int*>(context);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(wire);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

}  // namespace

bool BindPingSocket(int fd, const std::uint8_t id[2], PingIdentity& identity, int* reservation) {
  identity.engine[0] = id[0];
  identity.engine[1] = id[1];
  // Ping sockets are made with address reuse on, and the kernel then lets
  // two of them bind one identifier and hands the replies to either; off,
  // a taken identifier is refused and we take one of our own.
  const int off = 0;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off) != 0) return false;
  // The first identifier from the engine's on that no other run of ours
  // holds (IcmpIdentifier.h) and no other ping socket has as its port.
  int bound = fd;
  std::uint16_t wire = 0;
  *reservation = ReserveFreeIdentifier(WireIdentifier(id), &wire, &BindPort, &bound);
  if (*reservation < 0) return false;
  WireBytes(wire, identity.kernel);
  identity.bRewrite = identity.kernel[0] != id[0] || identity.kernel[1] != id[1];
  identity.bBound = true;
  return true;
}

PingFetch TakePingDatagram(int fd, const PingIdentity& identity,
                           std::deque<PingDatagram>& pending, PingDatagram& out) {
  Message m;
  for (int attempt = 0; attempt < 64; ++attempt) {
    if (!QueueErrors(fd, identity, pending, m)) return PingFetch::Failed;

    // The two queues are weighed by arrival: the first reply waiting is read
    // ahead, and the error queue looked at again after it, so that every
    // error that came before that reply is there to be weighed against it.
    bool bReceiveEmpty = false;
    if (!HoldsReply(pending)) {
      const ssize_t n = m.Receive(fd, 0, m.data.size());
      if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
          // A pending error fails the read once and is then on its queue.
          if (errno == EINTR || IsReportedError(errno)) continue;
          return PingFetch::Failed;
        }
        bReceiveEmpty = true;
      } else {
        Ancillary a;
        ReadAncillary(m.msg, a);
        a.fields.src = m.name.sin_addr;
        GiveBackIdentifier(m.data.data(), static_cast<std::size_t>(n), identity);
        PingDatagram d;
        d.bytes = WithIpv4Header(a.fields, m.data.data(), static_cast<std::size_t>(n));
        d.from.sin_family = AF_INET;
        d.from.sin_addr = m.name.sin_addr;
        d.stampNs = a.stampNs;
        d.bArrivalStamp = IsArrivalStamp(a.stampNs, m, identity);
        d.bReply = true;
        Enqueue(pending, std::move(d));
        if (!QueueErrors(fd, identity, pending, m)) return PingFetch::Failed;
      }
    }
    if (!pending.empty()) {
      out = std::move(pending.front());
      pending.pop_front();
      return PingFetch::Got;
    }
    if (bReceiveEmpty) return PingFetch::Empty;
  }
  return PingFetch::Empty;
}

void DrainSocket(int fd) {
  std::uint8_t scrap[2048];
  for (int i = 0; i < 100000; ++i)
    if (::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT) < 0 && errno != EINTR &&
        !IsReportedError(errno))
      break;
  for (int i = 0; i < 100000; ++i)
    if (::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT | MSG_ERRQUEUE) < 0 && errno != EINTR) break;
}

}  // namespace plat
