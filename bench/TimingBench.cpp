// The platform's and the console's timing against their targets: how late
// a receive time-out ends, how soon a time-out of zero returns, how soon a
// SIGINT ends the console's wait, and root's unpaced run against a user's
// paced one. The tests check what each of these does under any load; the
// figures, which a busy machine spoils, are measured here.
//
// Needs root; runs in a network namespace of its own (bench/run.sh starts
// it in one, loopback up), where it sets the sysctls it needs. All traffic
// goes to 127.0.0.1.
//
//   timing_bench [--rounds N]

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/PosixPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReceiveTimeoutMs = 200;
constexpr double kTargetLateMs = 100;
constexpr double kTargetZeroMs = 50;
constexpr double kTargetStopMs = 100;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void WriteFile(const char* path, const char* text) {
  std::ofstream out(path);
  out << text;
  if (!out) {
    std::fprintf(stderr, "timing_bench: cannot write %s (root, in a namespace of its own?)\n", path);
    std::exit(1);
  }
}

struct Figures {
  std::vector<double> values;
  double Median() const {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
  double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

void Report(const char* what, const Figures& f, double target) {
  const bool met = f.Median() <= target;
  std::printf("%-44s median %7.1f ms, max %7.1f ms (target <= %.0f ms: %s)\n", what, f.Median(), f.Max(), target,
              met ? "ok" : "MISSED");
}

// The receive time-outs, on a raw socket of the platform's own.
void ReceiveTimeOuts(int rounds) {
  plat::PosixPlatform p;
  plat::WSADATA data;
  p.WSAStartup(plat::MAKEWORD(2, 2), &data);
  const plat::SOCKET s = p.WSASocketA(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, plat::WSA_FLAG_OVERLAPPED);
  if (s == plat::INVALID_SOCKET) {
    std::fprintf(stderr, "timing_bench: no raw ICMP socket (error %d)\n", p.WSAGetLastError());
    std::exit(1);
  }
  char buf[1024];
  Figures late;
  Figures zero;
  for (int i = 0; i < rounds; ++i) {
    for (const int ms : {kReceiveTimeoutMs, 0}) {
      const std::int32_t v = ms;
      p.setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &v, sizeof v);
      sockaddr_in from{};
      int len = sizeof from;
      const auto t0 = Clock::now();
      p.recvfrom(s, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      (ms == 0 ? zero : late).values.push_back(MsSince(t0) - ms);
    }
  }
  p.closesocket(s);
  p.WSACleanup();
  Report("a 200 ms receive time-out ends late by", late, kTargetLateMs);
  Report("a receive time-out of 0 returns after", zero, kTargetZeroMs);
}

// Starts argv with its standard output on a pipe; gives the pid and the
// pipe's reading end.
pid_t Start(const std::vector<std::string>& argv, int& outFd) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  outFd = fds[0];
  return pid;
}

long EchoRequestsSeen() {
  std::ifstream snmp("/proc/net/snmp");
  std::string header;
  std::string values;
  while (std::getline(snmp, header) && std::getline(snmp, values)) {
    if (header.rfind("Icmp:", 0) != 0) continue;
    std::istringstream h(header);
    std::istringstream v(values);
    std::string name;
    std::string value;
    while (h >> name && v >> value)
      if (name == "InEchos") return std::stol(value);
  }
  return -1;
}

// SIGINT at the start of the console's second one-second wait, to its end.
void ConsoleStops(int rounds) {
  WriteFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1");
  Figures stop;
  for (int i = 0; i < rounds; ++i) {
    int out = -1;
    const long before = EchoRequestsSeen();
    const pid_t pid = Start({TESSALY_CONSOLE_PATH, "--no-date", "-c", "10", "-W", "1000", "127.0.0.1"}, out);
    std::string text;
    char buf[256];
    while (text.find("timeout\n") == std::string::npos) {
      const ssize_t n = ::read(out, buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    while (EchoRequestsSeen() < before + 2) ::usleep(1000);
    const auto t0 = Clock::now();
    ::kill(pid, SIGINT);
    while (::read(out, buf, sizeof buf) > 0) {
    }
    ::waitpid(pid, nullptr, 0);
    stop.values.push_back(MsSince(t0));
    ::close(out);
  }
  WriteFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", "0");
  Report("SIGINT in a wait ends the console after", stop, kTargetStopMs);
}

double RunMs(const std::vector<std::string>& argv) {
  int out = -1;
  const auto t0 = Clock::now();
  const pid_t pid = Start(argv, out);
  char buf[4096];
  while (::read(out, buf, sizeof buf) > 0) {
  }
  ::waitpid(pid, nullptr, 0);
  ::close(out);
  return MsSince(t0);
}

// 100 requests to 127.0.0.1: an ordinary user's go at least 2 ms apart,
// root's do not wait.
void RootAgainstUser(int rounds) {
  WriteFile("/proc/sys/net/ipv4/ping_group_range", "0 2147483647");
  const std::vector<std::string> run{TESSALY_CONSOLE_PATH, "-c", "100", "--no-date", "127.0.0.1"};
  std::vector<std::string> asUser{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                  "--inh-caps=-all", "--bounding-set=-all"};
  asUser.insert(asUser.end(), run.begin(), run.end());
  Figures user;
  Figures root;
  for (int i = 0; i < rounds; ++i) {
    user.values.push_back(RunMs(asUser));
    root.values.push_back(RunMs(run));
  }
  WriteFile("/proc/sys/net/ipv4/ping_group_range", "1 0");
  std::printf("%-44s median %7.1f ms, max %7.1f ms (target >= 200 ms: %s)\n", "a user's 100 requests take",
              user.Median(), user.Max(), user.Median() >= 200 ? "ok" : "MISSED");
  std::printf("%-44s median %7.1f ms, max %7.1f ms (target < the user's: %s)\n", "root's 100 requests take",
              root.Median(), root.Max(), root.Median() < user.Median() ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));
  else if (argc != 1) {
    std::fprintf(stderr, "usage: timing_bench [--rounds N]\n");
    return 2;
  }
  if (::geteuid() != 0) {
    std::fprintf(stderr, "timing_bench: needs root\n");
    return 1;
  }
  ReceiveTimeOuts(rounds * 3);
  ConsoleStops(rounds);
  RootAgainstUser(rounds);
  return 0;
}
