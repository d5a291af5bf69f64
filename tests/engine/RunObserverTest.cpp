// What a watcher of a run is told, in order, for each way a request and a run
// can end; and that the engine writes, counts and alerts the same, byte for
// byte, whether anyone watches or not.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/RunObserver.h"
#include "platform/StopRequest.h"
#include "tests/engine/EngineFixture.h"

namespace {

using fake::RecvStep;
using fake::ReplySpec;
using fake::SendStep;

// Every event as one line of text, so a whole run compares at once.
class RecordingObserver final : public IRunObserver {
 public:
  std::vector<std::string> events;
  // The figures the end carried, and those the last request carried.
  std::optional<RunStatistics> end;
  // Overwritten at each request, so the last one's figures remain; empty if no request was
  // reported.
  std::optional<RunStatistics> lastSoFar;

  void OnRunStart(const std::string& strDest, int nCount, int nTimeout) override {
    events.push_back("start " + strDest + " count=" + std::to_string(nCount) + " timeout=" +
                     std::to_string(nTimeout));
  }
  void OnRequest(const RequestResult& r) override {
    std::string e = std::to_string(r.nRequest) + " ";
    // Time, TTL and bytes are written only for a reply, so the other outcomes compare by number
    // and name alone. Numbers start at 0.
    switch (r.outcome) {
      case RequestOutcome::Reply:
        e += "reply " + std::to_string(r.dwTime) + "ms TTL=" + std::to_string(r.nTTL) + " bytes=" +
             std::to_string(r.nBytes);
        break;
      case RequestOutcome::Timeout: e += "timeout"; break;
      case RequestOutcome::Lost: e += "lost"; break;
      case RequestOutcome::SendTimeout: e += "send-timeout"; break;
    }
    events.push_back(e);
    lastSoFar = r.soFar;
  }
  void OnRunEnd(RunEnd how, const RunStatistics& stats) override {
    // Any ending other than finished or stopped is written as failed.
    events.push_back(how == RunEnd::Finished ? "end finished" : how == RunEnd::Stopped ? "end stopped" : "end failed");
    end = stats;
  }
};

// One scripted run and the events it must give. The script receives the fake platform after it is
// set up and before the run starts, so it can queue steps, install hooks or request a stop.
struct ObserverCase {
  const char* name;
  std::function<void(fake::FakePlatform&)> script;
  int nCount;
  std::vector<std::string> events;
};

// One run on a fresh fake platform; what it wrote and alerted, and what the
// observer (if any) was told.
struct RunRecord {
  std::string transcript;
  std::vector<std::string> alerts;
  int nSendCalls = 0;
  int nLostShown = 0;
};

// Builds everything anew, so that two calls with the same case differ only in the observer. A null
// observer means nobody watches.
RunRecord RunCase(const ObserverCase& c, IRunObserver* pObserver) {
  // The stop request is process-wide: one left over would end this run before its first request.
  // It is cleared again afterwards so that a case that stops does not reach the next test.
  plat::ClearStop();
  fake::FakeEnvironment env;
  // Both runs of a case must start from the same count, since each accepted reply raises it.
  enginetest::ReplyCountGuard replies{1};
  CEchoEngine engine;
  engine.SetObserver(pObserver);
  // Must come after the clearing above, because one script requests the stop itself.
  c.script(env.platform);
  RunEcho(engine, env.hwnd(), "127.0.0.1",
          {.m_bShowTTL = 1, .m_bShowBytes = 1, .m_nCount = static_cast<unsigned>(c.nCount)});
  plat::ClearStop();
  // The record holds its own strings, so it stays valid after env is gone.
  return {env.Transcript(), env.AlertTexts(), env.platform.nSendCalls};
}

class RunObserver : public ::testing::TestWithParam<ObserverCase> {};

// The figures as the statistics block writes them, from the block itself.
std::string BlockFigures(const std::string& transcript) {
  // The matches point into transcript, which the caller keeps alive until the text is built.
  std::smatch p, t;
  // Escaped brackets are literal, which leaves four groups here and three in the second pattern.
  // If either is missing, the text returned can equal no result of Figures, so the comparison
  // fails visibly.
  if (!std::regex_search(transcript, p, std::regex(R"(Sent = (\d+), Received = (\d+), Lost = (\d+) \((\d+)% loss\))")) ||
      !std::regex_search(transcript, t, std::regex(R"(Minimum = (\d+)ms, Maximum = (\d+)ms, Average = (\d+)ms)")))
    return "no statistics block";
  return p[1].str() + " " + p[2].str() + " " + p[3].str() + " " + p[4].str() + "% " + t[1].str() + " " + t[2].str() +
         " " + t[3].str();
}

// Must keep the order and spacing of BlockFigures, as the two are compared as text. Replies of 5
// and 7 ms with one request of three lost give "3 2 1 33% 5 7 6" from both.
std::string Figures(const RunStatistics& s) {
  return std::to_string(s.nSent) + " " + std::to_string(s.nReceived) + " " + std::to_string(s.nLost) + " " +
         std::to_string(s.nLossPercent) + "% " + std::to_string(s.dwMinimum) + " " + std::to_string(s.dwMaximum) +
         " " + std::to_string(s.dwAverage);
}

TEST_P(RunObserver, IsToldEachOutcomeInOrderAndChangesNothing) {
  const ObserverCase& c = GetParam();
  // The unwatched run is the yardstick: transcript, alerts and number of sends must come out the
  // same once an observer is set.
  const RunRecord alone = RunCase(c, nullptr);
  RecordingObserver observer;
  const RunRecord watched = RunCase(c, &observer);
  EXPECT_EQ(observer.events, c.events);
  EXPECT_EQ(watched.transcript, alone.transcript);
  EXPECT_EQ(watched.alerts, alone.alerts);
  EXPECT_EQ(watched.nSendCalls, alone.nSendCalls);
  // The end carries the figures the statistics block shows, where the run
  // wrote one; the last request carried them as far as it went.
  ASSERT_TRUE(observer.end.has_value());
  // A run that fails early writes no statistics block, and then there is nothing to compare the
  // end's figures with.
  if (watched.transcript.find("Ping statistics for ") != std::string::npos) {
    EXPECT_EQ(Figures(*observer.end), BlockFigures(watched.transcript));
    // Empty when the run ended before any request was reported, as with a stop before the first.
    if (observer.lastSoFar.has_value()) {
      EXPECT_EQ(Figures(*observer.lastSoFar), Figures(*observer.end));
    }
  }
}

TEST(RunObserverDefault, NoneUnlessOneIsSetAndInitKeepsIt) {
  CEchoEngine engine;
  EXPECT_EQ(engine.Observer(), nullptr);
  RecordingObserver observer;
  engine.SetObserver(&observer);
  fake::FakeEnvironment env;
  // RunCase sets the observer before the run begins, so an Init that reset it would leave the
  // watcher without events.
  engine.Init();
  EXPECT_EQ(engine.Observer(), &observer);
  // Closed while the fake platform still stands: env is declared after engine and is destroyed
  // before it.
  engine.Close();
}

// A reply with another ICMP type. Type 3 is destination unreachable and 8 an echo request; neither
// answers a ping, so the table expects both as lost.
ReplySpec Type(plat::BYTE byType) {
  ReplySpec s;
  s.byType = byType;
  return s;
}

// RunCase sets no time-out, so the 1000 is the default of the options.
const char* const kStart3 = "start 127.0.0.1 count=3 timeout=1000";

// Every case has a start and exactly one end, even when no request goes out. Without a socket the
// destination is still empty, hence the two spaces after "start"; when the buffers fail it is
// already known.
INSTANTIATE_TEST_SUITE_P(
    Engine, RunObserver,
    ::testing::Values(
        ObserverCase{"ThreeReplies",
                     [](auto& p) {
                       for (plat::DWORD ms : {3u, 1u, 250u}) p.recvSteps.push_back(RecvStep::Reply(ms));
                     },
                     3,
                     {kStart3, "0 reply 3ms TTL=64 bytes=32", "1 reply 1ms TTL=64 bytes=32",
                      "2 reply 250ms TTL=64 bytes=32", "end finished"}},
        ObserverCase{"TtlAndBytesAsTheLineShowsThem",
                     [](auto& p) {
                       ReplySpec s;
                       s.byTTL = 200;
                       // The header is 4 bytes longer than the plain 20, and the expected figure
                       // grows with it: 32 + 4 = 36.
                       s.nHeaderLen = 24;
                       s.options = std::vector<plat::BYTE>(40, 0x01);
                       p.recvSteps.push_back(RecvStep::Reply(9, s));
                     },
                     1,
                     {"start 127.0.0.1 count=1 timeout=1000", "0 reply 9ms TTL=200 bytes=36", "end finished"}},
        ObserverCase{"OneOfThreeLost",
                     [](auto& p) { p.recvSteps = {RecvStep::Reply(4), RecvStep::Timeout(1000), RecvStep::Reply(9)}; },
                     3, {kStart3, "0 reply 4ms TTL=64 bytes=32", "1 timeout", "2 reply 9ms TTL=64 bytes=32", "end finished"}},
        ObserverCase{"ReceiveTimeOut",
                     [](auto& p) { p.recvSteps = {RecvStep::Reply(5), RecvStep::Timeout(1000), RecvStep::Reply(7)}; },
                     3, {kStart3, "0 reply 5ms TTL=64 bytes=32", "1 timeout", "2 reply 7ms TTL=64 bytes=32", "end finished"}},
        ObserverCase{"ErrorDatagramCountedLost",
                     [](auto& p) { p.recvSteps = {RecvStep::Reply(2, Type(3)), RecvStep::Reply(4), RecvStep::Reply(1, Type(8))}; },
                     3, {kStart3, "0 lost", "1 reply 4ms TTL=64 bytes=32", "2 lost", "end finished"}},
        ObserverCase{"ForeignReplyShortAndOversizedCountedLost",
                     [](auto& p) {
                       ReplySpec other;
                       // An identifier that is not the run's own. With the one-byte datagram and
                       // the oversized one it shows that an unusable datagram costs its request
                       // but does not end the run.
                       other.wIdentifier = 0x1234;
                       p.recvSteps = {RecvStep::Reply(1, other), RecvStep::Bytes({0x45}),
                                      RecvStep::Fail(plat::WSAEMSGSIZE)};
                     },
                     3, {kStart3, "0 lost", "1 lost", "2 lost", "end finished"}},
        ObserverCase{"SendTimeOut",
                     [](auto& p) {
                       p.sendSteps = {SendStep::Ok(), SendStep::Timeout(1000), SendStep::Ok()};
                       // Two receives for three requests: the one whose send timed out does not
                       // wait for a reply.
                       p.recvSteps = {RecvStep::Reply(2), RecvStep::Reply(6)};
                     },
                     3, {kStart3, "0 reply 2ms TTL=64 bytes=32", "1 send-timeout", "2 reply 6ms TTL=64 bytes=32", "end finished"}},
        ObserverCase{"SendFails",
                     [](auto& p) {
                       // Unlike a send time-out, this error ends the run. The failing request gets
                       // no event of its own, and the third is never sent.
                       p.sendSteps = {SendStep::Ok(), SendStep::Fail(plat::WSAENETUNREACH)};
                       p.recvSteps = {RecvStep::Reply(2)};
                     },
                     3, {kStart3, "0 reply 2ms TTL=64 bytes=32", "end failed"}},
        ObserverCase{"ReceiveFails",
                     [](auto& p) { p.recvSteps = {RecvStep::Timeout(), RecvStep::Fail(plat::WSAENETDOWN)}; },
                     3, {kStart3, "0 timeout", "end failed"}},
        ObserverCase{"StoppedDuringTheSecondWait",
                     [](auto& p) {
                       // Four are queued but two are used, so the run ends because of the stop and
                       // not for want of steps.
                       for (int i = 0; i < 4; ++i) p.recvSteps.push_back(RecvStep::Timeout(1000));
                       p.onRecv = [](fake::FakePlatform& f) {
                         // The count already includes the receive in progress. The second
                         // request's time-out is still reported before the end.
                         if (f.nRecvCalls == 2) plat::RequestStop();
                       };
                     },
                     4, {"start 127.0.0.1 count=4 timeout=1000", "0 timeout", "1 timeout", "end stopped"}},
        ObserverCase{"StoppedBeforeTheFirstRequest",
                     [](auto&) { plat::RequestStop(); },
                     3, {kStart3, "end stopped"}},
        ObserverCase{"NoSocket",
                     [](auto& p) { p.socketResults = {plat::WSAEACCES}; },
                     3, {"start  count=3 timeout=1000", "end failed"}},
        ObserverCase{"NoBuffers",
                     [](auto& p) { p.failingAllocs = {p.nAllocs + 1}; },
                     3, {kStart3, "end failed"}}),
    enginetest::CaseName{});

}  // namespace
