// Network namespaces, veth links and child processes for the end-to-end
// tests, each owned by an object that takes it down again. A test that fails,
// throws or is killed by a signal leaves nothing behind; what a process that
// was killed outright (SIGKILL) left is swept up by the next run.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tnet {

using Millis = std::chrono::milliseconds;

// Whether this process may make namespaces and open raw sockets.
bool IsRoot();

// The outcome of a child process that was given a hard time limit.
struct RunResult {
  int exitCode = -1;    // valid when the child exited
  int signal = 0;       // the signal that ended it, or 0
  bool timedOut = false;  // killed because the limit ran out
  std::string out;
  std::string err;
  Millis elapsed{0};

  bool Exited() const { return !timedOut && signal == 0 && exitCode >= 0; }
  // One line for a failure message.
  std::string Describe() const;
};

// A child process in its own process group, its standard input on
// /dev/null and its output captured. Killed (the whole group) when the
// object goes, when its limit runs out, or when this process dies.
class Process {
 public:
  explicit Process(const std::vector<std::string>& argv);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Reads output until `text` has appeared on standard output, the child
  // has ended or `limit` has passed; true when the text appeared.
  bool WaitForOutput(const std::string& text, Millis limit);
  // Waits for the child to end, killing it when `limit` runs out first.
  RunResult Finish(Millis limit);
  pid_t Pid() const { return m_pid; }

 private:
  void Pump(int timeoutMs);
  void Kill();

  pid_t m_pid = -1;
  int m_outFd = -1;
  int m_errFd = -1;
  std::chrono::steady_clock::time_point m_start;
  RunResult m_result;
  bool m_reaped = false;
};

// Runs argv to its end under a hard time limit.
RunResult Run(const std::vector<std::string>& argv, Millis limit);

// Runs argv and throws std::runtime_error unless it exits with status 0.
void MustRun(const std::vector<std::string>& argv, Millis limit = Millis(10000));

// A network namespace of our own, named "<prefix><pid>-<n>", with its
// loopback up. Deleting it also takes down the links inside it.
class Namespace {
 public:
  Namespace();
  ~Namespace();
  Namespace(const Namespace&) = delete;
  Namespace& operator=(const Namespace&) = delete;

  const std::string& Name() const { return m_name; }

  // argv with "ip netns exec <name>" in front.
  std::vector<std::string> Wrap(const std::vector<std::string>& argv) const;
  RunResult Exec(const std::vector<std::string>& argv, Millis limit) const;

  void Sysctl(const std::string& key, const std::string& value) const;
  // Loads an nftables ruleset (nft -f syntax) into this namespace.
  void Nft(const std::string& ruleset) const;
  // Gives processes run through Wrap/Exec their own /etc/<file>.
  void SetEtcFile(const std::string& file, const std::string& content);
  // A counter from this namespace's /proc/net/snmp ("Icmp", "InDestUnreachs").
  std::int64_t Snmp(const std::string& group, const std::string& field) const;
  // A counter from /sys/class/net/<dev>/statistics.
  std::int64_t LinkStat(const std::string& dev, const std::string& stat) const;

 private:
  std::string m_name;
};

// Two namespaces joined by a veth pair: the client side gets
// 10.77.<subnet>.1/24, the peer side 10.77.<subnet>.2/24. Nothing of it is
// visible from the host's own namespace.
class NamespacePair {
 public:
  explicit NamespacePair(int subnet = 1);

  Namespace client;
  Namespace peer;
  const std::string clientAddr;
  const std::string peerAddr;
  const std::string clientDev;
  const std::string peerDev;
};

// The namespace name prefix used by this library; everything under it in
// /run/netns belongs to some run of these tests.
const char* NamespacePrefix();

// Removes what earlier runs that were killed outright left behind (their
// owner process is gone). The first Namespace of a process does this too.
void SweepStaleNamespaces();

// Namespaces of ours that are left now: those of this process and those of
// earlier runs that never got to clean up.
std::vector<std::string> LeftoverNamespaces(bool onlyThisProcess);

}  // namespace tnet
