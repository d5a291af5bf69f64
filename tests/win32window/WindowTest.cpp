// The three dialogs of the Windows program, as their user meets them: the
// real dialogs, controls, message boxes and system menu, driven by keys and
// clicks through the system's input. Runs go to the scripted platform.
#include <gtest/gtest.h>

#include "tests/win32window/WindowUser.h"  // <windows.h> first

#include <oleacc.h>
#include <richedit.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Privilege.h"
#include "res/resource.h"
#include "tests/support/transcript/ExpectedTranscript.h"
#include "tests/win32window/Accessible.h"
#include "tests/win32window/WindowProgram.h"
#include "tests/win32window/WindowUser.h"

using user::AccessibleName;
using user::Click;
using user::Key;
using user::KeyWith;
using user::Text;
using user::Type;
using user::WaitUntil;

namespace {

const std::string kStartBanner = expected::StartBanner();
const std::string kClearBanner = expected::ClearBanner();
const std::string kSeparator = expected::Separator();
const std::string kReply = expected::ReplyLine("127.0.0.1", 0);

const std::string kNotANumber = "“请填入一个正整数。”";
std::string Bounds(int lo, int hi) {
  return "“请填入一个在" + std::to_string(lo) + "和" + std::to_string(hi) + "之间的整数。”";
}

// Whether text is pattern, where '#' stands for one digit.
bool Like(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == '#' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != pattern[i]) return false;
  }
  return true;
}
constexpr std::string_view kStampPattern = "####-##-## ##:##:## ";

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool Contains(const std::vector<std::string>& texts, const std::string& what) {
  for (const std::string& t : texts)
    if (t == what) return true;
  return false;
}

// A test that hangs (a window that never answers) fails after a minute with
// what was open, instead of holding the run until its time-out.
BOOL CALLBACK PrintWindow(HWND h, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid == GetCurrentProcessId() && IsWindowVisible(h)) {
    wchar_t text[128] = {};
    wchar_t cls[64] = {};
    InternalGetWindowText(h, text, 128);
    GetClassNameW(h, cls, 64);
    std::fprintf(stderr, "  '%s' (%s)\n", user::U(text).c_str(), user::U(cls).c_str());
  }
  return TRUE;
}

class Watchdog : public ::testing::EmptyTestEventListener {
 public:
  Watchdog() {
    std::thread([this] {
      for (;;) {
        Sleep(1000);
        const LONG started = InterlockedCompareExchange(&m_started, 0, 0);
        if (started != 0 && static_cast<LONG>(GetTickCount() / 1000) - started > 60) {
          std::fprintf(stderr, "watchdog: the test still runs after 60 s; open windows:\n");
          EnumWindows(PrintWindow, 0);
          std::fflush(stderr);
          ExitProcess(4);
        }
      }
    }).detach();
  }
  void OnTestStart(const ::testing::TestInfo&) override {
    InterlockedExchange(&m_started, static_cast<LONG>(GetTickCount() / 1000));
  }
  void OnTestEnd(const ::testing::TestInfo&) override { InterlockedExchange(&m_started, 0); }

 private:
  volatile LONG m_started = 0;
};

const bool g_watchdog = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
  return true;
}();

class Win32Window : public ::testing::Test {
 protected:
  explicit Win32Window(int nSlowReceiveMs = 0, int nSocketError = 0) : program(nSlowReceiveMs, nSocketError) {}
  void SetUp() override { ASSERT_NE(program.Main(), nullptr) << "the main window did not open"; }

  HWND Main() const { return program.Main(); }
  HWND Item(int nID) const { return GetDlgItem(Main(), nID); }
  std::string Log() const { return Text(Item(IDC_LOG)); }
  std::string App() const { return ProgramFileName(); }

  // Waits for the program's alert with this text; null when none came.
  HWND WaitForAlert(const std::string& text) {
    HWND box = nullptr;
    WaitUntil([&] {
      box = user::FindWindowOf(App());
      return box != nullptr && Contains(user::ChildTexts(box), text);
    });
    return box != nullptr && Contains(user::ChildTexts(box), text) ? box : nullptr;
  }

