// The one Ping sequence that every front end runs: date stamp, resolution,
// header, the engine's lines, separator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/HostResolution.h"
#include "engine/PingCommand.h"
#include "tests/engine/EngineFixture.h"

namespace {

using enginetest::ReplyCountGuard;
using enginetest::ReplyLine;
using enginetest::Statistics;
using enginetest::TestSite;
using fake::RecvStep;

// Drives RunPing through a TestSite on the fake platform and compares the outcome, the address
// handed back and the exact transcript. A test scripts sends, receives or failures first, because
// the run is over by the time Ping returns. The site and the engine write to one log, so a single
// string comparison also proves the order of their lines. TearDown checks that nothing stays open
// or allocated, for refused and failed pings too.
const std::string kSeparator = expected::Separator();
// The trailing space belongs to the time format, so the stamp runs straight on into the text after
// it.
const std::string kStamp = "2024-05-06 07:08:09 ";

class PingCommand : public ::testing::Test {
 protected:
  fake::FakeEnvironment env;
  fake::FakePlatform& platform = env.platform;
  ReplyCountGuard replies{1};
  // Holds a reference to env, so it must be declared after it.
  TestSite site{env};
  // A value no resolution gives, so that an address left alone can be told from one that was
  // cleared.
  std::string address = "stale";

  PingOutcome Ping(const std::string& host, PingOptions options = {}) {
    return RunPing(site, host, address, options);
  }
  const std::string& Transcript() { return env.Transcript(); }

  void TearDown() override {
    EXPECT_EQ(platform.StartupCount(), 0);
    EXPECT_EQ(platform.OpenSockets(), 0u);
    EXPECT_EQ(platform.LiveAllocations(), 0u);
  }
};

TEST_F(PingCommand, TheWholeSequence) {
  // The times add up to 10 ms over 4 replies; the average of 2.5 is shown as 2.
  for (plat::DWORD ms : {1u, 2u, 3u, 4u}) platform.recvSteps.push_back(RecvStep::Reply(ms));
  EXPECT_EQ(Ping("127.0.0.1"), PingOutcome::Replied);
  EXPECT_EQ(Transcript(), kStamp + "Pinging 127.0.0.1 [127.0.0.1] with 32 bytes of data:\n\n" +
                              ReplyLine("127.0.0.1", 1) + ReplyLine("127.0.0.1", 2) +
                              ReplyLine("127.0.0.1", 3) + ReplyLine("127.0.0.1", 4) +
                              Statistics("127.0.0.1", 4, 4, 0, 0, 1, 4, 2) + kSeparator);
  EXPECT_EQ(platform.timeFormats, std::vector<std::string>{"%Y-%m-%d %H:%M:%S "});
  EXPECT_EQ(address, "127.0.0.1");
  // Resolution asks for 1.1 first, then the engine makes its own start-up for 2.2.
  EXPECT_EQ(platform.startupVersions, (std::vector<plat::WORD>{0x0101, 0x0202}));
}

TEST_F(PingCommand, OptionsReachTheEngine) {
  PingOptions o;
  o.m_bShowDateTime = 0;
  o.m_bShowStats = 0;
  o.m_bShowTTL = 1;
  o.m_bShowBytes = 1;
  o.m_nCount = 2;
  o.m_nTimeout = 0;
  // One reply for two requests: the second finds nothing scripted and shows as a time-out.
  platform.recvSteps.push_back(RecvStep::Reply(5));
  EXPECT_EQ(Ping("127.0.0.3", o), PingOutcome::Replied);
  EXPECT_EQ(Transcript(), "Pinging 127.0.0.3 [127.0.0.3] with 32 bytes of data:\n\n"
                          "Reply from 127.0.0.1: bytes=32 time=5ms TTL=64\ntimeout\n" + kSeparator);
  EXPECT_EQ(platform.nSendCalls, 2);
  const auto recv = platform.OptionCalls(SOL_SOCKET, SO_RCVTIMEO);
  ASSERT_EQ(recv.size(), 1u);
  // Zero must arrive as zero, not be replaced by a default.
  EXPECT_EQ(recv[0].AsInt(), 0);
}

// Each output option reaches the engine as itself, on or off alone.
struct OutputCase {
  const char* name;
  int bShowTTL, bShowBytes;
  const char* line;
};

class OutputOptions : public PingCommand, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputOptions, ShapeTheReplyLine) {
  PingOptions o;
  o.m_bShowDateTime = 0;
  o.m_bShowStats = 0;
  o.m_bShowTTL = GetParam().bShowTTL;
  o.m_bShowBytes = GetParam().bShowBytes;
  o.m_nCount = 1;
  platform.recvSteps.push_back(RecvStep::Reply(5));
  EXPECT_EQ(Ping("127.0.0.1", o), PingOutcome::Replied);
  EXPECT_EQ(Transcript(), "Pinging 127.0.0.1 [127.0.0.1] with 32 bytes of data:\n\n" + std::string(GetParam().line) +
                              kSeparator);
}

