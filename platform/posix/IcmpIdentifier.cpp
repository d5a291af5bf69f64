#include "platform/posix/IcmpIdentifier.h"

#include "platform/IcmpDatagram.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat {

namespace {

// The checksum at `sum` after the 16-bit word at `word` turns from `was`
// into what it holds now (RFC 1624); both as they lie in memory.
void MendChecksum(std::uint8_t* sum, const std::uint8_t was[2], const std::uint8_t* word) {
  std::uint32_t s = static_cast<std::uint16_t>(~((sum[0] << 8) | sum[1]) & 0xFFFF);
  s += static_cast<std::uint16_t>(~((was[0] << 8) | was[1]) & 0xFFFF);
  s += static_cast<std::uint32_t>((word[0] << 8) | word[1]);
  while ((s >> 16) != 0) s = (s & 0xFFFF) + (s >> 16);
  const std::uint16_t mended = static_cast<std::uint16_t>(~s & 0xFFFF);
  sum[0] = static_cast<std::uint8_t>(mended >> 8);
  sum[1] = static_cast<std::uint8_t>(mended & 0xFF);
}

// Sets the identifier of the ICMP echo header at `icmp` (at least 8 bytes
// there) and mends its checksum; mends also the checksum at `outer`, when
// given, of a message that holds this header.
void SetIdentifier(std::uint8_t* icmp, const std::uint8_t to[2], std::uint8_t* outer) {
  const std::uint8_t was[2] = {icmp[4], icmp[5]};
  const std::uint8_t sumWas[2] = {icmp[2], icmp[3]};
  icmp[4] = to[0];
  icmp[5] = to[1];
  MendChecksum(&icmp[2], was, &icmp[4]);
  if (outer == nullptr) return;
  // The outer sum covers both words that changed here.
  MendChecksum(outer, was, &icmp[4]);
  MendChecksum(outer, sumWas, &icmp[2]);
}

}  // namespace

void IdentifierName(std::uint16_t wire, char (&name)[32]) {
  std::snprintf(name, sizeof name, "tessaly-icmp-identifier-%04x", static_cast<unsigned>(wire));
}

namespace {

// A stream socket that never listens: no one can connect to it or send it
// anything; it only holds the name.
int NewHolder() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// Binds fd to the name of `wire`; a bind that failed leaves fd unbound.
bool Bind(int fd, std::uint16_t wire) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  char name[32];
  IdentifierName(wire, name);
  const std::size_t len = std::strlen(name);
  std::memcpy(addr.sun_path + 1, name, len);
  const socklen_t addrLen = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + len);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), addrLen) == 0;
}

void CloseKeepingErrno(int fd) {
  const int e = errno;
  ::close(fd);
  errno = e;
}

}  // namespace

int ReserveIdentifier(std::uint16_t wire) {
  const int fd = NewHolder();
  if (fd < 0) return -1;
  if (!Bind(fd, wire)) {
    CloseKeepingErrno(fd);
    return -1;
  }
  return fd;
}

namespace {

constexpr char kPrefix[] = "@tessaly-icmp-identifier-";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One line of /proc/net/unix: the identifier whose name ends it, if any.
void NoteLine(const char* line, std::size_t len, std::uint8_t (&held)[8192]) {
  const std::size_t prefix = sizeof kPrefix - 1;
  if (len < prefix + 4) return;
  const char* name = line + len - prefix - 4;
  if (std::memcmp(name, kPrefix, prefix) != 0) return;
  unsigned id = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int d = HexDigit(name[prefix + i]);
    if (d < 0) return;
    id = id * 16 + static_cast<unsigned>(d);
  }
  held[id / 8] = static_cast<std::uint8_t>(held[id / 8] | (1u << (id % 8)));
}

// Marks the identifiers whose names some socket of this network namespace
// holds, as far as the kernel's list tells; a bind each would cost as
// much again per name already held. Nothing marked when it cannot be read.
void NoteHeld(std::uint8_t (&held)[8192]) {
  const int fd = ::open("/proc/self/net/unix", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[8192];
  std::size_t kept = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf + kept, sizeof buf - kept);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::size_t end = kept + static_cast<std::size_t>(n);
    std::size_t start = 0;
    for (std::size_t i = 0; i < end; ++i) {
      if (buf[i] != '\n') continue;
      NoteLine(buf + start, i - start, held);
      start = i + 1;
    }
    kept = end - start;
    // A line longer than the buffer holds no name of ours worth reading.
    if (kept == sizeof buf) kept = 0;
    std::memmove(buf, buf + start, kept);
  }
  ::close(fd);
}

bool IsNoted(const std::uint8_t (&held)[8192], std::uint16_t id) { return (held[id / 8] & (1u << (id % 8))) != 0; }

}  // namespace

int ReserveFreeIdentifier(std::uint16_t first, std::uint16_t* wire,
                          bool (*usable)(std::uint16_t, void*), void* context) {
  int fd = NewHolder();
  if (fd < 0) return -1;
  std::uint8_t held[8192] = {};
  bool bNoted = false;
  std::uint16_t id = first == 0 ? 1 : first;
  for (unsigned tries = 0; tries < 0xFFFF; ++tries, id = static_cast<std::uint16_t>(id == 0xFFFF ? 1 : id + 1)) {
    // The first one is free most of the time; past it, the names held are
    // looked up once, and only the others tried.
    if (tries == 1 && !bNoted) {
      NoteHeld(held);
      bNoted = true;
    }
    if (tries > 0 && IsNoted(held, id)) continue;
    if (!Bind(fd, id)) {
      if (errno == EADDRINUSE) continue;
      CloseKeepingErrno(fd);
      return -1;
    }
    if (usable == nullptr || usable(id, context)) {
      *wire = id;
      return fd;
    }
    const int e = errno;
    ::close(fd);
    if (e != EADDRINUSE) {
      errno = e;
      return -1;
    }
    fd = NewHolder();
    if (fd < 0) return -1;
  }
  ::close(fd);
  errno = EADDRINUSE;
  return -1;
}

void RewriteDatagramIdentifier(std::uint8_t* d, std::size_t len, const std::uint8_t from[2],
                               const std::uint8_t to[2]) {
  const std::size_t echo = EchoHeaderAbout(d, len);
  if (echo == 0 || d[echo + 4] != from[0] || d[echo + 5] != from[1]) return;
  // An error's own checksum covers the request it quotes.
  const std::size_t h = static_cast<std::size_t>(d[0] & 0x0F) * 4;
  SetIdentifier(d + echo, to, echo == h ? nullptr : &d[h + 2]);
}

void RewriteEchoIdentifier(std::uint8_t* icmp, std::size_t len, const std::uint8_t to[2]) {
  if (icmp == nullptr || len < 8) return;
  SetIdentifier(icmp, to, nullptr);
}

}  // namespace plat
