// One socket of the POSIX platform, whichever way it reaches the network.
//
// The engine's raw ICMP socket is one of three things underneath: a ping
// socket (PingSocketPath.cpp), this process's own raw socket, as root's
// (RawSocketPath.cpp), or the raw socket of tessaly-probe (ProbeSocketPath.cpp);
// any other socket is the kernel's as it is (KernelSocket). Each answers
// the same few operations, so that the platform's calls hold no case for
// any of them. An operation fails as the platform's call does: SOCKET_ERROR,
// with the error code written where the platform keeps its last one.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Platform.h"

namespace plat {

// The Windows Sockets code for an errno.
int MapErrno(int e);

// A receive that found nothing there yet; any other result is recvfrom's.
constexpr int kNothingYet = -2;

class SocketPath {
 public:
  SocketPath(int fd, int& lastError) : m_fd(fd), m_lastError(lastError) {}
  // Gives up the identifier's reservation, after the socket went.
  virtual ~SocketPath();
  SocketPath(const SocketPath&) = delete;
  SocketPath& operator=(const SocketPath&) = delete;

  // The descriptor that is readable when something came in: the socket's
  // number to the engine.
  int Fd() const { return m_fd; }
  // The receive time-out SO_RCVTIMEO gave (-1: none), which the platform's
  // receive enforces itself: the kernel's own rounds up to its tick.
  int RecvTimeoutMs() const { return m_nRecvTimeoutMs; }

  // setsockopt, optval checked already.
  virtual int SetOption(int level, int optname, const void* optval, int optlen) = 0;
  // sendto, its arguments checked already.
  virtual int Send(const void* buf, int len, int flags, const sockaddr* to, int tolen) = 0;
  // recvfrom without waiting: kNothingYet when nothing is there.
  virtual int TryReceive(void* buf, int len, int flags, sockaddr* from, int* fromlen) = 0;
  // Once the receive time-out ran out with nothing taken: what came in
  // time but is still on its way, or kNothingYet.
  virtual int AfterTimeLimit(void*, int, int, sockaddr*, int*) { return kNothingYet; }

 protected:
  int Fail(int code) {
    m_lastError = code;
    return SOCKET_ERROR;
  }
  // A failure to hold the run's identifier (EADDRINUSE: every one is held).
  int FailForIdentifier(int e);
  // SO_RCVTIMEO's milliseconds; false (the error set) when optlen is short.
  bool TakeReceiveTimeout(const void* optval, int optlen);
  // An IP_OPTIONS block of nothing but End-of-Option-List bytes carries no
  // option: sending it would only pad every request's header to 60 bytes,
  // and routers commonly drop datagrams that carry options.
  static bool CarriesNoOption(const void* optval, int optlen);

  const int m_fd;
  // Holds the run's identifier (IcmpIdentifier.h) where this process holds it.
  int m_reservation = -1;

 private:
  int& m_lastError;
  int m_nRecvTimeoutMs = -1;
};

// A socket of the kernel's, the engine's calls passed on with the
// adjustments every such socket needs: the receive time-out kept here, an
// option block with no option cleared, a send or receive cut short by a
// signal tried again.
class KernelSocket : public SocketPath {
 public:
  using SocketPath::SocketPath;
  ~KernelSocket() override;

  int SetOption(int level, int optname, const void* optval, int optlen) override;
  int Send(const void* buf, int len, int flags, const sockaddr* to, int tolen) override;
  int TryReceive(void* buf, int len, int flags, sockaddr* from, int* fromlen) override;
};

// The engine's identifier and the one a run holds on the wire in its place
// (IcmpIdentifier.h), learnt from the first request, and the rewriting
// between them where the two differ.
class IdentifierSwap {
 public:
  bool Known() const { return m_bKnown; }
  void Learn(const std::uint8_t engine[2], const std::uint8_t wire[2]);
  // The request as it goes on the wire: buf itself, or its copy in scratch
  // with the wire's identifier.
  const void* Outgoing(const void* buf, int len, std::vector<std::uint8_t>& scratch) const;
  // A datagram as it came in (IPv4 header first) given the engine's back.
  void Incoming(void* datagram, std::size_t len) const;

 private:
  bool m_bKnown = false;
  bool m_bRewrite = false;
  std::uint8_t m_engine[2] = {0, 0};
  std::uint8_t m_wire[2] = {0, 0};
};

// The engine's raw ICMP socket on each path, or nullptr with the error
// set. *pUnavailable tells a system that gives this user no such socket,
// where another path may serve, from one that failed once it was open.
std::unique_ptr<SocketPath> OpenPingSocketPath(int& lastError, bool* pUnavailable);
std::unique_ptr<SocketPath> OpenRawSocketPath(int& lastError, bool* pUnavailable);
// pingError: why the ping socket was refused, for the advice when the
// probe is refused too.
std::unique_ptr<SocketPath> OpenProbeSocketPath(int& lastError, int pingError);

}  // namespace plat
