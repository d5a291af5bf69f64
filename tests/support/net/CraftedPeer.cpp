// tessaly-crafted-peer: answers ICMP echo requests with scripted datagrams,
// for the end-to-end tests. It runs in a network namespace of the test's own
// whose kernel does not answer echo requests itself
// (net.ipv4.icmp_echo_ignore_all=1). It reads the requests on a raw ICMP
// socket and sends what the script says for each through a raw IP socket,
// building every IP header itself.
//
// Script: one entry per request, in arrival order, separated by ','. An entry
// is one or more datagrams joined by '+', or "none". A datagram is a kind
// with modifiers, joined by ':':
//   kinds      reply | unreach | timex | redirect | none
//   modifiers  otherid       another identifier than the request's
//              stamp0        echoed stamp 0
//              future        echoed stamp 100 s after the request's
//              nop           one 4-byte NOP option word (header of 24 bytes)
//              rr=P          a record-route option with pointer P and its
//                            nine route addresses filled in (header of 60)
//              rrlen=L       that option's length byte (default 39)
//              icmp=N        cut the ICMP message to N bytes
//              quote=N       an error quotes the request's IP header and N
//                            bytes of what follows it
//              repeat=N      send the datagram N times
//              size=N        pad the whole datagram to N bytes
//              late=MS       send MS milliseconds after the request came
//              ttl=N         this datagram's time-to-live
// Requests beyond the script get no answer. The peer logs each request and
// each datagram it sends on standard output, and exits once the script is
// done (after --linger ms) or after --lifetime ms, whichever comes first.
#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum class Kind { Reply, Unreach, TimeExceeded, Redirect, None };

struct Datagram {
  Kind kind = Kind::Reply;
  std::string text;
  bool otherId = false;
  bool stamp0 = false;
  bool future = false;
  bool nop = false;
  int rrPointer = -1;
  int rrLength = 39;
  int icmpLen = -1;
  int totalSize = -1;
  int lateMs = 0;
  int ttl = -1;
  int quoteLen = -1;
  int repeat = 1;
};

using Entry = std::vector<Datagram>;

struct Options {
  std::vector<Entry> script;
  int lifetimeMs = 15000;
  int lingerMs = 300;
  int ttl = 64;
  std::string routeBase = "10.77.9";
};

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr, "tessaly-crafted-peer: %s\n"
               "usage: tessaly-crafted-peer --script S [--lifetime MS] [--linger MS]"
               " [--ttl N] [--route-base A.B.C]\n", why.c_str());
  std::exit(2);
}

int Number(const std::string& text, int lo, int hi, const std::string& what) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < lo || v > hi) Usage("bad value for " + what + ": '" + text + "'");
  return static_cast<int>(v);
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!text.empty() && text.back() == sep) parts.emplace_back();
  return parts;
}

Datagram ParseDatagram(const std::string& text) {
  Datagram d;
  d.text = text;
  const std::vector<std::string> parts = Split(text, ':');
  if (parts.empty()) Usage("empty datagram");
  const std::string& kind = parts[0];
  if (kind == "reply") d.kind = Kind::Reply;
  else if (kind == "unreach") d.kind = Kind::Unreach;
  else if (kind == "timex") d.kind = Kind::TimeExceeded;
  else if (kind == "redirect") d.kind = Kind::Redirect;
  else if (kind == "none") d.kind = Kind::None;
  else Usage("unknown kind '" + kind + "'");
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& m = parts[i];
    const std::size_t eq = m.find('=');
    const std::string name = m.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : m.substr(eq + 1);
    if (name == "otherid") d.otherId = true;
    else if (name == "stamp0") d.stamp0 = true;
    else if (name == "future") d.future = true;
    else if (name == "nop") d.nop = true;
    else if (name == "rr") d.rrPointer = Number(value, 0, 255, "rr");
    else if (name == "rrlen") d.rrLength = Number(value, 0, 255, "rrlen");
    else if (name == "icmp") d.icmpLen = Number(value, 0, 1400, "icmp");
    else if (name == "size") d.totalSize = Number(value, 20, 1400, "size");
    else if (name == "late") d.lateMs = Number(value, 0, 60000, "late");
    else if (name == "ttl") d.ttl = Number(value, 0, 255, "ttl");
    else if (name == "quote") d.quoteLen = Number(value, 0, 1400, "quote");
    else if (name == "repeat") d.repeat = Number(value, 1, 10000, "repeat");
    else Usage("unknown modifier '" + m + "'");
  }
  if (d.nop && d.rrPointer >= 0) Usage("nop and rr exclude each other");
  return d;
}

