// What the network helpers leave behind when a test process dies midway.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "tests/e2e/E2eSupport.h"

namespace {

using tnet::Millis;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Waits (boundedly) for a process that lost its parent to be reaped.
bool Gone(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(Millis(10));
  }
  return false;
}

struct Made {
  std::string client;
  std::string peer;
  pid_t sleeper = 0;
};

// In a child process: makes a namespace pair with an /etc overlay and a
// process inside it, tells the parent their names, then dies by `sig`.
Made MakeAndDie(int sig) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    ::close(fds[0]);
    std::string report;
    {
      auto* net = new tnet::NamespacePair(3);  // never deleted: the signal ends it all
      net->client.SetEtcFile("hosts", "127.0.0.1 localhost\n");
      auto* sleeper = new tnet::Process(net->peer.Wrap({"sleep", "60"}));
      report = net->client.Name() + " " + net->peer.Name() + " " + std::to_string(sleeper->Pid()) + "\n";
    }
    (void)!::write(fds[1], report.data(), report.size());
    ::raise(sig);
    ::_exit(99);
  }
  ::close(fds[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
  Made made;
  std::istringstream in(text);
  in >> made.client >> made.peer >> made.sleeper;
  return made;
}

class Cleanup : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { E2E_SKIP_UNLESS_ROOT(); }
};

TEST_P(Cleanup, ADyingTestProcessTakesItsNamespacesAndProcessesWithIt) {
  const Made made = MakeAndDie(GetParam());
  ASSERT_FALSE(made.client.empty());
  EXPECT_FALSE(Exists("/run/netns/" + made.client));
  EXPECT_FALSE(Exists("/run/netns/" + made.peer));
  EXPECT_FALSE(Exists("/etc/netns/" + made.client));
  EXPECT_TRUE(Gone(made.sleeper)) << "process " << made.sleeper << " still runs";
}

INSTANTIATE_TEST_SUITE_P(, Cleanup, ::testing::Values(SIGTERM, SIGINT, SIGABRT, SIGSEGV),
                         [](const auto& tpi) { return std::string(sigabbrev_np(tpi.param)); });

TEST(CleanupAfterKill, WhatAKilledRunLeftIsSweptByTheNextOne) {
  E2E_SKIP_UNLESS_ROOT();
  const Made made = MakeAndDie(SIGKILL);
  ASSERT_FALSE(made.client.empty());
  // Nothing could run at SIGKILL: the namespaces are still there, the
  // process in them went with its parent.
  EXPECT_TRUE(Exists("/run/netns/" + made.client));
  EXPECT_TRUE(Gone(made.sleeper)) << "process " << made.sleeper << " still runs";
  tnet::SweepStaleNamespaces();
  EXPECT_FALSE(Exists("/run/netns/" + made.client));
  EXPECT_FALSE(Exists("/run/netns/" + made.peer));
  EXPECT_FALSE(Exists("/etc/netns/" + made.client));
}

TEST(CleanupAfterKill, ANamespaceOfALiveProcessIsNeverSwept) {
  E2E_SKIP_UNLESS_ROOT();
  tnet::Namespace mine;
  tnet::SweepStaleNamespaces();
  EXPECT_TRUE(Exists("/run/netns/" + mine.Name()));
}

}  // namespace
