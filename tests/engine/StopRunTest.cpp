// A run stopped by its user: the engine asks the platform between requests
// and the platform's waits give way, so the run ends at once, its
// statistics count the requests sent, and the Ping still ends with its
// separator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/HostResolution.h"
#include "engine/PingCommand.h"
#include "platform/StopRequest.h"
#include "tests/engine/EngineFixture.h"

namespace {

using enginetest::EngineRun;
using enginetest::ReplyLine;
using enginetest::Statistics;
using fake::RecvStep;
using fake::SendStep;
using enginetest::TestSite;

// A stop asked for in one test never reaches the next.
class StopGuard {
 public:
  StopGuard() { plat::ClearStop(); }
  ~StopGuard() { plat::ClearStop(); }
  StopGuard(const StopGuard&) = delete;
  StopGuard& operator=(const StopGuard&) = delete;
};

class StopRun : public EngineRun {
 protected:
  StopGuard stop;
  // Asks for the stop inside the nth receive (from 1), as a signal or a key
  // would while that request waits.
  void StopDuringReceive(int n) {
    platform.onRecv = [n](fake::FakePlatform& p) {
      if (p.nRecvCalls == n) plat::RequestStop();
    };
  }
};

TEST_F(StopRun, DuringTheSecondWaitOfTenToASilentPeer) {
  StopDuringReceive(2);
  Run({.m_nCount = 10});
  EXPECT_EQ(Transcript(), "timeout\ntimeout\n" + Statistics("127.0.0.1", 2, 0, 2, 100, 0, 0, 0));
  EXPECT_EQ(platform.nSendCalls, 2) << "no request after the stop";
  EXPECT_EQ(engine.SentCount(), 2);
  ExpectEverythingReleased();
}

TEST_F(StopRun, AReplyAlreadyThereIsTakenAndTheRunEndsAfterIt) {
  for (int i = 0; i < 4; ++i) platform.recvSteps.push_back(RecvStep::Reply(1));
  StopDuringReceive(2);
  Run({.m_nCount = 4});
  EXPECT_EQ(Transcript(), ReplyLine("127.0.0.1", 1) + ReplyLine("127.0.0.1", 1) +
                              Statistics("127.0.0.1", 2, 2, 0, 0, 1, 1, 1));
  EXPECT_EQ(platform.nSendCalls, 2);
}

// A send that gives way to a stop (a helper process that had not taken
// the request yet) never left: it is not counted, and the run ends there.
TEST_F(StopRun, ASendCutShortByTheStopIsNotCountedAndEndsTheRun) {
  for (int i = 0; i < 4; ++i) platform.recvSteps.push_back(RecvStep::Reply(1));
  platform.sendSteps = {SendStep::Ok(), SendStep::Ok(), SendStep::Fail(plat::WSAEINTR), SendStep::Ok()};
  platform.onSend = [](fake::FakePlatform& p) {
    if (p.nSendCalls == 3) plat::RequestStop();
  };
  Run({.m_nCount = 4});
  EXPECT_EQ(Transcript(), ReplyLine("127.0.0.1", 1) + ReplyLine("127.0.0.1", 1) +
                              Statistics("127.0.0.1", 2, 2, 0, 0, 1, 1, 1));
  EXPECT_EQ(platform.nSendCalls, 3);
  EXPECT_EQ(engine.SentCount(), 2);
  EXPECT_TRUE(env.alertLog.alerts.empty()) << "a stop is no failure";
  ExpectEverythingReleased();
}

// A stop while the socket was being opened (its helper still starting)
// is no failure: no alert, nothing sent, nothing written.
TEST_F(StopRun, WhileTheSocketOpensNothingIsSentAndNothingAlerts) {
  plat::RequestStop();
  platform.socketResults = {plat::WSAEINTR};
  Run({.m_nCount = 3});
  EXPECT_EQ(Transcript(), "");
  EXPECT_EQ(platform.nSendCalls, 0);
  EXPECT_TRUE(env.alertLog.alerts.empty()) << "a stop is no failure";
}

TEST_F(StopRun, BeforeTheFirstRequestNothingIsSent) {
  plat::RequestStop();
  Run({.m_bShowStats = 0, .m_nCount = 3});
  EXPECT_EQ(Transcript(), "");
  EXPECT_EQ(platform.nSendCalls, 0);
  EXPECT_EQ(engine.SentCount(), 0);
}

// Nothing was sent, so there is nothing to report: no statistics block
// with Sent = 0, whatever the option says.
TEST_F(StopRun, BeforeTheFirstRequestNoStatisticsFollow) {
  plat::RequestStop();
  Run({.m_bShowStats = 1, .m_nCount = 3});
  EXPECT_EQ(Transcript(), "");
  EXPECT_EQ(platform.nSendCalls, 0);
  EXPECT_EQ(engine.SentCount(), 0);
}

TEST_F(StopRun, WithoutAStopAnInterruptedReceiveIsStillAFailure) {
  platform.recvSteps.push_back(RecvStep::Fail(plat::WSAEINTR));
  Run({.m_nCount = 2});
  EXPECT_EQ(Transcript(), "");
  EXPECT_EQ(env.AlertTexts(), std::vector<std::string>{"recvfrom() failed!"});
}

TEST_F(StopRun, TheWaitHookRunsWhileARequestWaits) {
  int nCalls = 0;
  plat::SetWaitHook([](void* p) { ++*static_cast<int*>(p); }, &nCalls);
  Run({.m_nCount = 3});
  plat::SetWaitHook(nullptr, nullptr);
  EXPECT_EQ(nCalls, 3);
}

// The Ping command's outcome, from which the console takes its exit status.

struct OutcomeCase {
  const char* name;
  std::function<void(fake::FakePlatform&)> script;
  PingOutcome outcome;
};

class PingOutcomes : public ::testing::TestWithParam<OutcomeCase> {
 protected:
  fake::FakeEnvironment env;
  enginetest::ReplyCountGuard replies{1};
  StopGuard stop;
};

TEST_P(PingOutcomes, TellWhatTheRunDid) {
  GetParam().script(env.platform);
  TestSite site(env);
  std::string address;
  PingOptions o;
  o.m_nCount = 2;
  EXPECT_EQ(RunPing(site, "127.0.0.1", address, o), GetParam().outcome);
  EXPECT_TRUE(env.Transcript().ends_with(expected::Separator()));
}

INSTANTIATE_TEST_SUITE_P(
    Ping, PingOutcomes,
    ::testing::Values(
        OutcomeCase{"NoSocket", [](fake::FakePlatform& p) { p.socketResults = {plat::WSAEACCES}; },
                    PingOutcome::NothingSent},
        OutcomeCase{"TimeOutRefused",
                    [](fake::FakePlatform& p) { p.optionErrors[{SOL_SOCKET, SO_RCVTIMEO}] = plat::WSAEINVAL; },
                    PingOutcome::NothingSent},
        OutcomeCase{"FirstSendFails",
                    [](fake::FakePlatform& p) { p.sendSteps = {SendStep::Fail(plat::WSAENETUNREACH)}; },
                    PingOutcome::NothingSent},
        OutcomeCase{"SecondSendFails",
                    [](fake::FakePlatform& p) { p.sendSteps = {SendStep::Ok(), SendStep::Fail(plat::WSAENETUNREACH)}; },
                    PingOutcome::NoReply},
        OutcomeCase{"Silent", [](fake::FakePlatform&) {}, PingOutcome::NoReply},
        OutcomeCase{"OneReply", [](fake::FakePlatform& p) { p.recvSteps = {RecvStep::Timeout(), RecvStep::Reply(1)}; },
                    PingOutcome::Replied},
        OutcomeCase{"StoppedInTheFirstWait",
                    [](fake::FakePlatform& p) { p.onRecv = [](fake::FakePlatform&) { plat::RequestStop(); }; },
                    PingOutcome::NoReply}),
    enginetest::CaseName{});

TEST(StopRequest, AStopFromAnEarlierPingIsForgotten) {
  fake::FakeEnvironment env;
  enginetest::ReplyCountGuard replies{1};
  StopGuard stop;
  TestSite site(env);
  std::string address;
  plat::RequestStop();
  PingOptions o;
  o.m_nCount = 2;
  o.m_bShowDateTime = 0;
  o.m_bShowStats = 0;
  EXPECT_EQ(RunPing(site, "127.0.0.1", address, o), PingOutcome::NoReply);
  EXPECT_EQ(env.platform.nSendCalls, 2);
}

// A stop while the name is looked up (Esc, or a close request, in the
// window): whatever the look-up gave, the host is never judged and nothing
// is sent; the date stamp's line ends.
class StoppingSite final : public IPingSite {
 public:
  explicit StoppingSite(fake::FakeEnvironment& env) : m_env(env) {}
  plat::HWND PingWindow() override { return m_env.hwnd(); }
  void EndInsert(const std::string& text) override { m_env.window.AppendItemText(IDC_LOG, text); }
  std::string ResolveHost(std::string strHost) override {
    plat::RequestStop();
    return ResolveHostText(std::move(strHost), m_env.hwnd());
  }

