// Whole runs of the real engine over the scripted platform: what each
// datagram, time-out and failure writes, counts and alerts, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/engine/EngineFixture.h"

namespace {

using enginetest::EngineRun;
using enginetest::ReplyLine;
using enginetest::Statistics;
using fake::RecvStep;
using fake::ReplySpec;
using fake::SendStep;

// Adds nothing to EngineRun; it names the suite. Each test queues what the platform will do in
// sendSteps and recvSteps, calls Run, then compares the whole transcript. Once the queue of
// receive steps is empty, a receive times out, so a run with fewer steps than requests ends in
// "timeout" lines.
class EchoRun : public EngineRun {};

TEST_F(EchoRun, FourRepliesAndTheStatistics) {
  for (plat::DWORD ms : {1u, 2u, 3u, 4u}) platform.recvSteps.push_back(RecvStep::Reply(ms));
  Run();
  // The last five numbers of the block are lost, percent lost, smallest, largest and average time:
  // 1+2+3+4 is 10, and 10/4 shows as 2.
  EXPECT_EQ(Transcript(), ReplyLine("127.0.0.1", 1) + ReplyLine("127.0.0.1", 2) +
                              ReplyLine("127.0.0.1", 3) + ReplyLine("127.0.0.1", 4) +
                              Statistics("127.0.0.1", 4, 4, 0, 0, 1, 4, 2));
  EXPECT_TRUE(env.AlertTexts().empty());
  // Exactly four receives, each offered the engine's whole buffer; an extra receive or a shorter
  // length fails here.
  EXPECT_EQ(platform.recvLengths, std::vector<int>(4, CEchoEngine::kBufferSize));
  ExpectEverythingReleased();
}

// The message itself is 44 bytes, so a 24-byte header makes 24+44 = 68 on the wire, shown as 68-32
// = 36. Options therefore raise the number shown, up to 72 for the longest header.
struct HeaderCase {
  const char* name;
  int nHeaderLen;
  int nBytesShown;  // the whole datagram less 32
};

class HeaderLength : public EngineRun, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderLength, ReplyIsFoundAfterTheOptionsWithBytesAndTTL) {
  const HeaderCase& c = GetParam();
  ReplySpec spec;
  spec.nHeaderLen = c.nHeaderLen;
  spec.byTTL = 200;  // unsigned: above 127 must not show negative
  // The same 40 bytes serve both longer cases: they fill the 60-byte header exactly, while the
  // 24-byte header has room for only 4.
  if (c.nHeaderLen > 20) spec.options = std::vector<plat::BYTE>(40, 0x01);  // No-Operation
  platform.recvSteps.push_back(RecvStep::Reply(7, spec));
  Run({.m_bShowTTL = 1, .m_bShowBytes = 1, .m_nCount = 1});
  EXPECT_EQ(Transcript(), "Reply from 127.0.0.1: bytes=" + std::to_string(c.nBytesShown) +
                              " time=7ms TTL=200\n" + Statistics("127.0.0.1", 1, 1, 0, 0, 7, 7, 7));
}

INSTANTIATE_TEST_SUITE_P(Run, HeaderLength,
                         ::testing::Values(HeaderCase{"Plain", 20, 32}, HeaderCase{"H24", 24, 36},
                                           HeaderCase{"H60", 60, 72}),
                         enginetest::CaseName{});

// The reply arrives when the clock reads 0x10, and 0x10 - 0xFFFFFFF0 is 32 in unsigned 32-bit
// arithmetic. A check that simply asked whether the stamp is larger than the clock would take this
// good reply for one from the future.
TEST_F(EchoRun, RoundTripAcrossTheTickWrap) {
  platform.dwTick = 0xFFFFFFF0;  // stamped 16 ms before the wrap
  platform.recvSteps.push_back(RecvStep::Reply(32));  // judged 16 ms after it
  Run({.m_nCount = 1});
  EXPECT_EQ(Transcript(), ReplyLine("127.0.0.1", 32) + Statistics("127.0.0.1", 1, 1, 0, 0, 32, 32, 32));
}

