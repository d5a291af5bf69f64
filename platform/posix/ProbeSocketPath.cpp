// The raw ICMP socket of tessaly-probe, for a user whom the system gives
// no ping socket: the engine's calls become the probe's requests over its
// channel (ProbeClient.h), and the datagrams it hands back are the
// receive's. The probe holds the identifier on the wire itself.
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Privilege.h"
#include "platform/posix/ProbeClient.h"
#include "platform/posix/SocketPath.h"

namespace plat {

namespace {

class ProbeSocketPath final : public SocketPath {
 public:
  ProbeSocketPath(std::unique_ptr<ProbeClient> probe, int& lastError)
      : SocketPath(probe->Fd(), lastError), m_probe(std::move(probe)) {}
  // The probe's channel is the probe client's to close; the probe then ends.
  ~ProbeSocketPath() override { m_probe->Stop(); }

  int SetOption(int level, int optname, const void* optval, int optlen) override;
  int Send(const void* buf, int len, int flags, const sockaddr* to, int tolen) override;
  int TryReceive(void* buf, int len, int flags, sockaddr* from, int* fromlen) override;
  // What reached the probe's socket in time may still be on its way; a
  // probe that does not say so is stuck, and the network is not to blame
  // for the request.
  int AfterTimeLimit(void* buf, int len, int flags, sockaddr* from, int* fromlen) override {
    if (!m_probe->Sync()) {
      if (errno == EINTR) return Fail(WSAEINTR);
      Lost();
      return Fail(WSAENETDOWN);
    }
    return TryReceive(buf, len, flags, from, fromlen);
  }

 private:
  // Whether the probe serves no more; if so the console is told why.
  bool Lost() {
    if (m_probe->GetTrouble() == ProbeClient::Trouble::None) return false;
    SetHelperLost(m_probe->TroubleText());
    return true;
  }

  std::unique_ptr<ProbeClient> m_probe;
  IdentifierSwap m_swap;
  std::vector<std::uint8_t> m_scratch;
  std::uint8_t m_ttl = 0;               // 0, the system's default
  std::vector<std::uint8_t> m_options;  // what IP_OPTIONS gave
};

int ProbeSocketPath::SetOption(int level, int optname, const void* optval, int optlen) {
  if (level == SOL_SOCKET && optname == SO_RCVTIMEO) {
    if (!TakeReceiveTimeout(optval, optlen)) return SOCKET_ERROR;
    m_probe->SetAnswerLimit(RecvTimeoutMs());
    return 0;
  }
  // The probe's own sends wait a second at most for buffer space.
  if (level == SOL_SOCKET && optname == SO_SNDTIMEO) return optlen < 4 ? Fail(WSAEFAULT) : 0;
  if (level == IPPROTO_IP && optname == IP_OPTIONS) {
    if (optlen > static_cast<int>(probe::kMaxOptions)) return Fail(WSAEINVAL);
    const auto* bytes = static_cast<const std::uint8_t*>(optval);
    // As on the raw socket: a block of End-of-List bytes is no option.
    if (CarriesNoOption(optval, optlen)) m_options.clear();
    else m_options.assign(bytes, bytes + optlen);
    return 0;
  }
  if (level == IPPROTO_IP && optname == IP_TTL) {
    if (optlen < 4) return Fail(WSAEFAULT);
    std::int32_t ttl = 0;
    std::memcpy(&ttl, optval, sizeof ttl);
    if (ttl < -1 || ttl == 0 || ttl > 255) return Fail(WSAEINVAL);
    m_ttl = static_cast<std::uint8_t>(ttl < 0 ? 0 : ttl);
    return 0;
  }
  // Nothing else reaches the probe's socket: not IP_HDRINCL, not another
  // protocol's options.
  return Fail(WSAENOPROTOOPT);
}

int ProbeSocketPath::Send(const void* buf, int len, int, const sockaddr* to, int tolen) {
  if (!m_swap.Known() && len >= 8) m_swap.Learn(static_cast<const std::uint8_t*>(buf) + 4, m_probe->Identifier());
  buf = m_swap.Outgoing(buf, len, m_scratch);
  if (static_cast<std::size_t>(len) != probe::kEchoLength || tolen < static_cast<int>(sizeof(sockaddr_in)) ||
      to->sa_family != AF_INET)
    return Fail(WSAEINVAL);
  probe::SendRequest r{};
  r.kind = probe::kSend;
  r.ttl = m_ttl;
  r.optionsLen = static_cast<std::uint8_t>(m_options.size());
  sockaddr_in dest{};
  std::memcpy(&dest, to, sizeof dest);
  r.dest = dest.sin_addr.s_addr;
  if (!m_options.empty()) std::memcpy(r.options, m_options.data(), m_options.size());
  std::memcpy(r.icmp, buf, probe::kEchoLength);
  std::uint8_t refusal = probe::kAccepted;
  const int result = m_probe->Send(r, &refusal);
  // A stop request came before the probe took the request, or said it
  // sent it: it is not counted as sent.
  if (result == -EINTR) return Fail(WSAEINTR);
  if (Lost()) return Fail(MapErrno(EPIPE));
  if (refusal != probe::kAccepted) return Fail(WSAEACCES);
  if (result < 0) return Fail(result == -EAGAIN ? WSAETIMEDOUT : MapErrno(-result));
  return result;
}

int ProbeSocketPath::TryReceive(void* buf, int len, int, sockaddr* from, int* fromlen) {
  ProbeDatagram d;
  switch (m_probe->Take(d)) {
    case ProbeClient::Fetch::Empty: return kNothingYet;
    case ProbeClient::Fetch::Failed:
      Lost();
      return Fail(WSAENETDOWN);
    case ProbeClient::Fetch::Got: break;
  }
  if (fromlen != nullptr && *fromlen > 0 && from != nullptr) {
    sockaddr_in sender{};
    sender.sin_family = AF_INET;
    sender.sin_addr.s_addr = d.from;
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(*fromlen), sizeof sender);
    std::memcpy(from, &sender, n);
    *fromlen = static_cast<int>(n);
  }
  if (d.length > static_cast<std::uint32_t>(len) || d.bytes.size() < d.length) return Fail(WSAEMSGSIZE);
  std::memcpy(buf, d.bytes.data(), d.length);
  m_swap.Incoming(buf, d.length);
  return static_cast<int>(d.length);
}

}  // namespace

std::unique_ptr<SocketPath> OpenProbeSocketPath(int& lastError, int pingError) {
  auto probe = std::make_unique<ProbeClient>();
  if (probe->Start(ProbePath())) return std::make_unique<ProbeSocketPath>(std::move(probe), lastError);
  const int e = errno;
  if (e == EADDRINUSE) {
    SetNoIdentifierFree(true);
    lastError = MapErrno(e);
    return nullptr;
  }
  // A probe that is missing, or holds no right, leaves this user no socket.
  const auto refused = [](int err) { return err == EACCES || err == EPERM || err == ENOENT; };
  SetNeitherSocketAllowed(refused(pingError) && refused(e));
  lastError = e == ENOENT ? WSAEACCES : MapErrno(e);
  return nullptr;
}

}  // namespace plat
