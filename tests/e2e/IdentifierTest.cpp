// Two runs whose engines derive the same ICMP identifier (each the first
// process of a process namespace of its own, on one network) still never
// see each other's replies, on any path; where other runs hold every
// identifier, a run fails at once and says why.
#include "tests/e2e/E2eSupport.h"

namespace {

using tnet::Millis;

class Identifier : public ::testing::TestWithParam<e2e::Path> {
 protected:
  void SetUp() override { E2E_SKIP_UNLESS_ROOT(); }
};

// The console as the first process (pid 1) of a process namespace of its own.
std::vector<std::string> AsPidOne(const std::vector<std::string>& argv) {
  std::vector<std::string> out{"unshare", "--pid", "--fork", "--kill-child"};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

TEST_P(Identifier, TwoRunsWithOneProcessIdSeeOnlyTheirOwnReplies) {
  tnet::Namespace ns;
  e2e::UsePath(ns, GetParam());
  // Root's runs are not paced: long enough that the two overlap.
  const int count = GetParam() == e2e::Path::Raw ? 5000 : 300;
  const std::string n = std::to_string(count);
  const auto run = [&](const char* dest) {
    return std::make_unique<tnet::Process>(
        ns.Wrap(AsPidOne(e2e::OnPath(GetParam(), {e2e::ConsolePath(), "-c", n, "--no-date", dest}))));
  };
  auto a = run("127.0.0.2");
  auto b = run("127.0.0.3");
  const tnet::RunResult ra = a->Finish(Millis(60000));
  const tnet::RunResult rb = b->Finish(Millis(60000));
  for (const auto& [r, own, other] : {std::tuple{&ra, "127.0.0.2", "127.0.0.3"}, std::tuple{&rb, "127.0.0.3", "127.0.0.2"}}) {
    e2e::ExpectCleanEnd(*r);
    EXPECT_EQ(r->exitCode, 0) << r->Describe();
    EXPECT_EQ(e2e::CountOccurrences(r->out, std::string("Reply from ") + own + ":"), count) << r->Describe();
    EXPECT_EQ(e2e::CountOccurrences(r->out, std::string("Reply from ") + other + ":"), 0)
        << "another run's replies reached this one";
    EXPECT_NE(r->out.find("Sent = " + n + ", Received = " + n + ", Lost = 0"), std::string::npos)
        << r->out.substr(r->out.size() > 400 ? r->out.size() - 400 : 0);
    EXPECT_EQ(r->err, "");
  }
}

TEST_P(Identifier, WithEveryIdentifierHeldARunFailsAtOnceAndSaysWhy) {
  tnet::Namespace ns;
  e2e::UsePath(ns, GetParam());
  tnet::Process holder(ns.Wrap({TESSALY_HOLD_IDENTIFIERS_PATH, "1", "ffff"}));
  ASSERT_TRUE(holder.WaitForOutput("ready\n", Millis(60000))) << holder.Finish(Millis(1000)).Describe();
  const tnet::RunResult r =
      ns.Exec(e2e::OnPath(GetParam(), {e2e::ConsolePath(), "-c", "3", "--no-date", "127.0.0.1"}), Millis(30000));
  e2e::ExpectCleanEnd(r);
  EXPECT_EQ(r.exitCode, 2) << r.Describe();
  EXPECT_EQ(e2e::CountOccurrences(r.out, "Reply from"), 0) << r.out;
  // The engine's alerts for the steps that failed, then why.
  const std::string alerts = GetParam() == e2e::Path::Probe
                                 ? "tessaly-console: WSASocket() failed!\ntessaly-console: sendto() failed!\n"
                                 : "tessaly-console: sendto() failed!\n";
  EXPECT_EQ(r.err, alerts +
                       "tessaly-console: no ICMP echo identifier is free for this run: other running Tessaly "
                       "programs in this network namespace hold every one\n");
}

INSTANTIATE_TEST_SUITE_P(, Identifier, ::testing::Values(e2e::Path::Raw, e2e::Path::PingSocket, e2e::Path::Probe),
                         [](const auto& tpi) { return e2e::PathName(tpi.param); });

}  // namespace
