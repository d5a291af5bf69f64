// The record-route dump on standard output: what a 60-byte header's route
// prints, and that only the process's first replies are looked at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/EngineFixture.h"

namespace {

using enginetest::EngineRun;
using enginetest::ReplyCountGuard;
using fake::RecvStep;
using fake::ReplySpec;

const std::vector<std::string> kRoute = {"127.0.0.1",  "127.0.0.2",  "127.0.0.3",
                                         "127.0.0.4",  "127.0.0.5",  "127.0.0.6",
                                         "127.0.0.7",  "127.0.0.8",  "127.0.0.9"};

ReplySpec WithRoute(plat::BYTE pointer, plat::BYTE type = 0) {
  ReplySpec s;
  s.nHeaderLen = 60;
  s.byType = type;
  s.options = fake::RecordRouteOption(pointer, kRoute);
  return s;
}

// The dump's line for the i-th route address; 127.0.0.1 and 127.0.0.3 have
// names, the others none.
std::string RouteLine(std::size_t i) {
  const char* names[] = {"localhost", nullptr, "gw.test", nullptr, nullptr,
                         nullptr,     nullptr, nullptr,   nullptr};
  char line[64];
  std::snprintf(line, sizeof line, "(%-15s)", kRoute[i].c_str());
  std::string out = i > 0 ? "      " : "";
  out += line;
  if (names[i] != nullptr) out += std::string(" ") + names[i];
  return out + "\n";
}

// A dump that lists no address still ends its line.
std::string Dump(std::size_t n) {
  std::string out = "RR:   ";
  for (std::size_t i = 0; i < n; ++i) out += RouteLine(i);
  return n == 0 ? out + "\n" : out;
}

class RecordRoute : public EngineRun {
 protected:
  void SetUp() override {
    platform.reverseNames["127.0.0.1"] = "localhost";
    platform.reverseNames["127.0.0.3"] = "gw.test";
  }

  std::string RunCapturing(int nCount) {
    ::testing::internal::CaptureStdout();
    Run({.m_bShowStats = 0, .m_nCount = static_cast<unsigned>(nCount)});
    return ::testing::internal::GetCapturedStdout();
  }
};

struct PointerCase {
  const char* name;
  int pointer;
  std::size_t addresses;
};

class RecordRoutePointer : public RecordRoute, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(RecordRoutePointer, PrintsThatManyAddresses) {
  const PointerCase& c = GetParam();
  ReplyCountGuard first(0);
  platform.recvSteps.push_back(RecvStep::Reply(1, WithRoute(static_cast<plat::BYTE>(c.pointer))));
  EXPECT_EQ(RunCapturing(1), Dump(c.addresses));
  EXPECT_EQ(platform.reverseLookups.size(), c.addresses);
  EXPECT_EQ(Transcript(), "Reply from 127.0.0.1: time=1ms \n") << "the dump stays out of the transcript";
}

INSTANTIATE_TEST_SUITE_P(Dump, RecordRoutePointer,
                         ::testing::Values(PointerCase{"Zero", 0, 0}, PointerCase{"Four", 4, 0},
                                           PointerCase{"Five", 5, 0}, PointerCase{"Eight", 8, 1},
                                           PointerCase{"Twelve", 12, 2}, PointerCase{"Full", 40, 9},
                                           PointerCase{"PastTheHeader", 44, 9},
                                           PointerCase{"Largest", 255, 9}),
                         enginetest::CaseName{});

TEST_F(RecordRoute, OnlyBeforeTheFirstAcceptedReply) {
  ReplyCountGuard first(0);
  // Not a reply: dumped all the same, and the next one is still looked at.
  platform.recvSteps.push_back(RecvStep::Reply(1, WithRoute(12, 3)));
  platform.recvSteps.push_back(RecvStep::Reply(1, WithRoute(8)));
  platform.recvSteps.push_back(RecvStep::Reply(1, WithRoute(12)));
  EXPECT_EQ(RunCapturing(3), Dump(2) + Dump(1));
  EXPECT_EQ(g_nReplyCount, 2);
}

TEST_F(RecordRoute, NeverOnceTheProcessHasAcceptedAReply) {
  ReplyCountGuard later(1);
  platform.recvSteps.push_back(RecvStep::Reply(1, WithRoute(40)));
  EXPECT_EQ(RunCapturing(1), "");
  EXPECT_TRUE(platform.reverseLookups.empty());
}

TEST_F(RecordRoute, NeedsTheWholeHeader) {
  ReplyCountGuard first(0);
  ReplySpec cut = WithRoute(40);
  cut.nTotalLen = 59;
  platform.recvSteps.push_back(RecvStep::Reply(1, cut));
  EXPECT_EQ(RunCapturing(1), "");
  EXPECT_EQ(Transcript(), "timeout\n");
}

TEST_F(RecordRoute, OnlyWithASixtyByteHeader) {
  ReplyCountGuard first(0);
  ReplySpec h56 = WithRoute(40);
  h56.nHeaderLen = 56;
  platform.recvSteps.push_back(RecvStep::Reply(1, h56));
  EXPECT_EQ(RunCapturing(1), "");
}

}  // namespace

namespace {

TEST_F(RecordRoute, LookUpsTakeOneSecondTogetherAndTheRestShowBare) {
  ReplyCountGuard first(0);
  for (const std::string& a : kRoute) platform.reverseNames[a] = "n" + a.substr(8) + ".test";
  platform.dwReverseLookupDelay = 400;
  platform.recvSteps.push_back(RecvStep::Reply(1, WithRoute(40)));
  std::string expected = "RR:   (127.0.0.1      ) n1.test\n      (127.0.0.2      ) n2.test\n";
  for (std::size_t i = 2; i < kRoute.size(); ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "      (%-15s)\n", kRoute[i].c_str());
    expected += line;
  }
  EXPECT_EQ(RunCapturing(1), expected);
  // The third look-up ended past the second; none was started after it.
  EXPECT_EQ(platform.reverseLookups.size(), 3u);
}

TEST_F(RecordRoute, ARoundTripIsNotChargedTheDumpsTime) {
  ReplyCountGuard first(0);
  platform.dwReverseLookupDelay = 300;
  // A stranger's datagram with a route of three comes 5 ms into the first
  // request's wait; its dump takes 900 ms, while the first request's own
  // reply, 2 ms behind it, waits in the queue and is taken in the second
  // request's turn.
  platform.recvSteps.push_back(RecvStep::Reply(5, WithRoute(16, 3)));
  platform.recvSteps.push_back(RecvStep::ReplyTo(0, 2));
  ::testing::internal::CaptureStdout();
  Run({.m_nCount = 2});
  const std::string dump = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(dump, Dump(3));
  EXPECT_EQ(Transcript(), "timeout\n" + enginetest::ReplyLine("127.0.0.1", 7) +
                              enginetest::Statistics("127.0.0.1", 2, 1, 1, 50, 7, 7, 7));
}

}  // namespace