Options ParseArgs(int argc, char** argv) {
  Options o;
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) Usage("option '" + arg + "' needs a value");
    const std::string value = argv[++i];
    if (arg == "--script") {
      haveScript = true;
      for (const std::string& entry : Split(value, ',')) {
        Entry e;
        for (const std::string& dg : Split(entry, '+')) {
          Datagram d = ParseDatagram(dg);
          if (d.kind != Kind::None) e.push_back(d);
        }
        o.script.push_back(e);
      }
    } else if (arg == "--lifetime") o.lifetimeMs = Number(value, 1, 600000, arg);
    else if (arg == "--linger") o.lingerMs = Number(value, 0, 60000, arg);
    else if (arg == "--ttl") o.ttl = Number(value, 0, 255, arg);
    else if (arg == "--route-base") o.routeBase = value;
    else Usage("unknown option '" + arg + "'");
  }
  if (!haveScript) Usage("no --script");
  return o;
}

// RFC 1071 over bytes as they lie in memory; stored back the same way, it
// is right on the wire whatever this host's byte order.
std::uint16_t InternetChecksum(const unsigned char* p, std::size_t n) {
  std::uint32_t sum = 0;
  for (; n > 1; p += 2, n -= 2) {
    std::uint16_t w;
    std::memcpy(&w, p, 2);
    sum += w;
  }
  if (n == 1) {
    std::uint16_t w = 0;
    std::memcpy(&w, p, 1);
    sum += w;
  }
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

struct Request {
  std::vector<unsigned char> ip;  // the whole datagram as received
  int headerLen = 0;
  in_addr src{};
  in_addr dst{};
};

std::vector<unsigned char> BuildDatagram(const Request& req, const Datagram& d, const Options& o) {
  const unsigned char* icmpIn = req.ip.data() + req.headerLen;
  const std::size_t icmpInLen = req.ip.size() - static_cast<std::size_t>(req.headerLen);

  std::vector<unsigned char> options;
  if (d.nop) options.assign(4, 1);
  if (d.rrPointer >= 0) {
    options.assign(40, 0);
    options[0] = 7;
    options[1] = static_cast<unsigned char>(d.rrLength);
    options[2] = static_cast<unsigned char>(d.rrPointer);
    for (int i = 0; i < 9; ++i) {
      in_addr a{};
      const std::string text = o.routeBase + "." + std::to_string(i + 1);
      if (::inet_pton(AF_INET, text.c_str(), &a) != 1) Usage("bad --route-base");
      std::memcpy(&options[3 + 4 * static_cast<std::size_t>(i)], &a, 4);
    }
  }

  std::vector<unsigned char> icmp;
  if (d.kind == Kind::Reply) {
    icmp.assign(icmpIn, icmpIn + icmpInLen);
    icmp[0] = ICMP_ECHOREPLY;
    icmp[1] = 0;
    if (d.otherId) {
      icmp[4] ^= 0xA5;
      icmp[5] ^= 0x5A;
    }
    if (icmpInLen >= 12 && (d.stamp0 || d.future)) {
      std::uint32_t stamp;
      std::memcpy(&stamp, &icmp[8], 4);
      stamp = d.stamp0 ? 0 : stamp + 100000;
      std::memcpy(&icmp[8], &stamp, 4);
    }
  } else {
    // An error report quotes the datagram that caused it.
    icmp.assign(8, 0);
    if (d.kind == Kind::Redirect) {
      // Host redirect to a gateway on the peer's link.
      icmp[0] = ICMP_REDIRECT;
      icmp[1] = ICMP_REDIR_HOST;
      std::memcpy(&icmp[4], &req.dst, 4);
      icmp[7] ^= 0x7F;
    } else {
      icmp[0] = d.kind == Kind::Unreach ? ICMP_DEST_UNREACH : ICMP_TIME_EXCEEDED;
      icmp[1] = d.kind == Kind::Unreach ? ICMP_HOST_UNREACH : ICMP_EXC_TTL;
    }
    std::size_t quoted = req.ip.size();
    if (d.quoteLen >= 0)
      quoted = std::min(quoted, static_cast<std::size_t>(req.headerLen + d.quoteLen));
    icmp.insert(icmp.end(), req.ip.begin(), req.ip.begin() + static_cast<std::ptrdiff_t>(quoted));
  }
  if (d.icmpLen >= 0 && static_cast<std::size_t>(d.icmpLen) < icmp.size())
    icmp.resize(static_cast<std::size_t>(d.icmpLen));
  const std::size_t headerLen = 20 + options.size();
  if (d.totalSize > 0 && static_cast<std::size_t>(d.totalSize) > headerLen + icmp.size())
    icmp.resize(static_cast<std::size_t>(d.totalSize) - headerLen, 0);
  if (icmp.size() >= 4) {
    icmp[2] = icmp[3] = 0;
    const std::uint16_t sum = InternetChecksum(icmp.data(), icmp.size());
    std::memcpy(&icmp[2], &sum, 2);
  }

  std::vector<unsigned char> out(headerLen, 0);
  static std::uint16_t ident = static_cast<std::uint16_t>(::getpid());
  out[0] = static_cast<unsigned char>(0x40 | (headerLen / 4));
  const std::uint16_t total = htons(static_cast<std::uint16_t>(headerLen + icmp.size()));
  std::memcpy(&out[2], &total, 2);
  const std::uint16_t id = htons(++ident);
  std::memcpy(&out[4], &id, 2);
  out[8] = static_cast<unsigned char>(d.ttl >= 0 ? d.ttl : o.ttl);
  out[9] = IPPROTO_ICMP;
  std::memcpy(&out[12], &req.dst, 4);
  std::memcpy(&out[16], &req.src, 4);
  std::copy(options.begin(), options.end(), out.begin() + 20);
  const std::uint16_t sum = InternetChecksum(out.data(), headerLen);
  std::memcpy(&out[10], &sum, 2);
  out.insert(out.end(), icmp.begin(), icmp.end());
  return out;
}

struct Pending {
  Clock::time_point due;
  std::vector<unsigned char> bytes;
  in_addr to{};
  std::string label;
};

std::optional<Request> ReadRequest(int fd) {
  unsigned char buf[2048];
  sockaddr_in from{};
  socklen_t fromLen = sizeof from;
  const ssize_t n = ::recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &fromLen);
  if (n < 20) return std::nullopt;
  Request r;
  r.ip.assign(buf, buf + n);
  r.headerLen = (buf[0] & 0x0F) * 4;
  if (r.headerLen < 20 || r.headerLen + 8 > n || buf[r.headerLen] != ICMP_ECHO) return std::nullopt;
  std::memcpy(&r.src, &buf[12], 4);
  std::memcpy(&r.dst, &buf[16], 4);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseArgs(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  const int in = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (in < 0) {
    std::perror("tessaly-crafted-peer: raw ICMP socket");
    return 2;
  }
  icmp_filter filter{};
  filter.data = ~(1u << ICMP_ECHO);  // echo requests only
  if (::setsockopt(in, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) {
    std::perror("tessaly-crafted-peer: ICMP_FILTER");
    return 2;
  }
  // IPPROTO_RAW implies IP_HDRINCL: the header is ours, byte for byte.
  const int out = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
  if (out < 0) {
    std::perror("tessaly-crafted-peer: raw IP socket");
    return 2;
  }
  std::printf("ready\n");

  const auto start = Clock::now();
  const auto end = start + std::chrono::milliseconds(o.lifetimeMs);
  std::optional<Clock::time_point> scriptDone;
  if (o.script.empty()) scriptDone = start;
  std::vector<Pending> pending;
  std::size_t seen = 0;

  for (;;) {
    const auto now = Clock::now();
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->due > now) {
        ++it;
        continue;
      }
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr = it->to;
      const ssize_t n = ::sendto(out, it->bytes.data(), it->bytes.size(), 0,
                                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
      if (n < 0) std::printf("send-failed %s errno=%d (%s)\n", it->label.c_str(), errno, std::strerror(errno));
      else std::printf("sent %s %zd bytes\n", it->label.c_str(), n);
      it = pending.erase(it);
    }
    if (scriptDone && pending.empty() && now >= *scriptDone + std::chrono::milliseconds(o.lingerMs)) break;
    if (now >= end) {
      std::printf("lifetime over\n");
      break;
    }

    auto wake = end;
    for (const Pending& p : pending) wake = std::min(wake, p.due);
    if (scriptDone && pending.empty()) wake = std::min(wake, *scriptDone + std::chrono::milliseconds(o.lingerMs));
    const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1;
    pollfd pfd{in, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(waitMs)) <= 0) continue;

    const std::optional<Request> req = ReadRequest(in);
    if (!req) continue;
    const std::size_t index = seen++;
    const unsigned char* icmp = req->ip.data() + req->headerLen;
    const std::size_t icmpLen = req->ip.size() - static_cast<std::size_t>(req->headerLen);
    std::printf("request %zu header=%d icmp=%zu checksum=%s\n", index, req->headerLen, icmpLen,
                InternetChecksum(icmp, icmpLen) == 0 ? "ok" : "bad");
    if (index >= o.script.size()) {
      std::printf("unscripted %zu\n", index);
      continue;
    }
    for (const Datagram& d : o.script[index]) {
      for (int copy = 0; copy < d.repeat; ++copy) {
        Pending p;
        p.due = Clock::now() + std::chrono::milliseconds(d.lateMs);
        p.bytes = BuildDatagram(*req, d, o);
        p.to = req->src;
        p.label = std::to_string(index) + ":" + d.text;
        pending.push_back(std::move(p));
      }
    }
    if (index + 1 == o.script.size()) scriptDone = Clock::now();
  }
  std::printf("done %zu requests\n", seen);
  return 0;
}
