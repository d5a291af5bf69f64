// The real window over the real platform, in namespaces whose resolver asks
// a name server that never answers (tests/win32/with_deaf_name_server.sh):
// while a name is looked up the window paints and answers at once, Esc or a
// close request a second in ends the Ping, and the look-up's late answer
// goes nowhere.
#include <gtest/gtest.h>

#include "tests/win32window/WindowUser.h"  // <windows.h> first

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "res/resource.h"
#include "tests/support/transcript/ExpectedTranscript.h"
#include "tests/win32window/Responsiveness.h"
#include "tests/win32window/WindowProgram.h"

namespace {

using Clock = std::chrono::steady_clock;
using user::Responsiveness;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Whether text is the banner followed by a date stamp, and then end (the
// line still open) or "\n" (ended).
bool StampOnly(const std::string& added, bool bEnded) {
  const std::string pattern = bEnded ? "####-##-## ##:##:## \n" : "####-##-## ##:##:## ";
  if (added.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < added.size(); ++i)
    if (pattern[i] == '#' ? !(added[i] >= '0' && added[i] <= '9') : added[i] != pattern[i]) return false;
  return true;
}

struct StopCase {
  const char* name;
  bool bClose;
};

class Win32WindowDeafNameServer : public ::testing::TestWithParam<StopCase> {
 protected:
  user::Session program;
};

TEST_P(Win32WindowDeafNameServer, OneSecondIntoTheLookupThePingEndsAndTheWindowAnswersThroughout) {
  HWND main = program.Main();
  ASSERT_NE(main, nullptr) << "the main window did not open";
  HWND log = GetDlgItem(main, IDC_LOG);
  HWND ping = GetDlgItem(main, IDC_PING);
  const std::string banner = user::Text(log);

  Responsiveness answers(main);
  user::Type("slow.tessaly.test");
  const auto pressed = Clock::now();
  user::Key(VK_RETURN);
  // The program shows that it is looking the name up: its date stamp is in
  // and Ping is off.
  ASSERT_TRUE(user::WaitUntil([&] {
    return IsWindowEnabled(ping) == FALSE && StampOnly(user::Text(log).substr(banner.size()), false);
  }, 10000)) << user::Text(log);
  const double stampMs = MsSince(pressed);
  // A second into the look-up, by the clock, not by a sleep: it may already
  // be later on a busy machine, which changes nothing here.
  while (MsSince(pressed) < 1000) Sleep(10);
  ASSERT_FALSE(IsWindowEnabled(ping)) << "the look-up of a name nobody answers for ended: " << user::Text(log);

  const auto stop = Clock::now();
  if (GetParam().bClose) {
    // The Ping ends first (Ping comes back on as its run is over), then the
    // window closes; the closing itself is no part of the Ping.
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(user::WaitUntil([&] { return IsWindowEnabled(ping) != FALSE || !IsWindow(main); }, 10000))
        << "the close request did not end the Ping";
  } else {
    user::Key(VK_ESCAPE);
    ASSERT_TRUE(user::WaitUntil([&] { return IsWindowEnabled(ping) != FALSE; }, 10000)) << "Esc did not end the Ping";
  }
  const double stopMs = MsSince(stop);
  answers.Stop();
  if (GetParam().bClose) {
    EXPECT_TRUE(program.WaitEnded(20000)) << "the close request did not end the program";
  }
  std::printf("stamp shown %.0f ms after Enter; the Ping ended %.0f ms after the stop request; the window "
              "answered WM_NULL within %.0f ms at worst (%d probes)\n",
              stampMs, stopMs, answers.WorstMs(), answers.Probes());
  // A user is promised 100 ms; these bounds leave a busy machine room, and
  // a look-up on the window's thread would hold it for the resolver's eight
  // seconds.
  EXPECT_LT(stopMs, 1500);
  EXPECT_LT(answers.WorstMs(), 1500);
  EXPECT_GT(answers.Probes(), 10);
  if (GetParam().bClose) return;

  // The stamp's line ended, nothing else: no header, no request.
  EXPECT_TRUE(StampOnly(user::Text(log).substr(banner.size()), true)) << user::Text(log);
  EXPECT_FALSE(program.Ended());
  // The next Ping, of a name the hosts file gives, is whole: the look-up
  // given up on holds nothing of it, and its answer, when the resolver
  // gives up in the end, goes nowhere.
  const std::string before = user::Text(log);
  user::Activate(main);
  user::ReplaceFieldText(GetDlgItem(main, IDC_HOST), "localhost");
  user::Key(VK_RETURN);
  ASSERT_TRUE(user::WaitUntil([&] { return user::Text(log).find(expected::Separator()) != std::string::npos; }, 30000))
      << user::Text(log);
  const std::string next = user::Text(log).substr(before.size());
  EXPECT_NE(next.find("Pinging localhost [127.0.0.1] with 32 bytes of data:\n\n"), std::string::npos) << next;
  EXPECT_NE(next.find("Sent = 4, Received = 4, Lost = 0"), std::string::npos) << next;
}

INSTANTIATE_TEST_SUITE_P(Stops, Win32WindowDeafNameServer,
                         ::testing::Values(StopCase{"Esc", false}, StopCase{"CloseRequest", true}),
                         [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

}  // namespace