  // Waits for the run under way to write its separator.
  bool WaitForRunEnd(int nRuns = 1) {
    return WaitUntil([&] { return Count(Log(), kSeparator) >= nRuns; });
  }

  HWND OpenOptions() { return user::OpenOptions(program); }

  user::Session program;
};

// --- The main window ---------------------------------------------------------

TEST_F(Win32Window, OpensCentredWithItsBannerAndTheKeyboardInTheHostBox) {
  EXPECT_EQ(Text(Main()), "Tessaly ");
  EXPECT_EQ(Log(), kStartBanner);
  // The host box's edit field has the keyboard.
  EXPECT_EQ(GetParent(user::FocusOf(program.UiThread())), Item(IDC_HOST));
  EXPECT_EQ(user::ComboItems(Item(IDC_HOST)), (std::vector<std::string>{"example.com", "localhost"}));
  RECT r{};
  GetWindowRect(Main(), &r);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_NEAR((r.left + r.right) / 2, (work.left + work.right) / 2, 2);
  EXPECT_NEAR((r.top + r.bottom) / 2, (work.top + work.bottom) / 2, 2);
  // The window is the real one: a dialog of the system's class, with the
  // transcript a Rich Edit 1.0 control.
  wchar_t cls[64] = {};
  GetClassNameW(Main(), cls, 64);
  EXPECT_EQ(std::wstring(cls), L"#32770");
  GetClassNameW(Item(IDC_LOG), cls, 64);
  EXPECT_EQ(_wcsicmp(cls, L"RICHEDIT"), 0);
}

TEST_F(Win32Window, PingWithNoHostIsRefusedWithAnAlertOwnedByTheWindow) {
  Click(Item(IDC_PING));
  HWND box = WaitForAlert("Not OK! please enter again!");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(GetWindow(box, GW_OWNER), Main());
  EXPECT_FALSE(IsWindowEnabled(Main()));
  EXPECT_FALSE(user::HasIconChild(box));
  Key(VK_RETURN);
  EXPECT_TRUE(user::WaitGone(App()));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(Main()) != FALSE; }));
  EXPECT_EQ(Log(), kStartBanner);
}

TEST_F(Win32Window, EnterInTheHostBoxPingsAndNeverCloses) {
  Type("localhost");
  Key(VK_RETURN);
  ASSERT_TRUE(WaitForRunEnd());
  const std::string added = Log().substr(kStartBanner.size());
  ASSERT_GT(added.size(), kStampPattern.size());
  EXPECT_TRUE(Like(added.substr(0, kStampPattern.size()), kStampPattern)) << added;
  EXPECT_EQ(added.substr(kStampPattern.size()),
            "Pinging localhost [127.0.0.1] with 32 bytes of data:\n\n" + kReply + kReply + kReply + kReply +
                "\nPing statistics for 127.0.0.1:\n"
                "    Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),\n"
                "Approximate round trip times in milli-seconds:\n"
                "    Minimum = 0ms, Maximum = 0ms, Average = 0ms\n\n" +
                kSeparator);
  EXPECT_FALSE(program.Ended());
  EXPECT_TRUE(IsWindowVisible(Main()));
}

TEST_F(Win32Window, AHostPickedFromTheListIsTheOnePinged) {
  // F4 opens the list, Down picks its first entry, Enter closes the list.
  Key(VK_F4);
  Key(VK_DOWN);
  Key(VK_RETURN);
  Click(Item(IDC_PING));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_NE(Log().find("Pinging example.com [127.0.0.1] with 32 bytes of data:\n\n"), std::string::npos) << Log();
}

TEST_F(Win32Window, ClearLeavesTheClearBannerOnly) {
  Type("localhost");
  Key(VK_RETURN);
  ASSERT_TRUE(WaitForRunEnd());
  Click(Item(IDC_CLEAR));
  EXPECT_TRUE(WaitUntil([&] { return Log() == kClearBanner; })) << Log();
}

