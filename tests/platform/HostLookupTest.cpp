// A forward look-up that a stop request abandons: the caller waits for the
// look-up's thread as a receive waits, running the wait hook, and gives up
// on it at a stop; an answer that comes after that goes nowhere.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/StopRequest.h"
#include "platform/TimedLookups.h"

namespace {

using Clock = std::chrono::steady_clock;

in_addr Addr(const char* dotted) {
  in_addr a{};
  ::inet_pton(AF_INET, dotted, &a);
  return a;
}

// A look-up that answers only once the test lets it: a name server that
// takes as long as the test likes.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool bOpen = false;
  bool bAnswered = false;
  int nCalls = 0;
  pid_t answerer = 0;  // the thread the look-up ran on
};
Gate* g_pGate = nullptr;

bool GatedLookup(const std::string& name, std::string& canonical, std::vector<in_addr>& addrs) {
  Gate& gate = *g_pGate;
  std::unique_lock<std::mutex> lock(gate.mutex);
  ++gate.nCalls;
  gate.answerer = static_cast<pid_t>(::syscall(SYS_gettid));
  gate.changed.wait(lock, [&] { return gate.bOpen; });
  canonical = name + ".late";
  addrs = {Addr("127.0.0.9")};
  gate.bAnswered = true;
  gate.changed.notify_all();
  return true;
}

bool QuickLookup(const std::string& name, std::string& canonical, std::vector<in_addr>& addrs) {
  canonical = name;
  addrs = {Addr("127.0.0.5"), Addr("127.0.0.6")};
  return true;
}

bool NothingFound(const std::string&, std::string&, std::vector<in_addr>&) { return false; }

int g_nHookCalls = 0;
Clock::time_point g_stopAt{};
void StopAfterAWhile(void*) {
  ++g_nHookCalls;
  if (Clock::now() >= g_stopAt && !plat::StopRequested()) plat::RequestStop();
}

class HostLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ClearStop();
    g_nHookCalls = 0;
  }
  void TearDown() override {
    plat::SetWaitHook(nullptr, nullptr);
    plat::ClearStop();
  }
};

TEST_F(HostLookup, GivesTheAnswerOfTheLookup) {
  std::string canonical;
  std::vector<in_addr> addrs;
  EXPECT_EQ(plat::LookUpHostUnlessStopped(&QuickLookup, "host.test", canonical, addrs), plat::LookupEnd::Found);
  EXPECT_EQ(canonical, "host.test");
  ASSERT_EQ(addrs.size(), 2u);
  EXPECT_EQ(addrs[0].s_addr, Addr("127.0.0.5").s_addr);
  EXPECT_EQ(plat::LookUpHostUnlessStopped(&NothingFound, "none.test", canonical, addrs), plat::LookupEnd::NotFound);
  EXPECT_TRUE(addrs.empty());
}

TEST_F(HostLookup, AStopDuringTheLookupEndsTheWaitAndTheLateAnswerGoesNowhere) {
  Gate gate;
  g_pGate = &gate;
  g_stopAt = Clock::now() + std::chrono::milliseconds(200);
  plat::SetWaitHook(&StopAfterAWhile, nullptr);
  std::string canonical = "stale";
  std::vector<in_addr> addrs = {Addr("10.0.0.1")};
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(plat::LookUpHostUnlessStopped(&GatedLookup, "slow.test", canonical, addrs), plat::LookupEnd::Stopped);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_GE(waited, 150);
  // A stop comes within a slice of the wait; a busy machine gets room.
  EXPECT_LT(waited, 2000);
  EXPECT_GT(g_nHookCalls, 2) << "the window's events flow during the look-up";
  EXPECT_TRUE(canonical.empty());
  EXPECT_TRUE(addrs.empty());

  // The next look-up gets its own answer, even while the old one answers.
  plat::SetWaitHook(nullptr, nullptr);
  plat::ClearStop();
  {
    const std::lock_guard<std::mutex> lock(gate.mutex);
    gate.bOpen = true;
  }
  gate.changed.notify_all();
  EXPECT_EQ(plat::LookUpHostUnlessStopped(&QuickLookup, "next.test", canonical, addrs), plat::LookupEnd::Found);
  EXPECT_EQ(canonical, "next.test");
  ASSERT_EQ(addrs.size(), 2u);
  EXPECT_EQ(addrs[0].s_addr, Addr("127.0.0.5").s_addr);
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.bAnswered; }));
  }
  // The abandoned look-up's thread has ended: whatever it did with its
  // answer is done.
  const std::string task = "/proc/self/task/" + std::to_string(gate.answerer);
  const Clock::time_point until = Clock::now() + std::chrono::seconds(20);
  while (::access(task.c_str(), F_OK) == 0 && Clock::now() < until) std::this_thread::yield();
  ASSERT_NE(::access(task.c_str(), F_OK), 0) << "the abandoned look-up's thread never ended";
  EXPECT_EQ(canonical, "next.test") << "the abandoned answer reached the caller";
  EXPECT_EQ(addrs[0].s_addr, Addr("127.0.0.5").s_addr);
  EXPECT_EQ(gate.nCalls, 1);
}

TEST_F(HostLookup, AStopAskedForBeforeLooksNothingUp) {
  Gate gate;
  g_pGate = &gate;
  plat::RequestStop();
  std::string canonical;
  std::vector<in_addr> addrs;
  EXPECT_EQ(plat::LookUpHostUnlessStopped(&GatedLookup, "slow.test", canonical, addrs), plat::LookupEnd::Stopped);
  EXPECT_EQ(gate.nCalls, 0);
}

}  // namespace
