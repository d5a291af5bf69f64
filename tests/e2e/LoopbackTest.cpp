// The console against the loopback address, in a namespace of the test's
// own so that no other program's echo traffic on the host can mix in.
#include <regex>

#include "E2eSupport.h"

namespace {

using tnet::Millis;

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override { E2E_SKIP_UNLESS_ROOT(); }
};

TEST_F(Loopback, FourRequestsToTheLoopbackAddressAllGetReplies) {
  tnet::Namespace ns;
  const tnet::RunResult r = ns.Exec({e2e::ConsolePath(), "-c", "4", "127.0.0.1"}, Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  // The date stamp heads the run when --no-date is not given.
  EXPECT_TRUE(std::regex_search(
      r.out, std::regex("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Pinging 127\\.0\\.0\\.1 "
                        "\\[127\\.0\\.0\\.1\\] with 32 bytes of data:\n\n")))
      << r.out;
  EXPECT_EQ(e2e::CountOccurrences(r.out, "Reply from 127.0.0.1: "), 4) << r.out;
  EXPECT_NE(r.out.find("Sent = 4, Received = 4, Lost = 0 (0% loss)"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(Loopback, LocalhostIsResolvedAndPinged) {
  tnet::Namespace ns;
  const tnet::RunResult r =
      ns.Exec({e2e::ConsolePath(), "-c", "2", "--no-date", "--bytes", "--ttl", "localhost"}, Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  const std::string reply = "Reply from 127.0.0.1: bytes=32 time=Nms TTL=64\n";
  EXPECT_EQ(e2e::MaskTimes(r.out),
            e2e::ExpectedTranscript("localhost", "127.0.0.1", {reply, reply}, true, 2));
}

}  // namespace