// The face, size and colour of all of a transcript's text, or "mixed
// formats"; what the text holds, not the paragraph mark that always ends it.
std::string LogFormat(HWND log) {
  GETTEXTLENGTHEX gl{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const auto n = static_cast<LONG>(SendMessageW(log, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0));
  CHARRANGE all{0, n - 2};
  SendMessageW(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
  CHARFORMATW cf{};
  cf.cbSize = sizeof cf;
  SendMessageW(log, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  CHARRANGE end{-1, -1};
  SendMessageW(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  const DWORD one = CFM_FACE | CFM_SIZE | CFM_COLOR;  // the same over all the text
  if ((cf.dwMask & one) != one) return "mixed formats";
  return user::U(cf.szFaceName) + " " + std::to_string(cf.yHeight) + " " + std::to_string(cf.crTextColor);
}

const std::string kWindowsFormat = "微软雅黑 190 0";

// The banner and every line of a run, and what follows a Clear, in the
// window's one character format, not the control's own.
TEST_F(Win32Window, TheTranscriptKeepsTheWindowsFormatThroughARunAndAClear) {
  EXPECT_EQ(LogFormat(Item(IDC_LOG)), kWindowsFormat);
  Type("localhost");
  Key(VK_RETURN);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(LogFormat(Item(IDC_LOG)), kWindowsFormat) << Log();
  Click(Item(IDC_CLEAR));
  ASSERT_TRUE(WaitUntil([&] { return Log() == kClearBanner; })) << Log();
  EXPECT_EQ(LogFormat(Item(IDC_LOG)), kWindowsFormat);
  Click(Item(IDC_PING));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(LogFormat(Item(IDC_LOG)), kWindowsFormat) << Log();
}

// A transcript of thousands of lines, which the window removes a piece at a
// time, leaves the banner only too, in the window's format.
TEST_F(Win32Window, ClearOfALongTranscriptLeavesTheClearBannerOnly) {
  std::wstring lines;
  for (int i = 0; i < 2000; ++i) lines += L"Reply from 127.0.0.1: bytes=32 time<1ms TTL=64 " + std::to_wstring(i) + L"\r\n";
  CHARRANGE end{-1, -1};
  SendMessageW(Item(IDC_LOG), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  SendMessageW(Item(IDC_LOG), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(lines.c_str()));
  ASSERT_GT(Log().size(), 90000u);
  Click(Item(IDC_CLEAR));
  EXPECT_TRUE(WaitUntil([&] { return Log() == kClearBanner; })) << Log().size() << " characters left";
  EXPECT_EQ(LogFormat(Item(IDC_LOG)), kWindowsFormat);
}

TEST_F(Win32Window, EscEndsTheProgram) {
  Key(VK_ESCAPE);
  EXPECT_TRUE(program.WaitEnded());
  EXPECT_EQ(program.ExitCode(), 0);
  EXPECT_FALSE(IsWindow(Main()));
}

TEST_F(Win32Window, AltF4EndsTheProgram) {
  KeyWith(VK_MENU, VK_F4);
  EXPECT_TRUE(program.WaitEnded());
  EXPECT_FALSE(IsWindow(Main()));
}

// --- Stopping a run ----------------------------------------------------------------

// Runs whose every receive waits 700 ms: four requests take about three
// seconds, time enough for the user's key to come in the middle.
class Win32WindowSlowRun : public Win32Window {
 protected:
  Win32WindowSlowRun() : Win32Window(700) {}
  void StartRun() {
    Type("localhost");
    Key(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return Log().find("Pinging localhost") != std::string::npos; }));
  }
};

TEST_F(Win32WindowSlowRun, EscDuringARunStopsItAndKeepsTheWindow) {
  StartRun();
  Key(VK_ESCAPE);
  ASSERT_TRUE(WaitForRunEnd());
  const std::string log = Log();
  EXPECT_LT(Count(log, "timeout\n"), 4) << "the run went on to its end:\n" << log;
  EXPECT_NE(log.find("Ping statistics for 127.0.0.1:"), std::string::npos) << log;
  EXPECT_FALSE(program.Ended());
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(Item(IDC_PING)) != FALSE; }));
}

TEST_F(Win32WindowSlowRun, AltF4DuringARunEndsTheRunThenTheProgram) {
  StartRun();
  KeyWith(VK_MENU, VK_F4);
  EXPECT_TRUE(program.WaitEnded());
  EXPECT_EQ(program.ExitCode(), 0);
}

// A run started from the Ping button itself: the button greys with the
// keyboard on it. Esc still stops the run, and afterwards the keyboard is
// back on the button, where Space starts the next run without a click.
enum class PingStart { Click, Space };