// A time of 0 is a real measurement: both replies count as received, and the smallest time stays
// 0.
TEST_F(EchoRun, TimesBelowTheClockResolutionShowAsZero) {
  for (int i = 0; i < 2; ++i) platform.recvSteps.push_back(RecvStep::Reply(0));
  Run({.m_nCount = 2});
  EXPECT_EQ(Transcript(), ReplyLine("127.0.0.1", 0) + ReplyLine("127.0.0.1", 0) +
                              Statistics("127.0.0.1", 2, 2, 0, 0, 0, 0, 0));
}

// Each of these is not this request's reply. It follows a good reply, so
// the receive buffer still holds a valid one: whatever is judged must be
// judged on what arrived, once.
struct ForeignCase {
  const char* name;
  // Called in the test body, so each case makes its own step there.
  std::function<RecvStep()> make;
};

// A datagram right in type and identifier, with the stamp and total length left to the caller, so
// that a case built on it is wrong in one respect only.
std::vector<char> GoodReplyBytes(plat::DWORD stamp, int totalLen) {
  ReplySpec spec;
  spec.wIdentifier = 0xFFEE;  // the fixture's process id is 0x00C0FFEE
  spec.dwStamp = stamp;
  spec.nTotalLen = totalLen;
  return fake::BuildDatagram(spec);
}

class ForeignDatagram : public EngineRun, public ::testing::WithParamInterface<ForeignCase> {};

// The foreign datagram sits between two good ones on purpose. If the engine received again after
// dropping it, the second turn would take the last reply and the "timeout" line would move to the
// end; if it judged the old buffer, the second turn would show a reply.
TEST_P(ForeignDatagram, CountsLostOnceWithOneTimeoutLine) {
  // The first reply moves the clock to 5003, so a stamp of 5001 falls inside the run, and the
  // cases that use it are wrong in their length alone.
  platform.dwTick = 5000;
  platform.recvSteps.push_back(RecvStep::Reply(3));
  platform.recvSteps.push_back(GetParam().make());
  platform.recvSteps.push_back(RecvStep::Reply(4));
  Run({.m_nCount = 3});
  EXPECT_EQ(Transcript(), ReplyLine("127.0.0.1", 3) + "timeout\n" + ReplyLine("127.0.0.1", 4) +
                              Statistics("127.0.0.1", 3, 2, 1, 33, 3, 4, 3));
  EXPECT_TRUE(env.AlertTexts().empty()) << "the run goes on without an alert";
  ExpectEverythingReleased();
}

// The lengths sit on the edges of what must be readable: 19 is one byte short of the smallest IP
// header, 20+8 ends before the stamp, and 20+11 cuts the last byte of the stamp, which fills bytes
// 8 to 11 of the message. The stamps 4000 and 900000 lie on either side of the run.
INSTANTIATE_TEST_SUITE_P(
    Run, ForeignDatagram,
    ::testing::Values(
        ForeignCase{"DestinationUnreachable",
                    [] {
                      ReplySpec s;
                      s.byType = 3;
                      return RecvStep::Reply(1, s);
                    }},
        ForeignCase{"AnEchoRequest",
                    [] {
                      ReplySpec s;
                      s.byType = 8;
                      return RecvStep::Reply(1, s);
                    }},
        ForeignCase{"AnotherProgramsReply",
                    [] {
                      ReplySpec s;
                      s.wIdentifier = 0x1234;
                      return RecvStep::Reply(1, s);
                    }},
        ForeignCase{"Empty", [] { return RecvStep::Bytes({}); }},
        ForeignCase{"OneByte", [] { return RecvStep::Bytes({0x45}); }},
        ForeignCase{"ShorterThanItsHeader", [] { return RecvStep::Bytes(GoodReplyBytes(5001, 19)); }},
        ForeignCase{"HeaderAndIcmpHeaderOnly",
                    [] { return RecvStep::Bytes(GoodReplyBytes(5001, 20 + 8)); }},
        ForeignCase{"OneByteShortOfTheStamp",
                    [] { return RecvStep::Bytes(GoodReplyBytes(5001, 20 + 11)); }},
        ForeignCase{"Oversized",
                    [] {
                      ReplySpec s;
                      s.nTotalLen = 1500;  // the platform refuses it with WSAEMSGSIZE
                      return RecvStep::Reply(1, s);
                    }},
        ForeignCase{"StampFromBeforeTheRun",
                    [] { return RecvStep::Bytes(GoodReplyBytes(4000, 64)); }},
        ForeignCase{"StampFromTheFuture",
                    [] { return RecvStep::Bytes(GoodReplyBytes(900000, 64)); }}),
    enginetest::CaseName{});