// The space after "ms" stays when the TTL is off, so the expected lines end in a space before the
// newline.
INSTANTIATE_TEST_SUITE_P(Flags, OutputOptions,
                         ::testing::Values(OutputCase{"TtlAlone", 1, 0, "Reply from 127.0.0.1: time=5ms TTL=64\n"},
                                           OutputCase{"BytesAlone", 0, 1, "Reply from 127.0.0.1: bytes=32 time=5ms \n"},
                                           OutputCase{"Neither", 0, 0, "Reply from 127.0.0.1: time=5ms \n"}),
                         enginetest::CaseName());

// The console's -t hands the Ping command a pace; the window hands none.
TEST_F(PingCommand, ThePaceItIsGivenReachesTheRun) {
  PingOptions o;
  o.m_nCount = 2;
  for (const unsigned nIntervalMs : {0u, 1000u}) {
    SCOPED_TRACE(nIntervalMs);
    // The fake keeps its pauses between runs; without this the second pass would be compared with
    // leftovers of the first.
    platform.pauses.clear();
    platform.recvSteps = {RecvStep::Reply(3), RecvStep::Reply(3)};
    RunPing(site, "127.0.0.1", address, o, nIntervalMs);
    // The reply took 3 ms of the 1000, leaving 997. Two requests have one gap between them, and no
    // pause follows the last.
    EXPECT_EQ(platform.pauses, nIntervalMs == 0 ? std::vector<plat::DWORD>{} : std::vector<plat::DWORD>{997});
  }
}

// The first address of the list is both shown in the header and sent to. No receive is scripted,
// so the one request times out.
TEST_F(PingCommand, NameIsShownWithItsAddress) {
  platform.hosts["multi.test"] = {"multi.test", {"127.0.0.5", "127.0.0.6"}};
  PingOptions o;
  o.m_nCount = 1;
  o.m_bShowStats = 0;
  EXPECT_EQ(Ping("multi.test", o), PingOutcome::NoReply);
  EXPECT_EQ(Transcript(), kStamp + "Pinging multi.test [127.0.0.5] with 32 bytes of data:\n\ntimeout\n" +
                              kSeparator);
  ASSERT_EQ(platform.sent.size(), 1u);
  EXPECT_EQ(platform.sent[0].ToText(), "127.0.0.5");
}

TEST_F(PingCommand, UnknownHostEndsThePingWithoutASeparator) {
  for (const int date : {1, 0}) {
    SCOPED_TRACE(date);
    // The transcript builds up over pings, so it is emptied before each pass.
    env.window.SetText(IDC_LOG, "");
    PingOptions o;
    o.m_bShowDateTime = date;
    EXPECT_EQ(Ping("nowhere.test", o), PingOutcome::UnknownHost);
    // The stamp is written before the host is resolved, so it stands even when the look-up fails.
    EXPECT_EQ(Transcript(), (date ? kStamp : "") + "Unknown host!\n");
    EXPECT_EQ(address, "");
  }
  // The ping ends at the resolution, before the engine opens anything.
  EXPECT_EQ(platform.nSocketsOpened, 0);
  EXPECT_TRUE(env.AlertTexts().empty());
}

