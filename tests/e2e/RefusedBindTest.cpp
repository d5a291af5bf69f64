// Where the ping socket may not bind the engine's identifier (a preloaded
// library refuses every bind, as a security policy might), the kernel picks
// one at the first send, and the replies that carry it are still the run's.
#include "tests/e2e/E2eSupport.h"

namespace {

using tnet::Millis;

TEST(RefusedBind, PingSocketRepliesAreStillTheRuns) {
  E2E_SKIP_UNLESS_ROOT();
  tnet::NamespacePair net;
  e2e::UsePath(net.client, e2e::Path::PingSocket);
  const tnet::RunResult r = net.client.Exec(
      // A sanitized console takes the library after its runtime.
      e2e::Unprivileged({"env", "LD_PRELOAD=" + e2e::RefuseBindPath(),
                         "ASAN_OPTIONS=verify_asan_link_order=0", e2e::ConsolePath(),
                         "-c", "3", "--no-date", "--ttl", "--bytes", net.peerAddr}),
      Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  const std::string reply = "Reply from " + net.peerAddr + ": bytes=32 time=Nms TTL=64\n";
  EXPECT_EQ(e2e::MaskTimes(r.out),
            e2e::ExpectedTranscript(net.peerAddr, net.peerAddr, {reply, reply, reply}, true, 3));
  EXPECT_EQ(r.err, "");
}

}  // namespace