// WSAEMSGSIZE costs one request and the run goes on to its second send, unlike the receive errors
// in EngineAlert, which end the run. The second "timeout" is an ordinary one, from the empty
// queue.
TEST_F(EchoRun, OversizedDatagramReachesTheEngineAsMessageSize) {
  platform.recvSteps.push_back(RecvStep::Fail(plat::WSAEMSGSIZE));
  Run({.m_nCount = 2});
  EXPECT_EQ(Transcript(), "timeout\ntimeout\n" + Statistics("127.0.0.1", 2, 0, 2, 100, 0, 0, 0));
  EXPECT_EQ(platform.nSendCalls, 2);
}

// The time comes from the stamp the reply carries, not from the latest send: 1000 ms of the first
// wait plus 200 ms of the second give 1200. The reply fills the second turn, so one of the two
// requests still counts as lost.
TEST_F(EchoRun, LateReplyIsAcceptedInTheNextTurnWithItsOwnTime) {
  platform.recvSteps.push_back(RecvStep::Timeout(1000));
  platform.recvSteps.push_back(RecvStep::ReplyTo(0, 200));
  Run({.m_nCount = 2});
  EXPECT_EQ(Transcript(),
            "timeout\n" + ReplyLine("127.0.0.1", 1200) + Statistics("127.0.0.1", 2, 1, 1, 50, 1200, 1200, 1200));
}

// The two kinds of time-out show differently: a send that times out raises an alert and writes no
// line, a receive that times out writes a line and raises no alert. Both count as sent and lost,
// hence 1 of 3 and 33 percent.
TEST_F(EchoRun, SendTimeOutAlertsCountsLostAndWritesNoLine) {
  platform.sendSteps = {SendStep::Ok(), SendStep::Timeout(1000), SendStep::Ok()};
  platform.recvSteps.push_back(RecvStep::Reply(2));
  platform.recvSteps.push_back(RecvStep::Reply(6));
  Run({.m_nCount = 3});
  EXPECT_EQ(env.AlertTexts(), std::vector<std::string>{"timed out"});
  EXPECT_EQ(platform.nRecvCalls, 2) << "a request that never left waits for nothing";
  EXPECT_EQ(Transcript(), ReplyLine("127.0.0.1", 2) + ReplyLine("127.0.0.1", 6) +
                              Statistics("127.0.0.1", 3, 2, 1, 33, 2, 6, 4));
}

// Two are lost but only one line is written, since the first request failed in the send. With
// nothing received there is no smallest time and nothing to divide by, and all three times must
// print as 0.
TEST_F(EchoRun, NoAcceptedReplyShowsZeroTimes) {
  platform.sendSteps = {SendStep::Timeout(), SendStep::Ok()};
  Run({.m_nCount = 2});
  EXPECT_EQ(Transcript(), "timeout\n" + Statistics("127.0.0.1", 2, 0, 2, 100, 0, 0, 0));
}

struct StatsCase {
  const char* name;
  std::vector<int> delays;  // -1: a receive time-out
  std::string expected;
};

class StatisticsBlock : public EngineRun, public ::testing::WithParamInterface<StatsCase> {};

// Only the block is compared, from the blank line before it, because the reply lines above differ
// from case to case.
TEST_P(StatisticsBlock, CountsAndRounding) {
  const StatsCase& c = GetParam();
  for (int d : c.delays)
    platform.recvSteps.push_back(d < 0 ? RecvStep::Timeout() : RecvStep::Reply(static_cast<plat::DWORD>(d)));
  // One request for each delay, so that every scripted step is used in its own turn.
  Run({.m_nCount = static_cast<unsigned>(c.delays.size())});
  const std::string& t = Transcript();
  const std::size_t at = t.find("\nPing statistics");
  // Must stop the test here: substr would throw if the block were not found.
  ASSERT_NE(at, std::string::npos) << t;
  EXPECT_EQ(t.substr(at), c.expected);
}