class Win32WindowButtonRun : public Win32WindowSlowRun, public ::testing::WithParamInterface<PingStart> {
 protected:
  void PressPing() {
    if (GetParam() == PingStart::Click) {
      Click(Item(IDC_PING));
    } else {
      Key(VK_TAB);
      ASSERT_TRUE(WaitUntil([&] { return user::FocusOf(program.UiThread()) == Item(IDC_PING); }));
      Key(VK_SPACE);
    }
  }
  int Runs() const { return Count(Log(), "Pinging localhost"); }
};

TEST_P(Win32WindowButtonRun, EscStopsTheRunAndTheKeyboardWorksAfterIt) {
  Type("localhost");
  PressPing();
  ASSERT_TRUE(WaitUntil([&] { return Runs() == 1; }));
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_PING)));
  // The window holds the keyboard while its button is off.
  EXPECT_NE(user::FocusOf(program.UiThread()), nullptr);
  Key(VK_ESCAPE);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_LT(Count(Log(), "timeout\n"), 4) << "Esc did not stop the run:\n" << Log();
  EXPECT_TRUE(WaitUntil([&] { return user::FocusOf(program.UiThread()) == Item(IDC_PING); }))
      << "the keyboard is not back on the Ping button";
  // No click: Space on the button starts the next run, Esc stops it too.
  Key(VK_SPACE);
  ASSERT_TRUE(WaitUntil([&] { return Runs() == 2; })) << Log();
  Key(VK_ESCAPE);
  ASSERT_TRUE(WaitForRunEnd(2));
  EXPECT_LT(Count(Log(), "timeout\n"), 8) << Log();
  EXPECT_FALSE(program.Ended());
}

INSTANTIATE_TEST_SUITE_P(Starts, Win32WindowButtonRun, ::testing::Values(PingStart::Click, PingStart::Space),
                         [](const ::testing::TestParamInfo<PingStart>& p) {
                           return p.param == PingStart::Click ? std::string("Click") : std::string("Space");
                         });

// --- The engine's alerts ---------------------------------------------------------

BOOL CALLBACK FindProbe(HWND h, LPARAM out) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid == GetCurrentProcessId() && IsWindowVisible(h) && Contains(user::ChildTexts(h), "caption probe")) {
    *reinterpret_cast<HWND*>(out) = h;
    return FALSE;
  }
  return TRUE;
}

// The caption the system gives a message box that names none, read off a
// box of its own.
std::string SystemDefaultCaption() {
  std::thread probe([] { MessageBoxW(nullptr, L"caption probe", nullptr, MB_OK); });
  HWND box = nullptr;
  WaitUntil([&] {
    EnumWindows(FindProbe, reinterpret_cast<LPARAM>(&box));
    return box != nullptr;
  });
  const std::string caption = box != nullptr ? Text(box) : std::string("(no box)");
  if (box != nullptr) PostMessageW(box, WM_CLOSE, 0, 0);
  probe.join();
  return caption;
}

class Win32WindowNoSocket : public Win32Window {
 protected:
  Win32WindowNoSocket() : Win32Window(0, 10013 /* WSAEACCES */) {}
};

TEST_F(Win32WindowNoSocket, TheEnginesAlertHasNoOwnerAndTheSystemsDefaultCaption) {
  const std::string expected = SystemDefaultCaption();
  ASSERT_NE(expected, "(no box)");
  user::Activate(Main());
  Type("localhost");
  Key(VK_RETURN);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    box = user::FindWindowOf(expected);
    return box != nullptr && Contains(user::ChildTexts(box), "WSASocket() failed!");
  })) << "no alert captioned '" << expected << "'";
  EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
  PostMessageW(box, WM_CLOSE, 0, 0);
}

// Refused every kind of socket: after the engine's alerts, the window's own
// box with the remedy the console prints.
struct ForWantOfRight {
  ForWantOfRight() { SetProgramRefusalForWantOfRight(); }
};

class Win32WindowWithoutTheRight : public ::testing::Test {
 protected:
  HWND Main() const { return program.Main(); }
  std::string Log() const { return Text(GetDlgItem(Main(), IDC_LOG)); }
  ForWantOfRight refusal;
  user::Session program{0, 10013 /* WSAEACCES */};
};

