// The transcript of the Windows window as its user meets it after long runs:
// a Clear of twenty thousand lines in bounded time, with the window
// answering meanwhile and the control as it was (id, font, format,
// read-only, limit, focus, tab order, name); the last line in view after
// every run; and what shows after runs whose lines scrolled the transcript
// a few at a time, as drawn whole. Runs go to the scripted platform.
#include <gtest/gtest.h>

#include "tests/win32window/WindowUser.h"  // <windows.h> first

#include <oleacc.h>
#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "framework/win32/Win32Api.h"
#include "res/resource.h"
#include "tests/support/transcript/ExpectedTranscript.h"
#include "tests/win32window/Accessible.h"
#include "tests/win32window/Responsiveness.h"
#include "tests/win32window/WindowProgram.h"

namespace {

using Clock = std::chrono::steady_clock;
using user::AccessibleRole;
using user::Responsiveness;
using user::Text;
using user::WaitUntil;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

const std::string kClearBanner = expected::ClearBanner();
const std::string kSeparator = expected::Separator();

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The face, size and colour of the text at the insertion point and of all
// the text, as the control reports them.
std::string FormatOf(HWND log, LONG from, LONG to) {
  CHARRANGE r{from, to};
  SendMessageW(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  CHARFORMATW cf{};
  cf.cbSize = sizeof cf;
  SendMessageW(log, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  CHARRANGE end{-1, -1};
  SendMessageW(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  const DWORD one = CFM_FACE | CFM_SIZE | CFM_COLOR;
  if ((cf.dwMask & one) != one) return "mixed formats";
  return user::U(cf.szFaceName) + " " + std::to_string(cf.yHeight) + " " + std::to_string(cf.crTextColor);
}

std::string TextFormat(HWND log) {
  GETTEXTLENGTHEX gl{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const auto n = static_cast<LONG>(SendMessageW(log, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0));
  return FormatOf(log, 0, n - 2);
}

const std::string kWindowsFormat = "微软雅黑 190 0";

// Where the transcript's last written line (the one before the empty line
// its final "\n" begins) stands: its top and the line height, in the
// control's client pixels, and the client area's height.
struct LastLine {
  long top = 0;
  long height = 0;
  long clientHeight = 0;
  bool Visible() const { return height > 0 && top >= 0 && top + height <= clientHeight; }
  std::string Describe() const {
    return "last line at y=" + std::to_string(top) + ", " + std::to_string(height) + " px high, in a client area " +
           std::to_string(clientHeight) + " px high";
  }
};

LastLine LastLineOf(HWND log) {
  LastLine l;
  const auto lines = static_cast<long>(SendMessageW(log, EM_GETLINECOUNT, 0, 0));
  const auto last = static_cast<LPARAM>(SendMessageW(log, EM_LINEINDEX, static_cast<WPARAM>(lines - 2), 0));
  const auto after = static_cast<LPARAM>(SendMessageW(log, EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0));
  POINTL a{};
  POINTL b{};
  SendMessageW(log, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&a), last);
  SendMessageW(log, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&b), after);
  RECT client{};
  GetClientRect(log, &client);
  l.top = a.y;
  l.height = b.y - a.y;
  l.clientHeight = client.bottom;
  return l;
}

class Win32Transcript : public ::testing::Test {
 protected:
  explicit Win32Transcript(int nSlowReceiveMs = 0) : program(nSlowReceiveMs) {}
  void SetUp() override { ASSERT_NE(program.Main(), nullptr) << "the main window did not open"; }

  HWND Main() const { return program.Main(); }
  HWND Item(int nID) const { return GetDlgItem(Main(), nID); }
  std::string Log() const { return Text(Item(IDC_LOG)); }

  // The request count of the next Pings, set in the options dialog as the
  // user sets it.
  void SetCount(int n) { ASSERT_TRUE(user::SetRequestCount(program, n)) << "the options did not"; }

  // A Ping of localhost, and its end.
  void PingAndWait(int nRunsBefore) {
    user::Click(Item(IDC_HOST));
    user::Type("localhost");
    user::Key(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return Count(Log(), kSeparator) > nRunsBefore; }, 60000)) << Log().size();
  }

  user::Session program;
};

// --- Clear of a long transcript ------------------------------------------------

TEST_F(Win32Transcript, AClearOfTwentyThousandLinesIsQuickAndLeavesTheControlAsItWas) {
  CoInitialize(nullptr);
  HWND log = Item(IDC_LOG);
  // The transcript's lines, as a long day of runs leaves them.
  std::wstring lines;
  for (int i = 0; i < 20000; ++i) lines += L"Reply from 127.0.0.1: time=0ms " + std::to_wstring(i) + L"\r\n";
  CHARRANGE end{-1, -1};
  SendMessageW(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(lines.c_str()));
  ASSERT_GE(SendMessageW(log, EM_GETLINECOUNT, 0, 0), 20000);

  const auto font = SendMessageW(log, WM_GETFONT, 0, 0);
  const auto limit = SendMessageW(log, EM_GETLIMITTEXT, 0, 0);
  const auto style = GetWindowLongW(log, GWL_STYLE);
  const auto exStyle = GetWindowLongW(log, GWL_EXSTYLE);
  RECT place{};
  GetWindowRect(log, &place);
  // A screen reader takes the control's name from the label before it in
  // the z-order, and its role from its class.
  HWND before = GetWindow(log, GW_HWNDPREV);
  const std::string role = AccessibleRole(log);
  // The keyboard in the transcript, and Clear's command sent to the window
  // as its button sends it, so that the focus stays where it was.
  user::Activate(Main());
  SendMessageW(Main(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(log), TRUE);
  ASSERT_TRUE(WaitUntil([&] { return user::FocusOf(program.UiThread()) == log; }, 5000));

  Responsiveness answers(Main());
  const auto start = Clock::now();
  PostMessageW(Main(), WM_COMMAND, MAKEWPARAM(IDC_CLEAR, BN_CLICKED), reinterpret_cast<LPARAM>(Item(IDC_CLEAR)));
  ASSERT_TRUE(WaitUntil([&] { return Text(Item(IDC_LOG)) == kClearBanner; }, 60000))
      << Text(Item(IDC_LOG)).size() << " characters left";
  const double clearMs = MsSince(start);
  answers.Stop();
  std::printf("Clear of 20000 lines: done in %.0f ms; the window answered WM_NULL within %.0f ms at worst\n", clearMs,
              answers.WorstMs());
  // What the user is promised is half a second; a loaded machine gets room,
  // where the removal of the old text took half a minute.
  EXPECT_LT(clearMs, 5000);
  EXPECT_LT(answers.WorstMs(), 5000);

  HWND now = Item(IDC_LOG);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(GetDlgCtrlID(now), IDC_LOG);
  wchar_t cls[64] = {};
  GetClassNameW(now, cls, 64);
  EXPECT_EQ(_wcsicmp(cls, L"RICHEDIT"), 0);
  EXPECT_EQ(SendMessageW(now, WM_GETFONT, 0, 0), font);
  EXPECT_EQ(SendMessageW(now, EM_GETLIMITTEXT, 0, 0), limit);
  EXPECT_EQ(GetWindowLongW(now, GWL_STYLE), style);
  EXPECT_NE(GetWindowLongW(now, GWL_STYLE) & ES_READONLY, 0);
  EXPECT_EQ(GetWindowLongW(now, GWL_EXSTYLE), exStyle);
  RECT placeNow{};
  GetWindowRect(now, &placeNow);
  EXPECT_TRUE(EqualRect(&place, &placeNow) != FALSE);
  EXPECT_EQ(TextFormat(now), kWindowsFormat);
  EXPECT_EQ(user::FocusOf(program.UiThread()), now);
  EXPECT_EQ(GetWindow(now, GW_HWNDPREV), before);
  EXPECT_EQ(AccessibleRole(now), role);
  // (Wine names a Rich Edit control after its text, not its label.)
  // Its place in the tab order: after Ping, before Settings.
  EXPECT_EQ(GetNextDlgTabItem(Main(), Item(IDC_PING), FALSE), now);
  EXPECT_EQ(GetNextDlgTabItem(Main(), now, FALSE), Item(IDC_SETTINGS));
  // Read-only as it was: typed keys change nothing.
  user::Type("x");
  EXPECT_EQ(Text(now), kClearBanner);
  // And what the next run writes goes in, in the window's format.
  PingAndWait(0);
  EXPECT_EQ(Log().rfind(kClearBanner, 0), 0u);
  EXPECT_EQ(TextFormat(Item(IDC_LOG)), kWindowsFormat);
  CoUninitialize();
}

// --- The last line in view -------------------------------------------------------

struct RunLength {
  const char* name;
  int nCount;
};

class Win32TranscriptEnd : public Win32Transcript, public ::testing::WithParamInterface<RunLength> {};

TEST_P(Win32TranscriptEnd, TheFinalSeparatorIsInViewAfterTheRun) {
  SetCount(GetParam().nCount);
  PingAndWait(0);
  HWND log = Item(IDC_LOG);
  // The run has ended and the window painted: what a user then sees.
  UpdateWindow(Main());
  const LastLine last = LastLineOf(log);
  const int lines = static_cast<int>(SendMessageW(log, EM_GETLINECOUNT, 0, 0));
  const int first = static_cast<int>(SendMessageW(log, EM_GETFIRSTVISIBLELINE, 0, 0));
  EXPECT_TRUE(last.Visible()) << last.Describe() << "; " << lines << " lines, the first visible " << first;
  EXPECT_EQ(Log().substr(Log().size() - kSeparator.size()), kSeparator);
  // A second run, after the first's lines, ends in view too.
  user::Click(Item(IDC_PING));
  ASSERT_TRUE(WaitUntil([&] { return Count(Log(), kSeparator) > 1; }, 60000)) << Log().size();
  const LastLine again = LastLineOf(Item(IDC_LOG));
  EXPECT_TRUE(again.Visible()) << again.Describe();
}

INSTANTIATE_TEST_SUITE_P(Runs, Win32TranscriptEnd,
                         ::testing::Values(RunLength{"ThirtyLines", 30}, RunLength{"FiveThousandLines", 5000}),
                         [](const ::testing::TestParamInfo<RunLength>& i) { return std::string(i.param.name); });

// --- Lines read one by one ---------------------------------------------------------

// The run's end read line by line, as the window reads its figures to say
// them, gives the same lines as the whole text.
TEST_F(Win32Transcript, TheLastLinesReadOneByOneAreTheTranscriptsLastLines) {
  SetCount(30);
  PingAndWait(0);
  HWND log = Item(IDC_LOG);
  std::vector<std::string> lines;
  const std::string text = Log();
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  const int nCount = afxw::RichLineCount(log);
  ASSERT_EQ(nCount, static_cast<int>(lines.size()));
  for (int i = nCount - 16; i < nCount; ++i)
    EXPECT_EQ(afxw::RichLine(log, i), lines[static_cast<std::size_t>(i)]) << "line " << i << " of " << nCount;
  EXPECT_EQ(afxw::RichLine(log, nCount), "");
}

// --- What shows after the transcript scrolled ---------------------------------

// The control as the screen shows it, its frame (the scroll bars) with it.
std::vector<COLORREF> GrabWindow(HWND h, int& cx, int& cy) {
  RECT r{};
  GetWindowRect(h, &r);
  cx = r.right - r.left;
  cy = r.bottom - r.top;
  HDC win = GetWindowDC(h);
  HDC mem = CreateCompatibleDC(win);
  HBITMAP bmp = CreateCompatibleBitmap(win, cx, cy);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, cx, cy, win, 0, 0, SRCCOPY);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) pixels.push_back(GetPixel(mem, x, y) & 0xFFFFFF);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(h, win);
  return pixels;
}

