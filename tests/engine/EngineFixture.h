// The engine over the fake platform: one fixture for the tests that drive a
// whole run, and the texts the engine is expected to write.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/EchoEngine.h"
#include "engine/EchoRun.h"
#include "engine/HostResolution.h"
#include "engine/PingCommand.h"
#include "res/resource.h"
#include "tests/support/fake/FakeWindow.h"
#include "tests/support/transcript/ExpectedTranscript.h"

namespace enginetest {

// The process-wide reply count decides whether the record-route dump shows;
// every test starts from a count it chose and gives the old one back, so the
// order of the tests does not matter.
class ReplyCountGuard {
 public:
  explicit ReplyCountGuard(int nStart) : m_nSaved(g_nReplyCount) { g_nReplyCount = nStart; }
  ~ReplyCountGuard() { g_nReplyCount = m_nSaved; }
  ReplyCountGuard(const ReplyCountGuard&) = delete;
  ReplyCountGuard& operator=(const ReplyCountGuard&) = delete;

 private:
  int m_nSaved;
};

using expected::ReplyLine;
using expected::Statistics;

// A small site of the tests' own for the Ping command: its writes land in
// the same transcript as the engine's.
class TestSite final : public IPingSite {
 public:
  explicit TestSite(fake::FakeEnvironment& env) : m_env(env) {}
  plat::HWND PingWindow() override { return m_env.hwnd(); }
  void EndInsert(const std::string& text) override { m_env.window.AppendItemText(IDC_LOG, text); }
  std::string ResolveHost(std::string strHost) override {
    return ResolveHostText(std::move(strHost), m_env.hwnd());
  }

 private:
  fake::FakeEnvironment& m_env;
};

// Names parameterised cases after their table entry's name.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

class EngineRun : public ::testing::Test {
 protected:
  fake::FakeEnvironment env;
  fake::FakePlatform& platform = env.platform;
  ReplyCountGuard replies{1};  // no record-route dump unless a test asks
  CEchoEngine engine;

  // One Ping's engine steps, as the Ping command runs them, in this window;
  // to 127.0.0.1 unless the test names another destination.
  void Run(const PingOptions& options = {}, const char* pszDest = "127.0.0.1", unsigned nIntervalMs = 0) {
    RunEcho(engine, env.hwnd(), pszDest, options, nIntervalMs);
  }

  const std::string& Transcript() { return env.Transcript(); }

  // Whatever happened, a run gives back all it took, and only that.
  void ExpectEverythingReleased() {
    EXPECT_EQ(platform.StartupCount(), 0);
    EXPECT_EQ(platform.nBadCleanups, 0);
    EXPECT_EQ(platform.OpenSockets(), 0u);
    EXPECT_EQ(platform.nBadCloses, 0);
    EXPECT_EQ(platform.LiveAllocations(), 0u);
    EXPECT_EQ(platform.nBadFrees, 0);
  }
};

}  // namespace enginetest
