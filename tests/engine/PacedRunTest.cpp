// A paced run (the console's -t): each request goes out at least the
// interval after the one before, as Windows ping sends one a second. A reply
// that comes sooner waits out the rest; a time-out as long as the interval
// or longer is the wait itself; the pause is no part of any round trip, and
// a stop during it ends the run at once with the statistics of what was
// sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EchoMessage.h"
#include "platform/StopRequest.h"
#include "tests/engine/EngineFixture.h"

namespace {

using enginetest::EngineRun;
using enginetest::ReplyLine;
using enginetest::Statistics;
using fake::RecvStep;

constexpr const char* kDest = "127.0.0.1";
constexpr unsigned kIntervalMs = 1000;

class PacedRun : public EngineRun {
 protected:
  PacedRun() { plat::ClearStop(); }
  ~PacedRun() override { plat::ClearStop(); }

  std::vector<DWORD> SendTicks() const {
    std::vector<DWORD> ticks;
    for (const fake::SentDatagram& d : platform.sent) ticks.push_back(d.dwTick);
    return ticks;
  }
};

// What each receive takes, and the pauses and send times that follow at an
// interval of 1000 ms.
struct PaceCase {
  const char* name;
  std::vector<RecvStep> receives;
  std::vector<DWORD> pauses;
  std::vector<DWORD> sendTicks;  // from the first request's
};

class PacedRunTable : public PacedRun, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(PacedRunTable, EachRequestWaitsOutTheIntervalSinceTheOneBefore) {
  const PaceCase& c = GetParam();
  platform.dwTick = 5000;
  for (const RecvStep& r : c.receives) platform.recvSteps.push_back(r);
  Run({.m_nTimeout = 3000, .m_nCount = static_cast<unsigned>(c.receives.size())}, kDest, kIntervalMs);
  EXPECT_EQ(platform.pauses, c.pauses);
  std::vector<DWORD> ticks = SendTicks();
  ASSERT_FALSE(ticks.empty());
  const DWORD first = ticks.front();
  for (DWORD& t : ticks) t -= first;
  EXPECT_EQ(ticks, c.sendTicks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PacedRunTable,
    ::testing::Values(
        PaceCase{"QuickRepliesWaitOutTheSecond",
                 {RecvStep::Reply(3), RecvStep::Reply(10), RecvStep::Reply(0)},
                 {997, 990},
                 {0, 1000, 2000}},
        PaceCase{"ATimeOutOfASecondOrMoreIsTheWait",
                 {RecvStep::Timeout(3000), RecvStep::Timeout(1000), RecvStep::Reply(1)},
                 {},
                 {0, 3000, 4000}},
        PaceCase{"AShortTimeOutWaitsTheRest",
                 {RecvStep::Timeout(400), RecvStep::Reply(999), RecvStep::Reply(2)},
                 {600, 1},
                 {0, 1000, 2000}}),
    enginetest::CaseName());

TEST_F(PacedRun, ThePauseIsInNoRoundTrip) {
  platform.recvSteps = {RecvStep::Reply(7), RecvStep::Reply(7)};
  Run({.m_nCount = 2}, kDest, kIntervalMs);
  EXPECT_EQ(Transcript(), ReplyLine("127.0.0.1", 7) + ReplyLine("127.0.0.1", 7) +
                              Statistics("127.0.0.1", 2, 2, 0, 0, 7u, 7u, 7u));
}

// The platform's own least interval between requests (a user's 2 ms) is
// waited out before each request is stamped, so that it is in no round
// trip: every request leaves with the moment it was sent as its stamp.
TEST_F(PacedRun, ThePlatformsSendSlotComesBeforeTheStamp) {
  platform.dwTick = 5000;
  platform.dwSendSlotMs = 2;
  platform.recvSteps = {RecvStep::Reply(0), RecvStep::Reply(0), RecvStep::Reply(0)};
  Run({.m_nCount = 3});
  ASSERT_EQ(platform.sent.size(), 3u);
  for (const fake::SentDatagram& d : platform.sent) EXPECT_EQ(echo::ReadStamp(d.bytes.data()), d.dwTick);
  EXPECT_EQ(SendTicks(), (std::vector<DWORD>{5002, 5004, 5006}));
  EXPECT_EQ(Transcript(), ReplyLine("127.0.0.1", 0) + ReplyLine("127.0.0.1", 0) + ReplyLine("127.0.0.1", 0) +
                              Statistics("127.0.0.1", 3, 3, 0, 0, 0u, 0u, 0u));
}

TEST_F(PacedRun, AStopDuringThePauseSendsNoMoreAndReportsWhatWasSent) {
  platform.recvSteps = {RecvStep::Reply(1), RecvStep::Reply(1), RecvStep::Reply(1)};
  // The stop comes while the second reply is read, and so before the
  // pause that follows it.
  platform.onRecv = [](fake::FakePlatform& p) {
    if (p.nRecvCalls == 2) plat::RequestStop();
  };
  Run({.m_nCount = 20}, kDest, kIntervalMs);
  EXPECT_EQ(platform.sent.size(), 2u);
  EXPECT_EQ(platform.pauses, (std::vector<DWORD>{999}));
  EXPECT_NE(Transcript().find("Sent = 2, Received = 2, Lost = 0"), std::string::npos) << Transcript();
}

TEST_F(PacedRun, AnUnpacedRunNeverPauses) {
  platform.recvSteps = {RecvStep::Reply(1), RecvStep::Reply(1), RecvStep::Reply(1)};
  Run({.m_nCount = 3});
  EXPECT_TRUE(platform.pauses.empty());
  EXPECT_EQ(platform.sent.size(), 3u);
}

}  // namespace