// Percentages and averages drop the remainder: 2 of 3 lost is 66, 1 of 7 is 14, and (5+8)/2 is 6.
// Lost requests stay out of the average, so 10 and 20 with one loss give 30/2 = 15, not 30/3.
INSTANTIATE_TEST_SUITE_P(
    Run, StatisticsBlock,
    ::testing::Values(
        StatsCase{"OneOfThreeLost", {10, -1, 20}, Statistics("127.0.0.1", 3, 2, 1, 33, 10, 20, 15)},
        StatsCase{"TwoOfThreeLost", {-1, 9, -1}, Statistics("127.0.0.1", 3, 1, 2, 66, 9, 9, 9)},
        StatsCase{"TwoOfFourLost", {5, -1, 8, -1}, Statistics("127.0.0.1", 4, 2, 2, 50, 5, 8, 6)},
        StatsCase{"AllLost", {-1, -1, -1}, Statistics("127.0.0.1", 3, 0, 3, 100, 0, 0, 0)},
        StatsCase{"AverageDropsTheRemainder", {1, 2}, Statistics("127.0.0.1", 2, 2, 0, 0, 1, 2, 1)},
        StatsCase{"OneOfSevenLost", {1, 1, 1, 1, 1, 1, -1}, Statistics("127.0.0.1", 7, 6, 1, 14, 1, 1, 1)}),
    enginetest::CaseName{});

// A reply is accepted from an address other than the one pinged, and its line shows that source.
// Neither this source nor that of the rejected datagram, which arrives last, may replace the
// destination in the heading.
TEST_F(EchoRun, StatisticsHeaderNamesTheDestinationNotTheLastSource) {
  platform.recvSteps.push_back(RecvStep::Reply(1, {}, "127.0.0.9"));
  ReplySpec unreachable;
  unreachable.byType = 3;
  platform.recvSteps.push_back(RecvStep::Reply(1, unreachable, "127.0.0.254"));
  Run({.m_nCount = 2}, "127.0.0.2");
  EXPECT_EQ(Transcript(), ReplyLine("127.0.0.9", 1) + "timeout\n" +
                              Statistics("127.0.0.2", 2, 1, 1, 50, 1, 1, 1));
}

TEST_F(EchoRun, StatisticsOffEndsAfterTheLastLine) {
  platform.recvSteps.push_back(RecvStep::Reply(1));
  Run({.m_bShowStats = 0, .m_nCount = 2});
  EXPECT_EQ(Transcript(), ReplyLine("127.0.0.1", 1) + "timeout\n");
}

// The flags are compared with 1, not tested for non-zero: 2, -1 and 255 all leave their part out,
// so a caller must pass exactly 1 to turn one on.
TEST_F(EchoRun, FlagsCountOnlyWhenTheyAreOne) {
  platform.recvSteps.push_back(RecvStep::Reply(1));
  Run({.m_bShowTTL = 2, .m_bShowStats = -1, .m_bShowBytes = 255, .m_nCount = 1});
  EXPECT_EQ(Transcript(), ReplyLine("127.0.0.1", 1));
}

TEST_F(EchoRun, WritesAppendAndKeepEverythingBefore) {
  // Far beyond any fixed limit, and ending in a multi-byte character.
  const std::string before = std::string(30000, 'x') + "\xE6\xB8\x85";
  env.window.SetText(IDC_LOG, before);
  for (int i = 0; i < 3; ++i) platform.recvSteps.push_back(RecvStep::Reply(1));
  Run({.m_nCount = 4});
  EXPECT_EQ(Transcript(), before + ReplyLine("127.0.0.1", 1) + ReplyLine("127.0.0.1", 1) +
                              ReplyLine("127.0.0.1", 1) + "timeout\n" +
                              Statistics("127.0.0.1", 4, 3, 1, 25, 1, 1, 1));
  // Every write adds its own piece; none reads the transcript back.
  EXPECT_EQ(env.window.nGetCalls, 0);
  // Three replies, one time-out and the statistics, which go out as a single write.
  ASSERT_EQ(env.window.writes.size(), 5u);
  for (const auto& w : env.window.writes) {
    EXPECT_TRUE(w.bAppend);
    EXPECT_EQ(w.nID, IDC_LOG);
  }
}