TEST_F(Win32WindowWithoutTheRight, TheRemedyFollowsTheEnginesAlertsInTheWindowsOwnBox) {
  ASSERT_NE(Main(), nullptr);
  const std::string engineCaption = SystemDefaultCaption();
  const std::string app = ProgramFileName();
  user::Activate(Main());
  Type("localhost");
  Key(VK_RETURN);
  int nEngineAlerts = 0;
  HWND remedy = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    if (HWND box = user::FindWindowOf(app); box != nullptr && Contains(user::ChildTexts(box), plat::NoSocketAdvice())) {
      remedy = box;
      return true;
    }
    if (HWND box = user::FindWindowOf(engineCaption); box != nullptr && IsWindowVisible(box)) {
      ++nEngineAlerts;
      SendMessageW(box, WM_CLOSE, 0, 0);
    }
    return false;
  })) << "no box with the remedy";
  EXPECT_GE(nEngineAlerts, 1) << "the remedy came before the engine's alerts";
  EXPECT_EQ(GetWindow(remedy, GW_OWNER), Main()) << "the window's own box";
  SendMessageW(remedy, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return Log().find(kSeparator) != std::string::npos; }));
}

// --- The system menu and the About box -----------------------------------------

TEST_F(Win32Window, TheSystemMenuEndsWithTheAboutEntry) {
  HMENU menu = GetSystemMenu(Main(), FALSE);
  ASSERT_NE(menu, nullptr);
  const int n = GetMenuItemCount(menu);
  ASSERT_GE(n, 4);
  EXPECT_EQ(GetMenuItemID(menu, n - 1), static_cast<UINT>(IDM_ABOUTBOX));
  wchar_t text[64] = {};
  GetMenuStringW(menu, static_cast<UINT>(n - 1), text, 64, MF_BYPOSITION);
  EXPECT_EQ(user::U(text), "关于 Tessaly(&A)...");
  // A separator just before it; before that the graph's entry, behind a
  // separator of its own.
  EXPECT_EQ(GetMenuItemID(menu, n - 3), static_cast<UINT>(IDM_GRAPH));
  GetMenuStringW(menu, static_cast<UINT>(n - 3), text, 64, MF_BYPOSITION);
  EXPECT_EQ(user::U(text), "响应时间图(&G)...\tCtrl+G");
  for (int at : {n - 2, n - 4}) {
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(menu, static_cast<UINT>(at), TRUE, &mii);
    EXPECT_NE(mii.fType & MFT_SEPARATOR, 0u) << "no separator at " << at;
  }
}

TEST_F(Win32Window, AltSpaceThenTheLastEntryOpensTheAboutBox) {
  KeyWith(VK_MENU, VK_SPACE);
  ASSERT_TRUE(user::WaitForMenu());
  // The entry is the menu's last: Up from the first reaches it.
  Key(VK_UP);
  Key(VK_RETURN);
  HWND about = user::WaitForWindow("关于 Tessaly");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(GetWindow(about, GW_OWNER), Main());
  EXPECT_FALSE(IsWindowEnabled(Main()));
  EXPECT_TRUE(Contains(user::ChildTexts(about), "Tessaly 1.0 版"));
  EXPECT_TRUE(user::HasIconChild(about));
  EXPECT_TRUE(WaitUntil([&] { return user::FocusOf(program.UiThread()) == GetDlgItem(about, IDOK); }));
  Key(VK_RETURN);
  EXPECT_TRUE(user::WaitGone("关于 Tessaly"));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(Main()) != FALSE; }));
  EXPECT_FALSE(program.Ended());
}

TEST_F(Win32Window, SystemCommandsDifferingInTheLowBitsOpenTheAboutBoxToo) {
  for (WPARAM id : {WPARAM{0x0011}, WPARAM{0x001F}}) {
    PostMessageW(Main(), WM_SYSCOMMAND, id, 0);
    HWND about = user::WaitForWindow("关于 Tessaly");
    ASSERT_NE(about, nullptr) << id;
    user::Activate(about);
    Key(VK_ESCAPE);
    EXPECT_TRUE(user::WaitGone("关于 Tessaly")) << id;
  }
}