 private:
  fake::FakeEnvironment& m_env;
};

struct LookupStopCase {
  const char* name;
  const char* host;
  int bShowDateTime;
};

class StopDuringLookup : public ::testing::TestWithParam<LookupStopCase> {};

TEST_P(StopDuringLookup, EndsThePingWithTheStampsLineAndNothingElse) {
  fake::FakeEnvironment env;
  StopGuard stop;
  StoppingSite site(env);
  std::string address = "10.0.0.1";
  PingOptions o;
  o.m_bShowDateTime = GetParam().bShowDateTime;
  EXPECT_EQ(RunPing(site, GetParam().host, address, o), PingOutcome::Stopped);
  EXPECT_EQ(env.Transcript(), GetParam().bShowDateTime == 1 ? "2024-05-06 07:08:09 \n" : "");
  EXPECT_EQ(address, "") << "nothing of the look-up is kept";
  EXPECT_EQ(env.platform.nSendCalls, 0);
  EXPECT_FALSE(PingUnderWay());
}

INSTANTIATE_TEST_SUITE_P(Cases, StopDuringLookup,
                         ::testing::Values(LookupStopCase{"NameThatResolves", "localhost", 1},
                                           LookupStopCase{"NameThatDoesNot", "nowhere.test", 1},
                                           LookupStopCase{"NoDateStamp", "localhost", 0}),
                         enginetest::CaseName{});

}  // namespace
