// Esc timed around the end of a run, or of the graph, in the Windows
// program: within a second of it, Esc only stops; after that second it ends
// the program, as on an idle window. The program's clock is the test's, so
// that the times are exact however busy the machine.
#include <gtest/gtest.h>

#include "tests/win32window/WindowUser.h"  // <windows.h> first

#include <atomic>
#include <string>

#include "dialogs/GraphLayout.h"
#include "res/resource.h"
#include "tests/support/transcript/ExpectedTranscript.h"
#include "tests/win32window/WindowProgram.h"

using user::Key;
using user::WaitUntil;

namespace {

const std::string kSeparator = expected::Separator();
const std::string kClearBanner = expected::ClearBanner();
constexpr unsigned kGraceMs = 1000;

// Starts where its 32 bits wrap within the grace.
std::atomic<unsigned> g_now{0xFFFFFC00u};
// How often the program has read the clock: it reads it for a fresh Esc.
std::atomic<int> g_nReads{0};
unsigned TestTicks() {
  ++g_nReads;
  return g_now.load();
}

struct ProgramClock {
  ProgramClock() { SetProgramClock(&TestTicks); }
};

void EscKey(bool bDown) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = VK_ESCAPE;
  in.ki.dwFlags = bDown ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof(INPUT));
}

enum class Before { Run, GraphClosedByEsc };

struct EscCase {
  const char* name;
  Before before;
  unsigned nAfterMs;
  bool bRepeat;
  bool bEnds;
};
void PrintTo(const EscCase& c, std::ostream* os) { *os << c.name; }

class Win32EscapeTiming : public ::testing::TestWithParam<EscCase> {
 protected:
  void SetUp() override { ASSERT_NE(program.Main(), nullptr) << "the main window did not open"; }
  HWND Main() const { return program.Main(); }
  std::string Log() const { return user::Text(GetDlgItem(Main(), IDC_LOG)); }

  ProgramClock clock;
  user::Session program;
};

TEST_P(Win32EscapeTiming, OnlyStopsUntilASecondAfterTheRunOrTheGraph) {
  const EscCase& c = GetParam();
  user::Activate(Main());
  if (c.before == Before::Run) {
    SetFocus(nullptr);
    user::Type("localhost");
    Key(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return Log().find(kSeparator) != std::string::npos; })) << Log();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(Main(), IDC_PING)) != FALSE; }));
  } else {
    user::KeyWith(VK_CONTROL, 'G');
    ASSERT_NE(user::WaitForWindow(graph::kCaption, 10000), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() != Main(); }, 5000));
    Key(VK_ESCAPE);
    ASSERT_TRUE(user::WaitGone(graph::kCaption));
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == Main(); }, 5000));
  }
  ASSERT_FALSE(program.Ended());
  if (c.bRepeat) {
    // Pressed at the end and held: the key comes again, as its repeat.
    const int nReads = g_nReads.load();
    EscKey(true);
    ASSERT_TRUE(WaitUntil([&] { return g_nReads.load() > nReads; })) << "the press was not seen";
    g_now += c.nAfterMs;
    EscKey(true);
    EscKey(false);
  } else {
    g_now += c.nAfterMs;
    Key(VK_ESCAPE);
  }
  if (c.bEnds) {
    EXPECT_TRUE(program.WaitEnded()) << "a deliberate Esc did not end the program";
    return;
  }
  // Clear comes after the Esc in the window's queue: once it has acted, so
  // has the Esc.
  user::Click(GetDlgItem(Main(), IDC_CLEAR));
  EXPECT_TRUE(WaitUntil([&] { return program.Ended() || Log() == kClearBanner; }));
  EXPECT_FALSE(program.Ended()) << "the Esc ended the program";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Win32EscapeTiming,
    ::testing::Values(EscCase{"AtTheEndOfARun", Before::Run, 0, false, false},
                      EscCase{"JustInsideTheGrace", Before::Run, kGraceMs - 1, false, false},
                      EscCase{"AfterTheGrace", Before::Run, kGraceMs, false, true},
                      EscCase{"HeldDownFromTheEndOfARun", Before::Run, 10 * kGraceMs, true, false},
                      EscCase{"AgainAfterTheGraphClosed", Before::GraphClosedByEsc, 300, false, false},
                      EscCase{"AfterTheGraphsGrace", Before::GraphClosedByEsc, kGraceMs, false, true}),
    [](const ::testing::TestParamInfo<EscCase>& i) { return std::string(i.param.name); });

}  // namespace
