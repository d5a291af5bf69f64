// What the end-to-end tests share: where the built programs are, the skip
// for unprivileged runs, and reading a console transcript.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/net/NetNamespace.h"

namespace e2e {

// Paths of the programs under test, from the build.
std::string ConsolePath();
std::string PeerPath();

// Every test here makes namespaces and opens raw sockets.
#define E2E_SKIP_UNLESS_ROOT()                                                        \
  do {                                                                                \
    if (!tnet::IsRoot())                                                              \
      GTEST_SKIP() << "needs root: these tests make network namespaces, veth links " \
                      "and raw sockets";                                              \
  } while (0)

// Which socket the console gets: the raw one (as root, ping sockets closed
// in the namespace, as new namespaces have them), a ping socket as an
// ordinary user with no capability (ping_group_range opened in the
// namespace), or the probe's raw socket as an ordinary user where ping
// sockets are closed (the built probe holding cap_net_raw, see GrantProbe).
enum class Path { Raw, PingSocket, Probe };
std::string PathName(Path p);
// Opens or leaves closed the namespace's ping sockets for the path.
void UsePath(const tnet::Namespace& ns, Path p);
// argv run as user and group 65534 with no capability at all.
std::vector<std::string> Unprivileged(const std::vector<std::string>& argv);
// The built probe, and the capability it needs, given once per process.
std::string ProbePath();
// The library that refuses every bind(), where the console as nobody can load it.
std::string RefuseBindPath();
void GrantProbe();
// argv as the path runs it.
std::vector<std::string> OnPath(Path p, const std::vector<std::string>& argv);
// The console's line when the system allows neither socket, naming the
// probe that would need the right.
std::string NoSocketLine(const std::string& probePath);
// The console's line when the probe stopped answering, or ended, mid-run.
std::string ProbeStoppedLine(const std::string& probePath);
std::string ProbeEndedLine(const std::string& probePath);

// A client on path p and a peer whose kernel answers no echo request, so
// that only a program in the peer namespace (or nothing) answers.
std::unique_ptr<tnet::NamespacePair> SilentPeerPair(Path p);

// The client looks names up in its hosts file only, which names the crafted
// peer's first route address (10.77.9.1, with --route-base 10.77.9) and the
// client: no look-up leaves the namespace or brings ICMP of its own back.
void NameTheRouteFromTheHostsFile(tnet::Namespace& client);
// The client asks the peer, as its name server, for what its hosts file
// does not name; the peer drops every query, so each look-up takes the
// resolver's whole time-outs.
void AskANameServerThatNeverAnswers(tnet::NamespacePair& net);

// The record-route dump of all nine addresses from --route-base 10.77.9, as
// NameTheRouteFromTheHostsFile names them.
extern const std::string kRouteFull;

// Starts tessaly-crafted-peer in ns with the script, TTL 99 and the route
// base, and waits until it is ready; on failure, says why and gives null.
std::unique_ptr<tnet::Process> StartCraftedPeer(const tnet::Namespace& ns, const std::string& script,
                                                const std::string& routeBase = "10.77.9");

// Round-trip times differ from run to run; everything else is exact.
std::string MaskTimes(const std::string& transcript);

// The transcript of one run with --no-date: header, the given lines
// (already masked), the statistics block when asked for, the separator.
std::string ExpectedTranscript(const std::string& host, const std::string& address,
                               const std::vector<std::string>& lines, bool stats, int sent);

struct Counts {
  bool found = false;
  int sent = 0;
  int received = 0;
  int lost = 0;
};
Counts ParseCounts(const std::string& transcript);

// Every "time=<n>ms" in the transcript, in order.
std::vector<unsigned> ReplyTimes(const std::string& transcript);

int CountOccurrences(const std::string& text, const std::string& what);

// Polls cond until it holds or limit has passed (a limit only a hang
// reaches); true when it held.
bool WaitUntil(const std::function<bool()>& cond, tnet::Millis limit = tnet::Millis(20000));

// Where process pid is blocked now: the number of the system call it
// sleeps in and its first argument, from /proc; false when it runs or is
// gone.
bool BlockedIn(pid_t pid, long& call, long& arg0);

// The text of a file under /proc; empty when it cannot be read, as when
// its process ends while it is read (a stream would throw then).
std::string ReadProcFile(const std::string& path);

// Whether signal sig waits, not yet taken, for process pid (or any thread
// of it).
bool SignalPending(pid_t pid, int sig);

// The checks that hold for every run of the console: it ended by itself,
// with no signal, and no sanitizer spoke up.
void ExpectCleanEnd(const tnet::RunResult& r);

}  // namespace e2e