TEST_F(PingCommand, EmptyHostIsRefusedWithAnOwnedAlert) {
  EXPECT_EQ(Ping(""), PingOutcome::EmptyHost);
  ASSERT_EQ(env.AlertTexts(), std::vector<std::string>{"Not OK! please enter again!"});
  EXPECT_EQ(env.alertLog.alerts[0].hOwner, env.hwnd());
  // The date stamp is on by default, so an empty transcript shows that the host is checked before
  // anything is written.
  EXPECT_EQ(Transcript(), "");
  EXPECT_TRUE(platform.lookups.empty());
  EXPECT_EQ(address, "stale") << "nothing was resolved";
}

TEST_F(PingCommand, HostTextIsShownExactly) {
  // Format characters, a length that would overrun a small fixed buffer, and bytes outside ASCII,
  // all in one host.
  const std::string host = "%s%n%x%%" + std::string(2000, 'h') + "\xE4\xB8\xAD";
  PingOptions o;
  o.m_bShowDateTime = 0;
  EXPECT_EQ(Ping(host, o), PingOutcome::UnknownHost);
  EXPECT_EQ(platform.lookups, std::vector<std::string>{host});

  env.window.SetText(IDC_LOG, "");
  // The same text now resolves, so it goes through the header line as well as the look-up.
  platform.hosts[host] = {host, {"127.0.0.4"}};
  o.m_nCount = 1;
  o.m_bShowStats = 0;
  EXPECT_EQ(Ping(host, o), PingOutcome::NoReply);
  EXPECT_EQ(Transcript(), "Pinging " + host + " [127.0.0.4] with 32 bytes of data:\n\ntimeout\n" + kSeparator);
}

TEST_F(PingCommand, NoSocketStillEndsWithTheSeparator) {
  platform.socketResults = {plat::WSAEACCES};
  PingOptions o;
  o.m_bShowDateTime = 0;
  EXPECT_EQ(Ping("127.0.0.1", o), PingOutcome::NothingSent);
  // The run goes on after the socket fails, so the failed send raises a second alert. Statistics
  // are on by default, yet none are written when nothing was sent.
  EXPECT_EQ(env.AlertTexts(), (std::vector<std::string>{"WSASocket() failed!", "sendto() failed!"}));
  EXPECT_EQ(Transcript(), "Pinging 127.0.0.1 [127.0.0.1] with 32 bytes of data:\n\n" + kSeparator);
}

TEST_F(PingCommand, ASecondPingUnderAnEngineAlertIsRefused) {
  platform.sendSteps = {fake::SendStep::Timeout()};
  std::vector<PingOutcome> inner;
  // Runs while the alert is up, in the middle of the outer ping, as a click on Ping could while a
  // message box pumps messages.
  env.alertLog.onAlert = [&](const fake::Alert&) {
    std::string other;
    inner.push_back(RunPing(site, "127.0.0.2", other, PingOptions{}));
  };
  PingOptions o;
  o.m_nCount = 1;
  EXPECT_EQ(Ping("127.0.0.1", o), PingOutcome::NoReply);
  EXPECT_EQ(inner, std::vector<PingOutcome>{PingOutcome::Busy});
  // The refused ping sent nothing; the one send is the outer ping's.
  EXPECT_EQ(platform.nSendCalls, 1);
  // The hook holds a reference to the local inner, while env outlives the test body.
  env.alertLog.onAlert = nullptr;
  // And once the run is over, Ping works again.
  platform.recvSteps.push_back(RecvStep::Reply(1));
  EXPECT_EQ(Ping("127.0.0.1", o), PingOutcome::Replied);
}

}  // namespace