TEST_F(EchoRun, TimeOutsArePassedToTheSocketAsGiven) {
  for (const int timeout : {0, 1, 1000, 3000}) {
    SCOPED_TRACE(timeout);
    // All four runs share one platform, whose record must start empty for the counts of 1 below to
    // hold.
    platform.options.clear();
    Run({.m_nTimeout = static_cast<unsigned>(timeout), .m_nCount = 1});
    const auto recv = platform.OptionCalls(SOL_SOCKET, SO_RCVTIMEO);
    const auto send = platform.OptionCalls(SOL_SOCKET, SO_SNDTIMEO);
    ASSERT_EQ(recv.size(), 1u);
    ASSERT_EQ(send.size(), 1u);
    // Four bytes, a plain number of milliseconds as Winsock takes it, not a timeval structure.
    EXPECT_EQ(recv[0].value.size(), 4u);
    EXPECT_EQ(recv[0].AsInt(), timeout);
    // The send time-out stays at one second whatever m_nTimeout says.
    EXPECT_EQ(send[0].AsInt(), 1000);
  }
}

// Forty bytes are the most that an IPv4 header can hold for options: 60 less the fixed 20.
TEST_F(EchoRun, OptionsBlockIsFortyZeroBytes) {
  Run({.m_nCount = 1});
  const auto ip = platform.OptionCalls(IPPROTO_IP, IP_OPTIONS);
  ASSERT_EQ(ip.size(), 1u);
  EXPECT_EQ(ip[0].value, std::vector<plat::BYTE>(40, 0));
}

// A parser such as inet_addr returns the same value for this address as for an error, so the text
// has to go through the look-up to be usable as a destination.
TEST_F(EchoRun, BroadcastTextComesFromTheLookUp) {
  Run({.m_nCount = 1}, "255.255.255.255");
  ASSERT_EQ(platform.sent.size(), 1u);
  EXPECT_EQ(platform.sent[0].ToText(), "255.255.255.255");
  EXPECT_EQ(platform.lookups, std::vector<std::string>{"255.255.255.255"});
}

// The first run gives the engine a destination that it could wrongly reuse. Its sends are then
// wiped from the record, so any send counted below belongs to the run whose look-up failed.
TEST_F(EchoRun, UnresolvableDestinationSendsNothing) {
  Run({.m_nCount = 1}, "127.0.0.2");  // an earlier run's destination
  platform.sent.clear();
  platform.nSendCalls = 0;
  Run({.m_nCount = 2}, "no-such-host");
  EXPECT_EQ(platform.nSendCalls, 0);
  EXPECT_TRUE(env.AlertTexts().empty());
  ExpectEverythingReleased();
}

// Each alert, and what the run does after it.
struct AlertCase {
  const char* name;
  // Applied after the first, good run, so it affects the second run only.
  std::function<void(fake::FakePlatform&)> script;
  std::vector<std::string> alerts;
  // Counts attempts, including the one that fails.
  int nSendCalls;
  std::string transcript;
};

class EngineAlert : public EngineRun, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(EngineAlert, ShowsOwnerlessAndTheRunFollowsThrough) {
  const AlertCase& c = GetParam();
  // A first, good run leaves its destination behind.
  platform.recvSteps.push_back(RecvStep::Reply(1));
  Run({.m_nCount = 1}, "127.0.0.7");
  env.window.SetText(IDC_LOG, "");
  platform.nSendCalls = 0;
  platform.sent.clear();
  platform.recvSteps.clear();

  // Queued before the script runs, so that a case can replace these replies, or leave them unread
  // when its run ends early.
  for (int i = 0; i < 2; ++i) platform.recvSteps.push_back(RecvStep::Reply(2));
  // The allocation count is read here, after the first run, so nAllocs + 1 and + 2 mean the second
  // run's own two buffers.
  c.script(platform);
  Run({.m_nCount = 2}, "127.0.0.2");

  // The log is not emptied after the first run, so this also proves that the good run raised no
  // alert.
  EXPECT_EQ(env.AlertTexts(), c.alerts);
  for (const fake::Alert& a : env.alertLog.alerts) {
    EXPECT_EQ(a.hOwner, nullptr) << a.strText;
    EXPECT_FALSE(a.bHasCaption) << a.strText;
    EXPECT_EQ(a.nType, plat::MB_OK) << a.strText;
  }
  EXPECT_EQ(platform.nSendCalls, c.nSendCalls);
  for (const auto& d : platform.sent) EXPECT_NE(d.ToText(), "127.0.0.7") << "an earlier run's destination";
  EXPECT_EQ(Transcript(), c.transcript);
  ExpectEverythingReleased();
}

