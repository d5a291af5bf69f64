// Host text to dotted address text, over the fake resolver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/HostResolution.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/fake/FakeWindow.h"

namespace {

// Turns host text into an address through ResolveHostText and checks the text, the look-up made,
// the start-ups and the alerts. SetUp fills the fake resolver before a test body runs, so the
// table and the single tests share the same hosts. TearDown then checks the start-up balance,
// which covers the failure paths as well.
class HostResolution : public ::testing::Test {
 protected:
  fake::FakeEnvironment env;
  fake::FakePlatform& platform = env.platform;

  void SetUp() override {
    platform.hosts["multi.test"] = {"multi.test", {"127.0.0.5", "127.0.0.6", "127.0.0.7"}};
    platform.hosts["empty.test"] = {"empty.test", {}};
    platform.hosts["nolist.test"] = {"nolist.test", {}, true};
    // The address is dotted IPv4 text, so only the family and the length of 16 set this entry
    // apart from a usable one.
    platform.hosts["v6.test"] = {"v6.test", {"127.0.0.8"}, false, AF_INET6, 16};
    platform.nullHosts.insert("gone.test");
  }

  void TearDown() override {
    EXPECT_EQ(platform.StartupCount(), 0) << "every start-up given back";
    EXPECT_EQ(platform.nBadCleanups, 0);
  }
};

struct LookupCase {
  const char* name;
  std::string host;
  std::string expected;
};

class HostLookup : public HostResolution, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(HostLookup, GivesTheFirstAddressOrNothing) {
  const LookupCase& c = GetParam();
  EXPECT_EQ(ResolveHostText(c.host, env.hwnd()), c.expected);
  // Comparing the whole vector also proves there was exactly one look-up.
  EXPECT_EQ(platform.lookups, std::vector<std::string>{c.host}) << "looked up exactly as given";
  EXPECT_EQ(platform.startupVersions, std::vector<plat::WORD>{0x0101});
  EXPECT_TRUE(env.AlertTexts().empty());
}

// "multi.test" lists .5, .6 and .7 and must give .5. The padded address gives nothing because
// spaces are not trimmed before the look-up.
INSTANTIATE_TEST_SUITE_P(
    Resolve, HostLookup,
    ::testing::Values(LookupCase{"Dotted", "127.0.0.1", "127.0.0.1"},
                      LookupCase{"DottedOther", "127.1.2.3", "127.1.2.3"},
                      LookupCase{"FirstOfSeveral", "multi.test", "127.0.0.5"},
                      LookupCase{"Unknown", "nowhere.test", ""},
                      LookupCase{"NoEntry", "gone.test", ""},
                      LookupCase{"EmptyAddressList", "empty.test", ""},
                      LookupCase{"NullAddressList", "nolist.test", ""},
                      LookupCase{"NotIPv4", "v6.test", ""},
                      LookupCase{"SpacesKept", " 127.0.0.1 ", ""},
                      LookupCase{"FormatCharacters", "%s%n%x", ""}),
    enginetest::CaseName{});

TEST_F(HostResolution, FailedStartUpAlertsOnceOwnedByTheWindow) {
  platform.startupResults = {plat::WSASYSNOTREADY};
  EXPECT_EQ(ResolveHostText("127.0.0.1", env.hwnd()), "");
  ASSERT_EQ(env.AlertTexts(), std::vector<std::string>{"WSAStartup failed!"});
  EXPECT_EQ(env.alertLog.alerts[0].hOwner, env.hwnd());
  EXPECT_EQ(env.alertLog.alerts[0].nType, plat::MB_OK);
  EXPECT_EQ(platform.lookups.size(), 1u) << "the look-up is still tried";
  // A WSAStartup that failed must not be matched by a WSACleanup.
  EXPECT_EQ(platform.nCleanups, 0) << "nothing to give back";
}

TEST_F(HostResolution, FailedStartUpStillUsesALookUpThatWorks) {
  platform.startupResults = {plat::WSASYSNOTREADY};
  // With this off, the fake resolver answers without a start-up, so the failed one costs an alert
  // but not the address.
  platform.bLookupNeedsStartup = false;
  EXPECT_EQ(ResolveHostText("multi.test", env.hwnd()), "127.0.0.5");
  EXPECT_EQ(env.AlertTexts().size(), 1u);
}

TEST_F(HostResolution, StartUpsStayBalancedOverManyCalls) {
  // Odd i finds its host and even i does not: two hits and three misses, each taking one start-up
  // and one clean-up.
  for (int i = 0; i < 5; ++i) ResolveHostText(i % 2 ? "multi.test" : "nowhere.test", env.hwnd());
  EXPECT_EQ(platform.startupVersions.size(), 5u);
  EXPECT_EQ(platform.nCleanups, 5);
}

}  // namespace