TEST_F(Win32Window, TheSystemMenusCloseEndsTheProgram) {
  KeyWith(VK_MENU, VK_SPACE);
  ASSERT_TRUE(user::WaitForMenu());
  Key('C');
  EXPECT_TRUE(program.WaitEnded());
}

// --- Names for a screen reader ---------------------------------------------------

std::string StaticBefore(HWND h) {
  HWND prev = GetWindow(h, GW_HWNDPREV);
  return prev != nullptr ? Text(prev) : std::string("(none)");
}

TEST_F(Win32Window, EachFieldIsNamedAfterTheLabelBesideIt) {
  CoInitialize(nullptr);
  // Windows names a field after the static text just before it in the
  // dialog's z-order; Wine's accessibility layer does so for edit fields,
  // and gives a combo box no name at all.
  EXPECT_EQ(StaticBefore(Item(IDC_HOST)), "主机名:");
  HWND dlg = OpenOptions();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(StaticBefore(GetDlgItem(dlg, IDC_TIMEOUT)), "超时(Timeout):");
  EXPECT_EQ(StaticBefore(GetDlgItem(dlg, IDC_COUNT)), "循环次数:");
  EXPECT_EQ(AccessibleName(GetDlgItem(dlg, IDC_TIMEOUT)), "超时(Timeout):");
  EXPECT_EQ(AccessibleName(GetDlgItem(dlg, IDC_COUNT)), "循环次数:");
  // The tab order is still the template's: OK, Cancel, the five boxes in
  // template order, time-out, count (once enabled).
  const int order[] = {IDOK, IDCANCEL, IDC_SHOW_DATETIME, IDC_SHOW_TTL, IDC_SHOW_STATS, IDC_ALLOW_LOOP,
                       IDC_TIMEOUT, IDC_SHOW_BYTES, IDOK};
  HWND at = GetDlgItem(dlg, IDOK);
  for (std::size_t i = 1; i < sizeof order / sizeof order[0]; ++i) {
    at = GetNextDlgTabItem(dlg, at, FALSE);
    EXPECT_EQ(GetDlgCtrlID(at), order[i]) << i;
  }
  CoUninitialize();
}

// --- The options dialog ----------------------------------------------------------

TEST_F(Win32Window, TheOptionsDialogOpensWithTheDefaultsAndTheCountLocked) {
  HWND dlg = OpenOptions();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetWindow(dlg, GW_OWNER), Main());
  EXPECT_FALSE(IsWindowEnabled(Main()));
  EXPECT_EQ(user::Check(dlg, IDC_SHOW_DATETIME), BST_CHECKED);
  EXPECT_EQ(user::Check(dlg, IDC_SHOW_TTL), BST_UNCHECKED);
  EXPECT_EQ(user::Check(dlg, IDC_SHOW_STATS), BST_CHECKED);
  EXPECT_EQ(user::Check(dlg, IDC_SHOW_BYTES), BST_UNCHECKED);
  EXPECT_EQ(user::Check(dlg, IDC_ALLOW_LOOP), BST_UNCHECKED);
  EXPECT_EQ(user::ItemText(dlg, IDC_TIMEOUT), "1000");
  EXPECT_EQ(user::ItemText(dlg, IDC_COUNT), "4");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_COUNT)));
  EXPECT_EQ(user::FocusOf(program.UiThread()), GetDlgItem(dlg, IDOK));
  Key(VK_ESCAPE);
  EXPECT_TRUE(user::WaitGone("对话"));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(Main()) != FALSE; }));
}

struct BadField {
  const char* name;
  int nID;
  const char* text;
  std::string message;
};

class Win32WindowBadField : public Win32Window, public ::testing::WithParamInterface<BadField> {};

