/*
 * Gives the end-to-end tests their common steps: choosing the programs, building a client and a
 * silent peer, wrapping a command for a socket path, and reading transcripts and /proc. Which copy
 * of the programs to use is decided once per process, and the console, probe and preloaded library
 * all come from that one choice, so GrantProbe marks the same probe that is handed to the tests.
 * UsePath sets the namespace and OnPath the user, so both need the same Path for one run.
 * MaskTimes makes real output comparable with ExpectedTranscript, while ReplyTimes needs the
 * unmasked text.
 */
#include "tests/e2e/E2eSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/transcript/ExpectedTranscript.h"

namespace e2e {

namespace {

// Whether a user other than the owner may run the program: it and every
// folder above it let others in.
bool OthersCanRun(const std::filesystem::path& program) {
  // The path is made absolute so that the walk up through parent_path() ends at the root; a
  // relative one would run out of parents first.
  std::filesystem::path p = std::filesystem::absolute(program);
  struct stat st{};
  if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  // The body runs before the test, so the root folder is checked too: for /a/b it looks at /a,
  // then /, then stops. One folder without the others' execute bit is enough to keep user nobody
  // out.
  do {
    p = p.parent_path();
    if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  } while (p != p.root_path());
  return true;
}

// A copy of the console and its probe in a folder of their own that anyone
// may enter, laid out as in the build tree (the console finds the probe at
// ../lib/tessaly/ beside itself), made once per test process and removed
// when it ends (by that process only, not by a child that ends through
// exit()).
class ReachableCopy {
 public:
  ReachableCopy() : owner_(::getpid()) {
    char tmpl[] = "/tmp/tessaly-e2e-console-XXXXXX";
    // On failure dir_ stays empty, so the destructor removes nothing, and the empty console()
    // tells OurPrograms to fall back to the built programs.
    if (::mkdtemp(tmpl) == nullptr) return;
    // mkdtemp has written the real name over the X's. It makes the folder with mode 700, which
    // would shut out user nobody, hence the chmod that follows.
    dir_ = tmpl;
    ::chmod(dir_.c_str(), 0755);
    const std::string console = Copy(TESSALY_CONSOLE_PATH, "console");
    const std::string probe = Copy(TESSALY_PROBE_PATH, "lib/tessaly");
    const std::string refuseBind = Copy(TESSALY_REFUSE_BIND_PATH, "support");
    // All three or none: the paths are published only when every copy succeeded, so a caller that
    // finds console() filled in can rely on the other two.
    if (console.empty() || probe.empty() || refuseBind.empty()) return;
    console_ = console;
    probe_ = probe;
    refuseBind_ = refuseBind;
  }
  ~ReachableCopy() {
    if (!dir_.empty() && ::getpid() == owner_) {
      // The error_code form keeps remove_all from throwing out of a destructor.
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }
  ReachableCopy(const ReachableCopy&) = delete;
  ReachableCopy& operator=(const ReachableCopy&) = delete;
  const std::string& console() const { return console_; }
  const std::string& probe() const { return probe_; }
  const std::string& refuseBind() const { return refuseBind_; }

 private:
  std::string Copy(const std::string& program, const std::string& folder) {
    std::error_code error;
    std::filesystem::path to = std::filesystem::path(dir_) / folder;
    std::filesystem::create_directories(to, error);
    if (error) return "";
    // create_directories obeys the umask, so each new folder is opened explicitly, from the
    // innermost up to dir_, which the constructor has already opened. For lib/tessaly that is
    // lib/tessaly, then lib.
    for (std::filesystem::path p = to; p != dir_; p = p.parent_path()) ::chmod(p.c_str(), 0755);
    to /= std::filesystem::path(program).filename();
    if (!std::filesystem::copy_file(program, to, error)) return "";
    ::chmod(to.c_str(), 0755);
    return to.string();
  }

  pid_t owner_;
  std::string dir_;
  std::string console_;
  std::string probe_;
  std::string refuseBind_;
};

struct Programs {
  std::string console;
  std::string probe;
  std::string refuseBind;
};

// The tests run the console as user nobody too: from a build tree that
// other users cannot enter (a clone in a folder of mode 700) they run a
// copy of it, with a copy of its probe where it looks for one, and of the
// library that the tests preload into it.
const Programs& OurPrograms() {
  static const Programs programs = [] {
    const Programs built{TESSALY_CONSOLE_PATH, TESSALY_PROBE_PATH, TESSALY_REFUSE_BIND_PATH};
    // One unreachable program is enough to move all three, since the console looks for its probe
    // relative to itself.
    if (OthersCanRun(built.console) && OthersCanRun(built.probe) && OthersCanRun(built.refuseBind)) return built;
    // Static, so that the folder outlives this lambda: the paths returned below point into it
    // until the process ends.
    static const ReachableCopy copy;
    if (copy.console().empty()) return built;
    return Programs{copy.console(), copy.probe(), copy.refuseBind()};
  }();
  return programs;
}

}  // namespace

// TESSALY_E2E_CONSOLE names another console to drive with the same tests:
// the Windows build runs them against its console under Wine this way.
std::string ConsolePath() {
  const char* other = std::getenv("TESSALY_E2E_CONSOLE");
  // A variable that is set but empty counts as unset.
  if (other != nullptr && *other != '\0') return other;
  return OurPrograms().console;
}
std::string PeerPath() { return TESSALY_CRAFTED_PEER_PATH; }
std::string ProbePath() { return OurPrograms().probe; }
std::string RefuseBindPath() { return OurPrograms().refuseBind; }

void GrantProbe() {
  // The static's initializer runs setcap on the first call only; later calls do nothing. It acts
  // on ProbePath(), which is the copy when one was made.
  static const bool granted = [] {
    tnet::MustRun({"setcap", "cap_net_raw+ep", ProbePath()});
    return true;
  }();
  (void)granted;
}

std::string PathName(Path p) {
  switch (p) {
    case Path::Raw: return "RawSocket";
    case Path::PingSocket: return "PingSocket";
    case Path::Probe: return "Probe";
  }
  return "?";
}

void UsePath(const tnet::Namespace& ns, Path p) {
  // The range is a lowest and a highest group id. "1 0" has its lowest above its highest, so no
  // group fits and ping sockets stay closed, while the other range takes in group 65534.
  ns.Sysctl("net.ipv4.ping_group_range", p == Path::PingSocket ? "0 2147483647" : "1 0");
}

std::vector<std::string> Unprivileged(const std::vector<std::string>& argv) {
  // With the bounding set emptied, a file capability cannot come back through exec either, so even
  // a probe marked by GrantProbe gains nothing here.
  std::vector<std::string> out{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                               "--inh-caps=-all", "--bounding-set=-all"};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

std::vector<std::string> OnPath(Path p, const std::vector<std::string>& argv) {
  if (p == Path::PingSocket) return Unprivileged(argv);
  if (p == Path::Raw) return argv;
  // The bounding set stays: it is what lets the probe's file capability in.
  GrantProbe();
  std::vector<std::string> out{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                               "--inh-caps=-all"};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

std::string NoSocketLine(const std::string& probePath) {
  return "tessaly-console: this system allows this user neither an ICMP datagram (ping) socket nor a "
         "raw socket; as root, either open ping sockets to the user's group with "
         "`sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"`, or run `setcap cap_net_raw+ep " +
         probePath + "`\n";
}

std::string ProbeStoppedLine(const std::string& probePath) {
  return "tessaly-console: the ping helper " + probePath + " stopped answering\n";
}

std::string ProbeEndedLine(const std::string& probePath) {
  return "tessaly-console: the ping helper " + probePath + " ended\n";
}

std::unique_ptr<tnet::NamespacePair> SilentPeerPair(Path p) {
  auto net = std::make_unique<tnet::NamespacePair>();
  UsePath(net->client, p);
  net->peer.Sysctl("net.ipv4.icmp_echo_ignore_all", "1");
  return net;
}

void NameTheRouteFromTheHostsFile(tnet::Namespace& client) {
  client.SetEtcFile("hosts",
                    "127.0.0.1 localhost\n"
                    "10.77.9.1 hop1.tessaly.test\n"
                    "10.77.1.1 client.tessaly.test\n");
  client.SetEtcFile("nsswitch.conf", "hosts: files\n");
}

void AskANameServerThatNeverAnswers(tnet::NamespacePair& net) {
  net.client.SetEtcFile("nsswitch.conf", "hosts: files dns\n");
  // With one server listed, a query is tried twice at five seconds each, so about ten seconds pass
  // before the resolver gives up on it.
  net.client.SetEtcFile("resolv.conf", "nameserver " + net.peerAddr + "\noptions timeout:5 attempts:2\n");
  // Dropped, not left to a closed port: the peer's kernel would answer that with an ICMP error or
  // a TCP reset, and the look-up would fail at once instead of waiting.
  net.peer.Nft("table inet tessaly {\n  chain in {\n    type filter hook input priority 0;\n"
               "    udp dport 53 drop\n    tcp dport 53 drop\n  }\n}\n");
}

// Only the hosts file names 10.77.9.1; the other addresses show bare.
const std::string kRouteFull =
    "RR:   (10.77.9.1      ) hop1.tessaly.test\n"
    "      (10.77.9.2      )\n"
    "      (10.77.9.3      )\n"
    "      (10.77.9.4      )\n"
    "      (10.77.9.5      )\n"
    "      (10.77.9.6      )\n"
    "      (10.77.9.7      )\n"
    "      (10.77.9.8      )\n"
    "      (10.77.9.9      )\n";

std::unique_ptr<tnet::Process> StartCraftedPeer(const tnet::Namespace& ns, const std::string& script,
                                                const std::string& routeBase) {
  auto peer = std::make_unique<tnet::Process>(ns.Wrap({PeerPath(), "--script", script, "--ttl", "99",
                                                       "--route-base", routeBase, "--lifetime", "30000"}));
  // Waiting for this line keeps the console from sending requests before the peer can see them.
  if (peer->WaitForOutput("ready\n", tnet::Millis(10000))) return peer;
  ADD_FAILURE() << "the crafted peer did not start: " << peer->Finish(tnet::Millis(1000)).Describe();
  // ADD_FAILURE records the failure but does not stop the test, so the caller must check for null
  // before using the peer.
  return nullptr;
}

std::string MaskTimes(const std::string& transcript) {
  // Only whole numbers followed by ms are masked; a time written any other way stays as it is and
  // shows up as a difference.
  static const std::regex time("time=[0-9]+ms");
  static const std::regex stat("(Minimum|Maximum|Average) = [0-9]+ms");
  return std::regex_replace(std::regex_replace(transcript, time, "time=Nms"), stat, "$1 = Nms");
}

std::string ExpectedTranscript(const std::string& host, const std::string& address,
                               const std::vector<std::string>& lines, bool stats, int sent) {
  std::string text = expected::Header(host, address);
  int received = 0;
  for (const std::string& line : lines) {
    text += line;
    // The expected counts come from the lines themselves: an entry counts as received if it begins
    // with the reply text, so time-outs and route dumps do not.
    if (line.rfind("Reply from ", 0) == 0) ++received;
  }
  if (stats) {
    // With one time-out and one reply for two requests, received is 1, lost is 1 and the share is
    // 1 * 100 / 2 = 50. The division drops fractions, so 1 lost of 3 gives 33; sent must not be
    // zero here.
    const int lost = sent - received;
    text += expected::Statistics(address, sent, received, lost, lost * 100 / sent, "N", "N", "N");
  }
  text += expected::Separator();
  return text;
}

Counts ParseCounts(const std::string& transcript) {
  // Received may carry a minus sign, so that a negative count is still parsed and reaches the
  // caller's checks rather than looking like a missing block.
  static const std::regex packets("Sent = ([0-9]+), Received = (-?[0-9]+), Lost = ([0-9]+)");
  Counts c;
  std::smatch m;
  // Without a statistics line the counts stay zero and found stays false, so callers must look at
  // found first.
  if (!std::regex_search(transcript, m, packets)) return c;
  c.found = true;
  c.sent = std::stoi(m[1]);
  c.received = std::stoi(m[2]);
  c.lost = std::stoi(m[3]);
  return c;
}

std::vector<unsigned> ReplyTimes(const std::string& transcript) {
  // Digits are required, so a transcript that went through MaskTimes gives an empty list.
  static const std::regex time("time=([0-9]+)ms");
  std::vector<unsigned> times;
  for (auto it = std::sregex_iterator(transcript.begin(), transcript.end(), time);
       it != std::sregex_iterator(); ++it)
    times.push_back(static_cast<unsigned>(std::stoul((*it)[1])));
  return times;
}

int CountOccurrences(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes after the whole match, so matches do not overlap: "aa" is found twice in
  // "aaaa". The text looked for must not be empty, or the search would never move on.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

bool WaitUntil(const std::function<bool()>& cond, tnet::Millis limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The condition is tested before the clock, so it is tried at least once, and once more after
    // the last sleep even if the limit passed meanwhile.
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(tnet::Millis(5));
  }
}

std::string ReadProcFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // What was read so far is dropped, so a caller never parses half a file.
      text.clear();
      break;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

bool BlockedIn(pid_t pid, long& call, long& arg0) {
  const std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  // The second field is the program's name in parentheses, which may itself hold spaces or
  // parentheses; only the last ')' surely ends it. The state letter stands two characters further
  // on, and S is an interruptible sleep.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'S') return false;
  std::istringstream syscall(ReadProcFile("/proc/" + std::to_string(pid) + "/syscall"));
  std::string arg;
  // The process may have woken since its state was read; the file then says "running", which is no
  // number, and the answer is false. call and arg0 mean something only when the result is true.
  if (!(syscall >> call >> arg)) return false;
  // The call number is decimal but the arguments are hexadecimal with a 0x prefix, which base 16
  // accepts: "7 0x3" gives call 7 and arg0 3.
  arg0 = std::stol(arg, nullptr, 16);
  return true;
}

bool SignalPending(pid_t pid, int sig) {
  std::istringstream status(ReadProcFile("/proc/" + std::to_string(pid) + "/status"));
  // Signal n is bit n - 1 of the mask, as signals count from 1: SIGTERM, 15, is 0x4000.
  const unsigned long long bit = 1ull << (sig - 1);
  std::string line;
  while (std::getline(status, line)) {
    // SigPnd holds signals sent to the one thread, ShdPnd those sent to the process as a whole, so
    // either may hold the bit. Both labels are seven characters long, which the substr below
    // relies on.
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    if (std::stoull(line.substr(7), nullptr, 16) & bit) return true;
  }
  return false;
}

void ExpectCleanEnd(const tnet::RunResult& r) {
  EXPECT_FALSE(r.timedOut) << "hung: " << r.Describe();
  EXPECT_EQ(r.signal, 0) << "crashed: " << r.Describe();
  // Sanitizer reports go to standard error: AddressSanitizer and its kin name themselves, while
  // UndefinedBehaviorSanitizer writes "runtime error" and may let the program run on to a normal
  // exit status.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.Describe();
}

}  // namespace e2e