const std::string kTwoReplies =
    ReplyLine("127.0.0.1", 2) + ReplyLine("127.0.0.1", 2) + Statistics("127.0.0.2", 2, 2, 0, 0, 2, 2, 2);

// Failures fall into three groups. A failed start-up or socket does not stop the run at once: the
// alerts pile up until the first send fails. Refused IP options cost one alert and nothing else. A
// refused time-out or a missing buffer ends the run before any send, with a single alert even when
// both buffers are missing. A run that a failure ends writes no statistics.
INSTANTIATE_TEST_SUITE_P(
    Run, EngineAlert,
    ::testing::Values(
        AlertCase{"StartupFails",
                  [](auto& p) { p.startupResults = {plat::WSASYSNOTREADY}; },
                  {"WSAStartup() failed!", "WSASocket() failed!", "sendto() failed!"},
                  1,
                  ""},
        AlertCase{"SocketFails",
                  [](auto& p) { p.socketResults = {plat::WSAEACCES}; },
                  {"WSASocket() failed!", "sendto() failed!"},
                  1,
                  ""},
        AlertCase{"IpOptionsRefusedGoesOn",
                  [](auto& p) { p.optionErrors[{IPPROTO_IP, IP_OPTIONS}] = plat::WSAEINVAL; },
                  {"setsockopt(IP_OPTIONS) failed!"},
                  2,
                  kTwoReplies},
        AlertCase{"ReceiveTimeOutRefused",
                  [](auto& p) { p.optionErrors[{SOL_SOCKET, SO_RCVTIMEO}] = plat::WSAENOPROTOOPT; },
                  {"setsockopt(SO_RCVTIMEO) failed!"},
                  0,
                  ""},
        AlertCase{"SendTimeOutRefused",
                  [](auto& p) { p.optionErrors[{SOL_SOCKET, SO_SNDTIMEO}] = plat::WSAENOPROTOOPT; },
                  {"setsockopt(SO_SENDTIMEO) failed!"},
                  0,
                  ""},
        AlertCase{"SendBufferMissing", [](auto& p) { p.failingAllocs = {p.nAllocs + 1}; },
                  {"HeapAlloc() failed!"}, 0, ""},
        AlertCase{"ReceiveBufferMissing", [](auto& p) { p.failingAllocs = {p.nAllocs + 2}; },
                  {"HeapAlloc() failed!"}, 0, ""},
        AlertCase{"BothBuffersMissing",
                  [](auto& p) { p.failingAllocs = {p.nAllocs + 1, p.nAllocs + 2}; },
                  {"HeapAlloc() failed!"}, 0, ""},
        AlertCase{"SendFailsEndsTheRun",
                  [](auto& p) { p.sendSteps = {SendStep::Ok(), SendStep::Fail(plat::WSAENETUNREACH)}; },
                  {"sendto() failed!"},
                  2,
                  ReplyLine("127.0.0.1", 2)},
        AlertCase{"ReceiveFailsEndsTheRun",
                  [](auto& p) {
                    p.recvSteps.clear();
                    // The second request has already gone out when its receive fails, hence two
                    // sends but one reply line.
                    p.recvSteps = {RecvStep::Reply(2), RecvStep::Fail(plat::WSAENETDOWN)};
                  },
                  {"recvfrom() failed!"},
                  2,
                  ReplyLine("127.0.0.1", 2)},
        AlertCase{"ReceiveFailsFirst",
                  [](auto& p) {
                    p.recvSteps.clear();
                    // Failing in the first turn leaves the transcript empty after one send.
                    p.recvSteps = {RecvStep::Fail(plat::WSAECONNREFUSED)};
                  },
                  {"recvfrom() failed!"},
                  1,
                  ""}),
    enginetest::CaseName{});

// Run has already released everything by the time it returns, as the other tests check without
// calling Close, so this call finds nothing left and must not free or close anything again.
TEST_F(EchoRun, CloseTwiceGivesNothingBackTwice) {
  Run({.m_nCount = 1});
  engine.Close();
  ExpectEverythingReleased();
}

}  // namespace
