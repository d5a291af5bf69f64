// The probe serves the process that started it, and only when that process
// made the socketpair it is given itself, as the user the probe runs for:
// a socketpair's credentials name whoever made it, at the time, and the pid
// of one that ended may be another process's by now.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/posix/ProbeProtocol.h"
#include "tests/platform/PlatformFixture.h"

namespace ptest {
namespace {

constexpr int kLimitMs = 10000;

// One end of a socketpair passed over `via`, or -1.
int ReceiveFd(int via) {
  char byte = 0;
  iovec iov{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  if (::recvmsg(via, &msg, MSG_CMSG_CLOEXEC) != 1) return -1;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  if (c == nullptr || c->cmsg_type != SCM_RIGHTS) return -1;
  int fd = -1;
  std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
  return fd;
}

void SendFd(int via, int fd) {
  char byte = 0;
  iovec iov{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof fd);
  std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  (void)!::sendmsg(via, &msg, 0);
}

struct Pair {
  int mine = -1;    // kept by the test, the client's end
  int probes = -1;  // the probe's standard input
  pid_t maker = -1; // the other process that made it and still lives, if any
};

Pair MadeHere() {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return {};
  return {sv[0], sv[1], -1};
}

// Made by a child, which then passes both ends back and ends or waits.
Pair MadeByAChild(bool bChildEnds) {
  int via[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, via) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0) ::_exit(1);
    SendFd(via[1], sv[0]);
    SendFd(via[1], sv[1]);
    if (!bChildEnds) {
      char byte;
      (void)!::read(via[1], &byte, 1);  // until the test is done with it
    }
    ::_exit(0);
  }
  ::close(via[1]);
  Pair p;
  p.mine = ReceiveFd(via[0]);
  p.probes = ReceiveFd(via[0]);
  if (bChildEnds) {
    ::waitpid(child, nullptr, 0);
    ::close(via[0]);
  } else {
    p.maker = child;
    // Its end of `via` closes with it; ours goes when the test reaps it.
    ::fcntl(via[0], F_SETFD, FD_CLOEXEC);
  }
  return p;
}

// Made by this process while it acted as another user.
Pair MadeHereAsAnotherUser() {
  if (::setresuid(-1, 65534, -1) != 0) return {};
  Pair p = MadeHere();
  if (::setresuid(-1, 0, -1) != 0) std::abort();
  return p;
}

struct Outcome {
  bool bReady = false;
  int status = -1;  // the exit status when it did not get ready
  std::string err;
};

// Starts the probe on the pair as the platform does, with standard error
// kept, and says whether it got ready or how it ended.
Outcome StartOn(const Pair& pair) {
  Outcome o;
  int requests[2], answers[2], err[2];
  if (::pipe2(requests, O_CLOEXEC | O_DIRECT) != 0 || ::pipe2(answers, O_CLOEXEC | O_DIRECT) != 0 ||
      ::pipe2(err, O_CLOEXEC) != 0)
    return o;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair.probes, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_adddup2(&actions, requests[0], probe::kRequestsFd);
  posix_spawn_file_actions_adddup2(&actions, answers[1], probe::kAnswersFd);
  char name[] = "tessaly-probe";
  char* argv[] = {name, nullptr};
  char* envp[] = {nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, TESSALY_PROBE_PATH, &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : {requests[0], answers[1], err[1], pair.probes}) ::close(fd);
  if (rc == 0) {
    probe::Status ready{};
    pollfd p{answers[0], POLLIN, 0};
    if (::poll(&p, 1, kLimitMs) == 1 && ::read(answers[0], &ready, sizeof ready) == sizeof ready &&
        ready.kind == probe::kReady && ready.result >= 0)
      o.bReady = true;
    // Its client gone, a probe that got ready ends too.
    for (int fd : {requests[1], answers[0], pair.mine}) ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!o.bReady) o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    char buf[512];
    ssize_t n;
    while ((n = ::read(err[0], buf, sizeof buf)) > 0) o.err.append(buf, static_cast<std::size_t>(n));
  } else {
    for (int fd : {requests[1], answers[0], pair.mine}) ::close(fd);
  }
  ::close(err[0]);
  if (pair.maker > 0) {
    ::kill(pair.maker, SIGKILL);
    ::waitpid(pair.maker, nullptr, 0);
  }
  return o;
}

struct PairCase {
  const char* name;
  std::function<Pair()> make;
  bool bServed;
};

std::ostream& operator<<(std::ostream& os, const PairCase& c) { return os << c.name; }

const PairCase kPairs[] = {
    {"MadeByItsParent", MadeHere, true},
    {"MadeByAnotherProcessThatStillRuns", [] { return MadeByAChild(false); }, false},
    {"MadeByAnotherProcessThatEnded", [] { return MadeByAChild(true); }, false},
    {"MadeByItsParentAsAnotherUser", MadeHereAsAnotherUser, false},
};

class ProbeClientCheck : public ::testing::TestWithParam<PairCase> {
 protected:
  void SetUp() override {
    if (!InPrivateNetwork()) GTEST_SKIP() << WhyNotPrivate();
  }
};

TEST_P(ProbeClientCheck, ServesOnlyTheProcessThatStartedItAndMadeItsSocketpair) {
  const PairCase& c = GetParam();
  const Pair pair = c.make();
  ASSERT_GE(pair.mine, 0);
  ASSERT_GE(pair.probes, 0);
  const Outcome o = StartOn(pair);
  if (c.bServed) {
    EXPECT_TRUE(o.bReady) << o.err;
    return;
  }
  EXPECT_FALSE(o.bReady);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "tessaly-probe: started by the Tessaly programs over a socketpair, not by hand\n");
}

INSTANTIATE_TEST_SUITE_P(, ProbeClientCheck, ::testing::ValuesIn(kPairs),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

}  // namespace
}  // namespace ptest