TEST_P(Win32WindowBadField, IsReportedOnceAndGetsTheFocusWithItsTextSelected) {
  const BadField& c = GetParam();
  HWND dlg = OpenOptions();
  ASSERT_NE(dlg, nullptr);
  if (c.nID == IDC_COUNT) {
    Click(GetDlgItem(dlg, IDC_ALLOW_LOOP));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dlg, IDC_COUNT)) != FALSE; }));
  }
  HWND field = GetDlgItem(dlg, c.nID);
  user::ReplaceFieldText(field, c.text);
  Key(VK_RETURN);  // OK is the default button
  HWND box = WaitForAlert(c.message);
  ASSERT_NE(box, nullptr) << c.name;
  EXPECT_EQ(GetWindow(box, GW_OWNER), dlg);
  EXPECT_TRUE(user::HasIconChild(box));  // the exclamation mark
  Key(VK_RETURN);
  ASSERT_TRUE(user::WaitGone(App()));
  EXPECT_TRUE(WaitUntil([&] { return user::FocusOf(program.UiThread()) == field; })) << c.name;
  DWORD start = 1;
  DWORD end = 0;
  user::EditSelection(field, start, end);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, static_cast<DWORD>(user::W(user::Text(field)).size()));
  // The dialog stays open.
  EXPECT_TRUE(IsWindowVisible(dlg));
  Key(VK_ESCAPE);
  EXPECT_TRUE(user::WaitGone("对话"));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Win32WindowBadField,
    ::testing::Values(BadField{"TimeoutAboveItsBound", IDC_TIMEOUT, "3001", Bounds(0, 3000)},
                      BadField{"EmptyTimeout", IDC_TIMEOUT, "", kNotANumber},
                      BadField{"CountZero", IDC_COUNT, "0", Bounds(1, 5000)},
                      BadField{"CountAboveItsBound", IDC_COUNT, "5001", Bounds(1, 5000)},
                      BadField{"CountWithAMinusSign", IDC_COUNT, "-5", kNotANumber},
                      BadField{"CountFarBeyond32Bits", IDC_COUNT, "99999999999999", Bounds(1, 5000)}),
    [](const ::testing::TestParamInfo<BadField>& p) { return std::string(p.param.name); });

TEST_F(Win32Window, ACountSetInTheOptionsAppliesToTheNextPingAndTheBoxIsClearedAtReopening) {
  HWND dlg = OpenOptions();
  ASSERT_NE(dlg, nullptr);
  Click(GetDlgItem(dlg, IDC_ALLOW_LOOP));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dlg, IDC_COUNT)) != FALSE; }));
  user::ReplaceFieldText(GetDlgItem(dlg, IDC_COUNT), "\t2 ");
  Click(GetDlgItem(dlg, IDOK));
  ASSERT_TRUE(user::WaitGone("对话"));

  user::Activate(Main());
  Click(Item(IDC_HOST));
  Type("localhost");
  Click(Item(IDC_PING));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Count(Log(), "Reply from"), 2) << Log();
  EXPECT_NE(Log().find("Sent = 2, Received = 2"), std::string::npos) << Log();

  dlg = OpenOptions();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(user::Check(dlg, IDC_ALLOW_LOOP), BST_UNCHECKED);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_COUNT)));
  EXPECT_EQ(user::ItemText(dlg, IDC_COUNT), "2");
}

TEST_F(Win32Window, CancelLeavesEveryOptionAsItWas) {
  HWND dlg = OpenOptions();
  ASSERT_NE(dlg, nullptr);
  Click(GetDlgItem(dlg, IDC_SHOW_DATETIME));
  Click(GetDlgItem(dlg, IDC_SHOW_TTL));
  user::ReplaceFieldText(GetDlgItem(dlg, IDC_TIMEOUT), "5");
  Click(GetDlgItem(dlg, IDCANCEL));
  ASSERT_TRUE(user::WaitGone("对话"));
  dlg = OpenOptions();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(user::Check(dlg, IDC_SHOW_DATETIME), BST_CHECKED);
  EXPECT_EQ(user::Check(dlg, IDC_SHOW_TTL), BST_UNCHECKED);
  EXPECT_EQ(user::ItemText(dlg, IDC_TIMEOUT), "1000");
}

TEST_F(Win32Window, TheTimeoutFieldRefusesTypedNonDigits) {
  HWND dlg = OpenOptions();
  ASSERT_NE(dlg, nullptr);
  user::ReplaceFieldText(GetDlgItem(dlg, IDC_TIMEOUT), "1x2-3");
  EXPECT_EQ(user::ItemText(dlg, IDC_TIMEOUT), "123");
}

}  // namespace