// The rows of two grabs of cx pixels a row that differ.
std::vector<int> RowsThatDiffer(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b, int cx) {
  std::vector<int> rows;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int row = static_cast<int>(i) / cx;
    if (a[i] != b[i] && (rows.empty() || rows.back() != row)) rows.push_back(row);
  }
  return rows;
}

// Each request waits 25 ms and times out: its line comes alone, a frame of
// its own, and once the transcript is full each moves it up by a line.
class Win32TranscriptScroll : public Win32Transcript, public ::testing::WithParamInterface<RunLength> {
 protected:
  Win32TranscriptScroll() : Win32Transcript(25) {}
};

TEST_P(Win32TranscriptScroll, WhatShowsAfterTheRunIsWhatTheTranscriptDrawnWholeShows) {
  SetCount(GetParam().nCount);
  // Runs until the transcript is full, then one that scrolls it as it goes.
  PingAndWait(0);
  int runs = 1;
  const auto scrolled = [&] { return SendMessageW(Item(IDC_LOG), EM_GETFIRSTVISIBLELINE, 0, 0) > 0; };
  for (bool bFull = false; !bFull && runs < 30; ++runs) {
    bFull = scrolled();
    user::Click(Item(IDC_PING));
    ASSERT_TRUE(WaitUntil([&] { return Count(Log(), kSeparator) > runs; }, 60000)) << Log().size();
  }
  ASSERT_TRUE(scrolled()) << "the runs did not scroll the transcript";
  HWND log = Item(IDC_LOG);
  // What the window has still to draw, drawn (on its own thread).
  UpdateWindow(log);
  SendMessageW(Main(), WM_NULL, 0, 0);
  int cx = 0, cy = 0;
  const std::vector<COLORREF> shown = GrabWindow(log, cx, cy);
  RedrawWindow(log, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  SendMessageW(Main(), WM_NULL, 0, 0);
  int cx2 = 0, cy2 = 0;
  const std::vector<COLORREF> whole = GrabWindow(log, cx2, cy2);
  ASSERT_EQ(cx, cx2);
  ASSERT_EQ(cy, cy2);
  const std::vector<int> rows = RowsThatDiffer(shown, whole, cx);
  std::string listed;
  for (std::size_t i = 0; i < rows.size() && i < 12; ++i) {
    listed += ' ';
    listed += std::to_string(rows[i]);
  }
  EXPECT_TRUE(rows.empty()) << rows.size() << " of the " << cy << " rows of the control differ from it drawn whole:"
                            << listed;
}

INSTANTIATE_TEST_SUITE_P(Runs, Win32TranscriptScroll,
                         ::testing::Values(RunLength{"OneLineAFrame", 40}, RunLength{"AFewLines", 3}),
                         [](const ::testing::TestParamInfo<RunLength>& i) { return std::string(i.param.name); });

}  // namespace
