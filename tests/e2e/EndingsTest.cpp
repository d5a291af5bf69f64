// How the console ends: a table of exit statuses, the write error, and the
// resolution's order (the first address the system resolver lists).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/e2e/E2eSupport.h"

namespace {

using tnet::Millis;

struct EndingCase {
  const char* name;
  // Makes what the case needs and gives the command to run.
  std::function<std::vector<std::string>(std::unique_ptr<tnet::NamespacePair>&)> setup;
  int exitCode;
  std::string errStart;  // what standard error begins with; empty: nothing
};
std::ostream& operator<<(std::ostream& os, const EndingCase& c) { return os << c.name; }

std::vector<std::string> Console(std::vector<std::string> args) {
  args.insert(args.begin(), e2e::ConsolePath());
  return args;
}

std::vector<std::string> InPair(std::unique_ptr<tnet::NamespacePair>& net, bool silent,
                                std::vector<std::string> args) {
  net = std::make_unique<tnet::NamespacePair>();
  if (silent) net->peer.Sysctl("net.ipv4.icmp_echo_ignore_all", "1");
  args.push_back(net->peerAddr);
  return net->client.Wrap(Console(args));
}

const EndingCase kEndings[] = {
    {"AReply", [](auto&) { return Console({"--no-date", "-c", "1", "127.0.0.1"}); }, 0, ""},
    {"NoReply", [](auto& net) { return InPair(net, true, {"-c", "2", "-W", "100"}); }, 1, ""},
    {"FirstSendFails",
     [](auto& net) {
       // The client's own firewall refuses the requests: the send fails.
       auto argv = InPair(net, false, {"-c", "2"});
       net->client.Nft("table inet tessaly {\n  chain out {\n    type filter hook output priority 0;\n"
                       "    icmp type echo-request drop\n  }\n}\n");
       return argv;
     },
     2, "tessaly-console: sendto() failed!"},
    {"NoSocket",
     [](auto& net) {
       // Nobody with no capability, where ping sockets are not allowed.
       auto argv = InPair(net, false, {"-c", "2"});
       net->client.Sysctl("net.ipv4.ping_group_range", "1 0");
       // After "ip netns exec NAME".
       argv.insert(argv.begin() + 4, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                      "--inh-caps=-all", "--bounding-set=-all"});
       return argv;
     },
     2, "tessaly-console: WSASocket() failed!"},
    {"UnknownHost",
     [](auto& net) {
       net = std::make_unique<tnet::NamespacePair>();
       net->client.SetEtcFile("hosts", "127.0.0.1 localhost\n");
       net->client.SetEtcFile("nsswitch.conf", "hosts: files\n");
       return net->client.Wrap(Console({"-c", "1", "nowhere.tessaly.test"}));
     },
     2, ""},
    {"WriteErrorOnAFullDisk",
     [](auto&) {
       return std::vector<std::string>{"sh", "-c", "exec \"$0\" --no-date -c 1 127.0.0.1 >/dev/full",
                                       e2e::ConsolePath()};
     },
     2, "tessaly-console: write error: No space left on device\n"},
    {"NoHost", [](auto&) { return Console({"-c", "2"}); }, 2, "Usage: tessaly-console [OPTION]... HOST\n"},
    {"BadOption", [](auto&) { return Console({"--bogus", "127.0.0.1"}); }, 2,
     "tessaly-console: unknown option '--bogus'\n"},
    {"Help", [](auto&) { return Console({"--help"}); }, 0, ""},
};

class ConsoleEnding : public ::testing::TestWithParam<EndingCase> {
 protected:
  void SetUp() override { E2E_SKIP_UNLESS_ROOT(); }
  std::unique_ptr<tnet::NamespacePair> net;
};

TEST_P(ConsoleEnding, ExitStatus) {
  const EndingCase& c = GetParam();
  const std::vector<std::string> argv = c.setup(net);
  const tnet::RunResult r = tnet::Run(argv, Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.Describe();
  if (c.errStart.empty())
    EXPECT_EQ(r.err, "") << r.Describe();
  else
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << r.Describe();
}

INSTANTIATE_TEST_SUITE_P(, ConsoleEnding, ::testing::ValuesIn(kEndings),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

// A closed pipe ends the console by SIGPIPE, as the convention is, whether
// the shell that starts it leaves SIGPIPE at its default or ignores it.
struct PipeCase {
  const char* name;
  void (*disposition)(int);
};
std::ostream& operator<<(std::ostream& os, const PipeCase& c) { return os << c.name; }

class ConsoleEndingPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(ConsoleEndingPipe, AClosedPipeEndsTheProgramBySigpipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, STDERR_FILENO);
    // Whatever this test process does with SIGPIPE, the console starts with
    // the case's disposition.
    ::signal(SIGPIPE, GetParam().disposition);
    ::execl(e2e::ConsolePath().c_str(), "tessaly-console", "--no-date", "-c", "1", "127.0.0.1",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

INSTANTIATE_TEST_SUITE_P(, ConsoleEndingPipe,
                         ::testing::Values(PipeCase{"SigpipeAtItsDefault", SIG_DFL},
                                           PipeCase{"SigpipeIgnored", SIG_IGN}),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

// The hosts file of the client's mount namespace lists two addresses for
// one name; the first one listed is pinged, whatever order the RFC 6724
// sorting of getaddrinfo would give (it puts the loopback address first).
struct OrderCase {
  const char* name;
  bool peerFirst;
};
std::ostream& operator<<(std::ostream& os, const OrderCase& c) { return os << c.name; }

class ResolutionOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ResolutionOrder, TheFirstAddressListedIsUsed) {
  E2E_SKIP_UNLESS_ROOT();
  tnet::NamespacePair net;
  const std::string first = GetParam().peerFirst ? net.peerAddr : "127.0.0.5";
  const std::string second = GetParam().peerFirst ? "127.0.0.5" : net.peerAddr;
  net.client.SetEtcFile("hosts", "127.0.0.1 localhost\n" + first + " two.tessaly.test\n" + second +
                                     " two.tessaly.test\n");
  net.client.SetEtcFile("nsswitch.conf", "hosts: files\n");
  const tnet::RunResult r =
      net.client.Exec({e2e::ConsolePath(), "--no-date", "-c", "1", "--no-stats", "two.tessaly.test"}, Millis(10000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "Pinging two.tessaly.test [" + first + "] with 32 bytes of data:")
      << r.Describe();
}

INSTANTIATE_TEST_SUITE_P(, ResolutionOrder,
                         ::testing::Values(OrderCase{"PeerListedFirst", true}, OrderCase{"LoopbackListedFirst", false}),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

}  // namespace
