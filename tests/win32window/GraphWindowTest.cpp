// The reply-time graph of the Windows program, as its user meets it: opened
// by Ctrl+G and from the system menu, closed by Esc with the main window's
// focus as it was, and what it paints, read back from the screen. Its runs'
// replies take exactly the times the test gives them.
#include <gtest/gtest.h>

#include "tests/win32window/WindowUser.h"  // <windows.h> first

#include <oleacc.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/GraphLayout.h"
#include "framework/win32/ViewWindow.h"
#include "res/resource.h"
#include "tests/support/graph/ExpectedMenu.h"
#include "tests/support/placement/LeastCover.h"
#include "tests/support/transcript/ExpectedTranscript.h"
#include "tests/win32window/Accessible.h"
#include "tests/win32window/WindowProgram.h"

using user::AccessibleName;
using user::Key;
using user::KeyWith;
using user::WaitUntil;

namespace {

const std::string kSeparator = expected::Separator();

// The times of the four requests of a run with the default options: -1 times
// out.
const std::vector<int> kTimes = {10, 40, -1, 25};

// The picture as it opens is 640 × 320 pixels; its plot runs from column 60
// to column 619 and from row 36 (the top edge, where lost requests show) to
// row 280 (the time axis, 0 ms).
constexpr int kTop = 36, kBottom = 280;

struct ReplyTimes {
  explicit ReplyTimes(const std::vector<int>& times) { SetProgramReplyTimes(times.data(), static_cast<int>(times.size())); }
};

class Win32Graph : public ::testing::Test {
 protected:
  explicit Win32Graph(const std::vector<int>& replyTimes = kTimes) : times(replyTimes) {}
  void SetUp() override { ASSERT_NE(program.Main(), nullptr) << "the main window did not open"; }
  HWND Main() const { return program.Main(); }
  std::string Log() const { return user::Text(GetDlgItem(Main(), IDC_LOG)); }
  HWND Focus() const { return user::FocusOf(program.UiThread()); }

  HWND OpenByKey() {
    user::Activate(Main());
    KeyWith(VK_CONTROL, 'G');
    return user::WaitForWindow(graph::kCaption, 10000);
  }
  void Ping() {
    user::Activate(Main());
    SetFocus(nullptr);
    user::Type("localhost");
    Key(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return Log().find(kSeparator) != std::string::npos; })) << Log();
  }

  ReplyTimes times;
  user::Session program;
};

// The picture's own window in the view.
HWND PictureOf(HWND view) { return FindWindowExW(view, nullptr, L"TessalyPicture", nullptr); }

// The picture as the screen shows it: the picture window, copied.
struct Grab {
  explicit Grab(HWND view) {
    HWND h = PictureOf(view);
    RECT r{};
    GetClientRect(h, &r);
    cx = r.right;
    cy = r.bottom;
    HDC win = GetDC(h);
    mem = CreateCompatibleDC(win);
    bmp = CreateCompatibleBitmap(win, cx, cy);
    old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, cx, cy, win, 0, 0, SRCCOPY);
    ReleaseDC(h, win);
  }
  ~Grab() {
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
  }
  Grab(const Grab&) = delete;
  Grab& operator=(const Grab&) = delete;
  COLORREF At(int x, int y) const { return GetPixel(mem, x, y) & 0xFFFFFF; }
  // All of it, row by row from the top, 0x00RRGGBB as RenderView gives it.
  std::vector<std::uint32_t> Pixels() const {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy), 0);
    // A bitmap is read out of no device context.
    SelectObject(mem, old);
    GetDIBits(mem, bmp, 0, static_cast<UINT>(cy), pixels.data(), &bi, DIB_RGB_COLORS);
    SelectObject(mem, bmp);
    for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }
  std::vector<int> RowsOf(int x, COLORREF c, int top = kTop, int bottom = kBottom) const {
    std::vector<int> rows;
    for (int y = top; y <= bottom; ++y)
      if (At(x, y) == c) rows.push_back(y);
    return rows;
  }
  int cx = 0, cy = 0;
  HDC mem = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
};

// Whether the picture is the window in front at its middle, so that what
// it paints is what the screen shows and a grab reads it; waits for the
// window manager to raise it rather than for a while.
bool PictureInFront(HWND view) {
  const HWND picture = PictureOf(view);
  return WaitUntil([picture] {
    RECT r{};
    GetWindowRect(picture, &r);
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return WindowFromPoint(middle) == picture;
  });
}

// Waits until no paint of the picture is to come and the one under way,
// if any, has put its pixels on the screen.
bool PaintsDone(HWND view) {
  if (!WaitUntil([view] { return !afxw::ViewPaintDue(view); })) return false;
  // The window's thread answers once it is out of the paint.
  DWORD_PTR r = 0;
  return SendMessageTimeoutW(view, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &r) != 0;
}

// The picture in front, painted whole again and on the screen, for a grab.
bool ShownWhole(HWND view) {
  user::Activate(view);
  if (!PictureInFront(view)) return false;
  RedrawWindow(PictureOf(view), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return PaintsDone(view);
}

TEST_F(Win32Graph, CtrlGOpensItOwnedByTheWindowAndEscGivesTheFocusBack) {
  const HWND before = Focus();
  ASSERT_NE(before, nullptr);
  HWND view = OpenByKey();
  ASSERT_NE(view, nullptr) << "Ctrl+G opened no graph";
  EXPECT_EQ(GetWindow(view, GW_OWNER), Main());
  EXPECT_TRUE(IsWindowEnabled(Main())) << "the graph is not modal";
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == view; }, 5000));
  Key(VK_ESCAPE);
  EXPECT_TRUE(user::WaitGone(graph::kCaption));
  EXPECT_FALSE(program.Ended()) << "Esc closed the graph, not the program";
  EXPECT_TRUE(WaitUntil([&] { return Focus() == before; }, 5000)) << "the focus did not come back";
}

// On the window tests' screen, too narrow for the graph beside the centred
// main window, it covers the least of the transcript that any place on the
// screen could, and lies wholly on the screen.
TEST_F(Win32Graph, ItOpensWhereItHidesTheLeastOfTheTranscript) {
  HWND view = OpenByKey();
  ASSERT_NE(view, nullptr) << "Ctrl+G opened no graph";
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(view) != FALSE; }, 10000));
  RECT main{}, me{}, log{};
  ASSERT_TRUE(GetWindowRect(Main(), &main));
  ASSERT_TRUE(GetWindowRect(view, &me));
  ASSERT_TRUE(GetWindowRect(GetDlgItem(Main(), IDC_LOG), &log));
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(Main(), MONITOR_DEFAULTTOPRIMARY), &mi));
  const RECT area = mi.rcWork;
  const int cx = me.right - me.left, cy = me.bottom - me.top;
  char where[200];
  std::snprintf(where, sizeof where, "work area %ldx%ld, main %ld,%ld-%ld,%ld, graph %ld,%ld %dx%d",
                area.right - area.left, area.bottom - area.top, main.left, main.top, main.right, main.bottom, me.left,
                me.top, cx, cy);
  ASSERT_EQ(area.right - area.left, 1280) << where;
  EXPECT_GT(cx, 640) << where << ": the picture is 640 wide, its frame more";
  EXPECT_TRUE(me.left >= area.left && me.top >= area.top && me.right <= area.right && me.bottom <= area.bottom)
      << where;
  const long o[4] = {main.left, main.top, main.right, main.bottom};
  const long a[4] = {area.left, area.top, area.right, area.bottom};
  const long k[4] = {log.left, log.top, log.right, log.bottom};
  long x = 0, y = 0;
  afxw::PlaceBeside(o, cx, cy, a, k, x, y);
  EXPECT_TRUE(me.left == x && me.top == y) << where << "; the rule places it at " << x << "," << y;
  const auto least = placement::LeastCover(area, cx, cy, log, main);
  EXPECT_EQ(placement::Overlap(me, log), least.first) << where;
  EXPECT_EQ(placement::Overlap(me, main), least.second) << where;
  std::printf("placed: %s, transcript covered %lld px\n", where, placement::Overlap(me, log));
}

TEST_F(Win32Graph, TheMenuEntryOpensItAndAboutStillOpensAbout) {
  // The entry stands just before About: Up twice from the first reaches it.
  user::Activate(Main());
  KeyWith(VK_MENU, VK_SPACE);
  ASSERT_TRUE(user::WaitForMenu());
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_RETURN);
  HWND view = user::WaitForWindow(graph::kCaption, 10000);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(user::FindWindowOf("关于 Tessaly"), nullptr);
  Key(VK_ESCAPE);
  EXPECT_TRUE(user::WaitGone(graph::kCaption));
  // The graph's command and its low bits do not open About; About's still do.
  for (WPARAM id = IDM_GRAPH; id < IDM_GRAPH + 0x10; id += 0xF) {
    PostMessageW(Main(), WM_SYSCOMMAND, id, 0);
    ASSERT_NE(user::WaitForWindow(graph::kCaption, 10000), nullptr) << id;
    EXPECT_EQ(user::FindWindowOf("关于 Tessaly"), nullptr) << id;
    user::Activate(user::FindWindowOf(graph::kCaption));
    Key(VK_ESCAPE);
    EXPECT_TRUE(user::WaitGone(graph::kCaption)) << id;
  }
  PostMessageW(Main(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  HWND about = user::WaitForWindow("关于 Tessaly");
  ASSERT_NE(about, nullptr);
  user::Activate(about);
  Key(VK_ESCAPE);
  EXPECT_TRUE(user::WaitGone("关于 Tessaly"));
  // The system's own commands still go to the system.
  PostMessageW(Main(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(WaitUntil([&] { return IsIconic(Main()) != FALSE; }, 5000));
  ShowWindow(Main(), SW_RESTORE);
}

TEST_F(Win32Graph, ItsMenuOffersTheSavesOnceARunHasEnded) {
  HWND view = OpenByKey();
  ASSERT_NE(view, nullptr);
  const auto menuOnShiftF10 = [&] {
    user::Activate(view);
    KeyWith(VK_SHIFT, VK_F10);
    EXPECT_TRUE(user::WaitForMenu()) << "Shift+F10 opened no menu";
    const std::vector<std::string> items = user::OpenMenuItems();
    Key(VK_ESCAPE);
    EXPECT_TRUE(WaitUntil([] { return user::OpenMenuItems().empty(); })) << "Esc left the menu open";
    return items;
  };
  EXPECT_EQ(menuOnShiftF10(), graphmenu::Expected(false));
  Ping();
  EXPECT_EQ(menuOnShiftF10(), graphmenu::Expected(true));
  EXPECT_NE(user::FindWindowOf(graph::kCaption), nullptr) << "Esc on the menu closed the graph";
}

TEST_F(Win32Graph, KnownTimesGiveMarksAtTheirHeightsAndLostOnesRedAtTheTop) {
  HWND view = OpenByKey();
  ASSERT_NE(view, nullptr);
  Ping();
  user::Activate(view);
  // What the run wrote is on the screen once the summary says it.
  std::string summary;
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& t : user::ChildTexts(view))
      if (t.rfind("发送 = 4", 0) == 0) summary = t;
    return !summary.empty();
  }));
  ASSERT_TRUE(PictureInFront(view));
  ASSERT_TRUE(PaintsDone(view));
  const Grab img(view);
  // 40 ms at most: ticks of 10 up to 50, 4.88 rows to a millisecond. The
  // four requests stand 140 columns apart; each mark's centre, and none
  // for the lost one.
  const struct {
    int x;
    double y;  // 0: lost
  } want[] = {{130, 231.2}, {270, 84.8}, {410, 0}, {550, 158.0}};
  for (int i = 0; i < 4; ++i) {
    const int x = want[i].x;
    const std::vector<int> red = img.RowsOf(x, graph::kLostColour);
    const std::vector<int> marks = img.RowsOf(x, graph::kReplyColour);
    if (want[i].y == 0) {
      EXPECT_TRUE(marks.empty()) << "request " << i;
      ASSERT_FALSE(red.empty()) << "request " << i << " lost but not red";
      EXPECT_EQ(red.front(), kTop) << "request " << i;
      continue;
    }
    EXPECT_TRUE(red.empty()) << "request " << i;
    ASSERT_FALSE(marks.empty()) << "request " << i << " has no mark";
    const double centre = (marks.front() + marks.back()) / 2.0;
    EXPECT_LE(std::abs(centre - want[i].y), 1.0) << "request " << i << " at " << centre << ", wanted " << want[i].y;
  }
  // Minimum 10, average 25, maximum 40: a line of its colour at each.
  EXPECT_EQ(img.At(63, 231), graph::kMinColour);
  EXPECT_EQ(img.At(63, 158), graph::kAvgColour);
  EXPECT_EQ(img.At(63, 85), graph::kMaxColour);
  // The summary says what the statistics block says.
  EXPECT_EQ(summary, expected::GraphSummaryOf(Log()) + "，抖动 = 22ms");
  Key(VK_ESCAPE);
  EXPECT_TRUE(user::WaitGone(graph::kCaption));
}

// The line under the picture that tells of the point, and the summary.
std::string PointLine(HWND view) { return user::Text(GetDlgItem(view, 101)); }
std::string SummaryLine(HWND view) { return user::Text(GetDlgItem(view, 100)); }

// A run of three with one lost: a share that is no whole percent.
class Win32GraphOneOfThreeLost : public Win32Graph {
 protected:
  Win32GraphOneOfThreeLost() : Win32Graph({4, -1, 9}) {}
};

TEST_F(Win32GraphOneOfThreeLost, AnInexactLossReadsAsTheTranscriptHasIt) {
  HWND dlg = user::OpenOptions(program);
  ASSERT_NE(dlg, nullptr);
  user::Click(GetDlgItem(dlg, IDC_ALLOW_LOOP));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dlg, IDC_COUNT)) != FALSE; }));
  user::ReplaceFieldText(GetDlgItem(dlg, IDC_COUNT), "3");
  user::Click(GetDlgItem(dlg, IDOK));
  ASSERT_TRUE(user::WaitGone("对话"));
  user::Activate(Main());
  user::Click(GetDlgItem(Main(), IDC_HOST));
  user::Type("localhost");
  user::Click(GetDlgItem(Main(), IDC_PING));
  ASSERT_TRUE(WaitUntil([&] { return Log().find(kSeparator) != std::string::npos; })) << Log();
  EXPECT_NE(Log().find("Sent = 3, Received = 2, Lost = 1 (33% loss),"), std::string::npos) << Log();
  HWND view = OpenByKey();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(SummaryLine(view), expected::GraphSummaryOf(Log()) + "，抖动 = 5ms");
  EXPECT_EQ(SummaryLine(view), "发送 = 3，接收 = 2，丢失 = 1 (33% 丢失)，最小 = 4ms，平均 = 6ms，最大 = 9ms，抖动 = 5ms");
  Key(VK_ESCAPE);
  EXPECT_TRUE(user::WaitGone(graph::kCaption));
}

// --- Opened at any time, sized freely, walked by keys, saved -------------------------------

// Under system colours of a dark theme the graph is painted on the
// window colour with the window text colour, in the marks' colours for a
// dark ground. The colours are this run's wineserver's alone.
TEST_F(Win32Graph, UnderDarkSystemColoursItIsPaintedInThem) {
  const int which[] = {COLOR_WINDOW, COLOR_WINDOWTEXT};
  const COLORREF before[] = {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)};
  const COLORREF dark[] = {RGB(45, 45, 45), RGB(238, 238, 236)};
  ASSERT_TRUE(SetSysColors(2, which, dark));
  const graph::Colours c = graph::ColoursOn(dark[0], dark[1]);
  HWND view = OpenByKey();
  ASSERT_NE(view, nullptr);
  Ping();
  ASSERT_TRUE(WaitUntil([&] { return SummaryLine(view).rfind("发送 = 4，", 0) == 0; })) << SummaryLine(view);
  ASSERT_TRUE(ShownWhole(view));
  {
    const Grab img(view);
    ASSERT_EQ(img.cx, 640);
    ASSERT_EQ(img.cy, 320);
    EXPECT_EQ(img.At(65, 66), c.background) << "not on the window colour";
    EXPECT_EQ(img.At(60, 66), c.ink) << "the axis is not in the window text colour";
    // The four requests stand 140 columns apart from column 130.
    for (int i = 0; i < 4; ++i)
      EXPECT_FALSE(img.RowsOf(130 + 140 * i, kTimes[i] < 0 ? c.lost : c.reply).empty()) << "request " << i;
  }
  SetSysColors(2, which, before);
}

class Win32GraphSlowRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(program.Main(), nullptr); }
  std::string Log() const { return user::Text(GetDlgItem(program.Main(), IDC_LOG)); }
  // Every request waits 1.5 s and times out: the run lasts six seconds.
  user::Session program{1500};
};

// Ctrl+G during a run opens the graph then, and once the run is over the
// graph holds all of it, the requests before it opened among them (the
// transcript's lines reach the control in batches, so the test cannot
// tell from it how many there were by then; the Qt tests show that).
TEST_F(Win32GraphSlowRun, CtrlGDuringARunOpensItAndItHoldsTheWholeRun) {
  // The host box has the keyboard as the window opens.
  user::Type("localhost");
  Key(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return Log().find("Pinging localhost") != std::string::npos; })) << Log();
  KeyWith(VK_CONTROL, 'G');
  HWND view = user::WaitForWindow(graph::kCaption, 10000);
  ASSERT_NE(view, nullptr) << "Ctrl+G did nothing during the run";
  EXPECT_EQ(Log().find(kSeparator), std::string::npos) << "the run was over before the graph opened";
  ASSERT_TRUE(WaitUntil([&] { return Log().find(kSeparator) != std::string::npos; })) << Log();
  ASSERT_TRUE(WaitUntil([&] { return SummaryLine(view).rfind("发送 = 4，接收 = 0，", 0) == 0; })) << SummaryLine(view);
  ASSERT_TRUE(ShownWhole(view));
  const Grab img(view);
  // The four requests stand 140 columns apart from column 130.
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(img.RowsOf(130 + 140 * i, graph::kLostColour).empty()) << "request " << i << " is not in the picture";
}

TEST_F(Win32Graph, ResizedItIsLaidOutAgain) {
  HWND view = OpenByKey();
  ASSERT_NE(view, nullptr);
  Ping();
  // The user drags the window's corner until the picture is 1200 × 560,
  // all of it on the screen (what is off the screen cannot be read back).
  RECT r{}, pr{};
  GetWindowRect(view, &r);
  GetClientRect(PictureOf(view), &pr);
  SetWindowPos(view, nullptr, 0, 0, r.right - r.left + 1200 - pr.right, r.bottom - r.top + 560 - pr.bottom,
               SWP_NOZORDER);
  ASSERT_TRUE(WaitUntil([&] {
    GetClientRect(PictureOf(view), &pr);
    return pr.right == 1200 && pr.bottom == 560;
  })) << pr.right << "x" << pr.bottom;
  ASSERT_TRUE(ShownWhole(view));
  // The plot now runs from column 60 to 1179 and from row 36 to row 520.
  // The axes at its new edges; the screen shows the new picture once its
  // paint has reached it, which a busy machine may put off.
  const auto axesAtTheNewEdges = [](const Grab& g) { return g.At(60, 41) == 0 && g.At(1175, 520) == 0; };
  EXPECT_TRUE(WaitUntil([&] { return axesAtTheNewEdges(Grab(view)); }));
  const Grab img(view);
  ASSERT_EQ(img.cx, 1200);
  ASSERT_EQ(img.cy, 560);
  EXPECT_EQ(img.At(60, 41), 0u);
  EXPECT_EQ(img.At(1175, 520), 0u);
  // Ten ticks fit now: 40 ms at most on ticks of 5 up to 45, 10.76 rows to
  // a millisecond; the four requests 280 columns apart.
  const struct {
    int x;
    double y;  // 0: lost
  } want[] = {{200, 412.44}, {480, 89.78}, {760, 0}, {1040, 251.11}};
  for (int i = 0; i < 4; ++i) {
    const std::vector<int> marks = img.RowsOf(want[i].x, graph::kReplyColour, 36, 520);
    if (want[i].y == 0) {
      EXPECT_TRUE(marks.empty()) << "request " << i;
      continue;
    }
    ASSERT_FALSE(marks.empty()) << "request " << i;
    EXPECT_LE(std::abs((marks.front() + marks.back()) / 2.0 - want[i].y), 1.0) << "request " << i;
  }
  // Never smaller than its least size.
  SetWindowPos(view, nullptr, 0, 0, 50, 50, SWP_NOZORDER | SWP_NOMOVE);
  ASSERT_TRUE(WaitUntil([&] {
    GetClientRect(PictureOf(view), &pr);
    return pr.right < 960;
  }));
  EXPECT_GE(pr.right, 360);
  EXPECT_GE(pr.bottom, 200);
}

TEST_F(Win32Graph, ThePointerAndTheKeysTellOfEachRequestAsAScreenReaderHearsIt) {
  Ping();
  HWND view = OpenByKey();
  ASSERT_NE(view, nullptr);
  HWND picture = PictureOf(view);
  ASSERT_TRUE(WaitUntil([&] { return Focus() == picture; }, 5000)) << "the picture has not the keyboard";
  EXPECT_EQ(AccessibleName(picture), "响应时间图");
  // The pointer over the third request, at column 410 of the picture.
  PostMessageW(picture, WM_MOUSEMOVE, 0, MAKELPARAM(410, 100));
  EXPECT_TRUE(WaitUntil([&] { return PointLine(view) == "请求 3：丢失"; }, 5000)) << PointLine(view);
  const std::vector<std::pair<WORD, std::string>> walk = {
      {VK_RIGHT, "请求 1：10ms"}, {VK_RIGHT, "请求 2：40ms"}, {VK_RIGHT, "请求 3：丢失"}, {VK_RIGHT, "请求 4：25ms"},
      {VK_RIGHT, "请求 4：25ms"}, {VK_HOME, "请求 1：10ms"},  {VK_END, "请求 4：25ms"},   {VK_LEFT, "请求 3：丢失"}};
  for (const auto& [vk, text] : walk) {
    Key(vk);
    EXPECT_TRUE(WaitUntil([&, t = text] { return PointLine(view) == t; }, 5000)) << PointLine(view) << " for " << text;
    EXPECT_EQ(AccessibleName(picture), text);
  }
  Key(VK_ESCAPE);
  EXPECT_TRUE(user::WaitGone(graph::kCaption));
}

// The visible dialogs and message boxes owned by a window (null: by any).
std::vector<HWND> DialogsOwnedBy(HWND owner) {
  std::vector<HWND> found;
  for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    if (lstrcmpW(cls, L"#32770") == 0 && (owner == nullptr || GetWindow(h, GW_OWNER) == owner) && IsWindowVisible(h))
      found.push_back(h);
  }
  return found;
}

// The save dialog: the name typed over the one proposed, and Enter.
bool SaveAs(HWND view, const std::string& path, std::string& proposed) {
  HWND dlg = nullptr;
  WaitUntil([&] {
    const std::vector<HWND> dialogs = DialogsOwnedBy(view);
    dlg = dialogs.empty() ? nullptr : dialogs.back();
    return dlg != nullptr;
  });
  if (dlg == nullptr) return false;
  // The file name's field: the combo box of the Explorer dialog, or its edit.
  HWND name = GetDlgItem(dlg, 0x47C);
  if (name == nullptr) name = GetDlgItem(dlg, 0x480);
  if (name == nullptr) return false;
  proposed = user::Text(name);
  SetWindowTextW(name, user::W(path).c_str());
  PostMessageW(dlg, WM_COMMAND, IDOK, 0);
  return WaitUntil([&] { return IsWindow(dlg) == FALSE || IsWindowVisible(dlg) == FALSE; });
}

// A file of this process alone. The tests of both locales may run at once,
// each with a wineserver of its own, and so maybe with the same process
// id, over one drive C: the folder is made where none was.
std::string TempPath(const char* name) {
  struct Folder {
    Folder() {
      wchar_t dir[MAX_PATH] = {};
      GetTempPathW(MAX_PATH, dir);
      for (unsigned n = GetTickCount() ^ (GetCurrentProcessId() << 16); path.empty(); ++n) {
        const std::wstring f = std::wstring(dir) + L"tessaly-test-" + std::to_wstring(n);
        if (CreateDirectoryW(f.c_str(), nullptr) != FALSE)
          path = f;
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
          path = std::wstring(dir) + L".";
      }
    }
    ~Folder() { RemoveDirectoryW(path.c_str()); }
    std::wstring path;
  };
  static const Folder folder;
  return user::U(folder.path) + "\\" + name;
}

// The PNG's pixels as the system's own reader (WIC) gives them.
bool ReadPng(const std::string& path, int& cx, int& cy, std::vector<std::uint32_t>& pixels) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* f = nullptr;
  if (CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                       reinterpret_cast<void**>(&f)) != S_OK)
    return false;
  IWICBitmapDecoder* dec = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* conv = nullptr;
  bool ok = f->CreateDecoderFromFilename(user::W(path).c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                         &dec) == S_OK &&
            dec->GetFrame(0, &frame) == S_OK && f->CreateFormatConverter(&conv) == S_OK &&
            conv->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                             WICBitmapPaletteTypeCustom) == S_OK;
  UINT w = 0, h = 0;
  if (ok) ok = conv->GetSize(&w, &h) == S_OK;
  if (ok) {
    pixels.assign(static_cast<std::size_t>(w) * h, 0);
    ok = conv->CopyPixels(nullptr, w * 4, static_cast<UINT>(pixels.size() * 4), reinterpret_cast<BYTE*>(pixels.data())) ==
         S_OK;
    cx = static_cast<int>(w);
    cy = static_cast<int>(h);
  }
  if (conv != nullptr) conv->Release();
  if (frame != nullptr) frame->Release();
  if (dec != nullptr) dec->Release();
  f->Release();
  return ok;
}

TEST_F(Win32Graph, ThePictureAndTheFiguresSavedReadBackAsTheRun) {
  Ping();
  HWND view = OpenByKey();
  ASSERT_NE(view, nullptr);
  // The picture: Ctrl+S, a name proposed from the host and the date.
  const std::string png = TempPath("tessaly-graph-test.png");
  DeleteFileW(user::W(png).c_str());
  KeyWith(VK_CONTROL, 'S');
  std::string proposed;
  ASSERT_TRUE(SaveAs(view, png, proposed)) << "no save dialog";
  EXPECT_TRUE(std::regex_match(proposed, std::regex(R"(tessaly-localhost-\d{8}-\d{6}\.png)"))) << proposed;
  ASSERT_TRUE(WaitUntil([&] { return PointLine(view) == "图片已保存到 " + png; })) << PointLine(view);
  int cx = 0, cy = 0;
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(ReadPng(png, cx, cy, pixels)) << "the system cannot read " << png;
  ASSERT_TRUE(ShownWhole(view));
  const Grab img(view);
  ASSERT_EQ(cx, img.cx);
  ASSERT_EQ(cy, img.cy);
  int nDiffer = 0;
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y * cx + x)] & 0xFFFFFF;  // 0x00RRGGBB
      const COLORREF rgb = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      nDiffer += rgb != img.At(x, y);
    }
  EXPECT_EQ(nDiffer, 0) << "the file is not the picture shown";
  DeleteFileW(user::W(png).c_str());

  // The figures: Ctrl+E.
  const std::string csv = TempPath("tessaly-graph-test.csv");
  DeleteFileW(user::W(csv).c_str());
  user::Activate(view);
  KeyWith(VK_CONTROL, 'E');
  ASSERT_TRUE(SaveAs(view, csv, proposed)) << "no save dialog";
  EXPECT_TRUE(std::regex_match(proposed, std::regex(R"(tessaly-localhost-\d{8}-\d{6}\.csv)"))) << proposed;
  ASSERT_TRUE(WaitUntil([&] { return PointLine(view) == "数据已导出到 " + csv; })) << PointLine(view);
  std::ifstream in(user::W(csv).c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::vector<std::string> rows;
  std::string line;
  for (std::istringstream lines(text.str()); std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 5u) << text.str();
  EXPECT_EQ(rows[0], "request,sent,time_ms,ttl,bytes\r");
  const std::vector<std::string> want = {"10,64,32\r", "40,64,32\r", ",,\r", "25,64,32\r"};
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(rows[i], m, std::regex(R"((\d+),\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3},(.*\r))")))
        << rows[i];
    EXPECT_EQ(m[1].str(), std::to_string(i));
    EXPECT_EQ(m[2].str(), want[i - 1]);
  }
  DeleteFileW(user::W(csv).c_str());
  Key(VK_ESCAPE);
  EXPECT_TRUE(user::WaitGone(graph::kCaption));
}

// --- Five thousand requests ---------------------------------------------------------------

// A graph of a run of 5,000 requests whose times the test gives, the
// program started once they are set.
class Win32GraphLongRun : public ::testing::Test {
 protected:
  static constexpr int kRequests = 5000;
  void Start(int (*pfnTime)(int)) {
    std::vector<int> times;
    for (int i = 0; i < kRequests; ++i) times.push_back(pfnTime(i));
    SetProgramReplyTimes(times.data(), static_cast<int>(times.size()));
    program.emplace();
    ASSERT_NE(program->Main(), nullptr) << "the main window did not open";
    ASSERT_TRUE(user::SetRequestCount(*program, kRequests));
  }
  // Pings localhost, waits for the run's end and opens the graph at it.
  HWND PingThenOpen() {
    const HWND main = program->Main();
    user::Activate(main);
    user::Click(GetDlgItem(main, IDC_HOST));
    user::Type("localhost");
    Key(VK_RETURN);
    if (!WaitUntil([&] { return user::Text(GetDlgItem(main, IDC_LOG)).find("Ping statistics") != std::string::npos; },
                   60000))
      return nullptr;
    user::Activate(main);
    KeyWith(VK_CONTROL, 'G');
    HWND view = user::WaitForWindow(graph::kCaption, 10000);
    if (view == nullptr || !WaitUntil([&] { return SummaryLine(view).rfind("发送 = 5000，", 0) == 0; })) return nullptr;
    return view;
  }
  std::optional<user::Session> program;
};

// Of the rows by y (which may fall between two), the one where more of the
// line's colour shows.
int LineRow(const Grab& img, double y, COLORREF c) {
  int best = static_cast<int>(y), most = -1;
  for (int row = static_cast<int>(y) - 1; row <= static_cast<int>(y) + 1; ++row) {
    if (row < 0 || row >= img.cy) continue;
    int n = 0;
    for (int x = 0; x < img.cx; ++x) n += img.At(x, row) == c;
    if (n > most) {
      most = n;
      best = row;
    }
  }
  return best;
}

// 5 % lost, 0 to 30 ms: the min/avg/max lines still run across the marks,
// and each label stands legible on its own plate.
TEST_F(Win32GraphLongRun, LinesAndLabelsShowOverFiveThousandMarks) {
  Start([](int i) { return i % 20 == 7 ? -1 : (i * 7919) % 31; });
  HWND view = PingThenOpen();
  ASSERT_NE(view, nullptr) << "no graph of the whole run";
  std::smatch m;
  const std::string summary = SummaryLine(view);
  ASSERT_TRUE(std::regex_search(summary, m, std::regex("平均 = (\\d+)ms"))) << summary;
  const int avg = std::stoi(m[1].str());
  ASSERT_EQ(avg, 15) << summary;
  ASSERT_TRUE(ShownWhole(view));
  const Grab img(view);
  ASSERT_EQ(img.cx, 640);
  ASSERT_EQ(img.cy, 320);
  // 30 ms at most: ticks of 10 up to 40, 6.1 rows to a millisecond. The
  // lines at 0, at the average and at 30 ms, each over at least 392 of the
  // plot's 560 columns (60 to 619).
  const struct {
    int ms;
    double y;
    COLORREF colour;
  } lines[] = {{0, 280.0, graph::kMinColour}, {avg, 188.5, graph::kAvgColour}, {30, 97.0, graph::kMaxColour}};
  for (const auto& [ms, wantY, colour] : lines) {
    const int y = LineRow(img, wantY, colour);
    int nOn = 0;
    for (int x = 61; x < 620; ++x) nOn += img.At(x, y) == colour;
    EXPECT_GE(nOn, 392) << ms << " ms: the line is covered";
    // The label: text of the line's colour at the plot's right end, on a
    // plate with nothing of the marks on it.
    const auto distance = [](COLORREF a, COLORREF b) {
      return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
             std::abs(GetBValue(a) - GetBValue(b));
    };
    int nText = 0;
    for (int yy = std::max(kTop, y - 16); yy <= std::min(kBottom - 1, y + 16); ++yy)
      for (int x = 550; x < 618; ++x) {
        const COLORREF c = img.At(x, yy);
        // Text of the label's colour, maybe smoothed against its white plate.
        if (yy != y && c != graph::kBackground && distance(c, colour) * 5 < distance(graph::kBackground, colour) * 3)
          ++nText;
      }
    EXPECT_GE(nText, 12) << "no label for " << ms << " ms";
  }
}

// The pointer over a column of several requests tells their span: the
// first column holds requests 1 to 9, 10 to 18 ms, the fifth lost.
TEST_F(Win32GraphLongRun, ThePointerOverAColumnTellsItsSpan) {
  Start([](int i) { return i == 4 ? -1 : 10 + i % 9; });
  HWND view = PingThenOpen();
  ASSERT_NE(view, nullptr) << "no graph of the whole run";
  const HWND picture = PictureOf(view);
  // The plot's first column.
  PostMessageW(picture, WM_MOUSEMOVE, 0, MAKELPARAM(60, 100));
  const std::string want = "请求 1–9：中位 15ms (10ms–18ms)，丢失 1 个 (11%)";
  EXPECT_TRUE(WaitUntil([&] { return PointLine(view) == want; }, 5000)) << PointLine(view);
  // What a screen reader hears of the picture.
  EXPECT_EQ(AccessibleName(picture), want);
}

// --- What each frame leaves on the screen ------------------------------------------------

// The picture paints only what a reply changed; what the run's frames leave
// on the screen must come to what a whole repaint shows.
struct FramesCase {
  const char* name;
  int nRequests;
  int nEvery;  // the frames compared, one in so many
};
void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.name; }

// What the program's thread found before each request it compared at.
struct FramesSeen {
  int nEvery = 1;
  int nCompared = 0;
  std::string mismatch;
};
FramesSeen g_frames;

// The picture where it differs from a whole repaint: the first pixel that
// does and how many, or "" when none does.
std::string Difference(HWND view) {
  std::vector<std::uint32_t> whole;
  int cx = 0, cy = 0;
  if (!afxw::RenderView(view, whole, cx, cy)) return "no whole repaint";
  const Grab shown(view);
  if (shown.cx != cx || shown.cy != cy) return "the picture is not of its size";
  const std::vector<std::uint32_t> left = shown.Pixels();
  int nDiffer = 0, first = -1;
  for (std::size_t i = 0; i < left.size(); ++i)
    if (left[i] != whole[i]) {
      if (nDiffer++ == 0) first = static_cast<int>(i);
    }
  if (nDiffer == 0) return "";
  char text[160];
  std::snprintf(text, sizeof text, "%d pixels differ, the first at %d,%d: %06X on the screen, %06X repainted", nDiffer,
                first % cx, first / cx, left[static_cast<std::size_t>(first)], whole[static_cast<std::size_t>(first)]);
  return text;
}

// On the program's thread, before a request's reply: the screen's next
// frame comes meanwhile, and then the picture is compared.
void CompareFrame(int nReceive) {
  if (nReceive % g_frames.nEvery != 0 || !g_frames.mismatch.empty()) return;
  const HWND view = user::FindWindowOf(graph::kCaption);
  if (view == nullptr) return;
  const DWORD deadline = GetTickCount() + 20000;
  while (afxw::ViewPaintDue(view)) {
    if (static_cast<LONG>(GetTickCount() - deadline) > 0) {
      g_frames.mismatch = "before request " + std::to_string(nReceive) + ": the frame did not come";
      return;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  ++g_frames.nCompared;
  const std::string d = Difference(view);
  if (!d.empty()) g_frames.mismatch = "before request " + std::to_string(nReceive) + ": " + d;
}

class Win32GraphFrames : public ::testing::TestWithParam<FramesCase> {
 protected:
  void TearDown() override { SetProgramOnReceive(nullptr); }
  std::optional<user::Session> program;
};

TEST_P(Win32GraphFrames, EachFrameShowsWhatAWholeRepaintShows) {
  const FramesCase& c = GetParam();
  // Times that move the level lines up and down and, once, the scale's top;
  // some lost.
  std::vector<int> times;
  for (int i = 0; i < c.nRequests; ++i)
    times.push_back(i % 13 == 5 ? -1 : i == c.nRequests / 2 ? 180 : 10 + (i * 37) % 60 - (i % 11 == 0 ? 9 : 0));
  SetProgramReplyTimes(times.data(), static_cast<int>(times.size()));
  g_frames = FramesSeen{c.nEvery, 0, ""};
  SetProgramOnReceive(&CompareFrame);
  program.emplace();
  const HWND main = program->Main();
  ASSERT_NE(main, nullptr) << "the main window did not open";
  ASSERT_TRUE(user::SetRequestCount(*program, c.nRequests));
  user::Activate(main);
  KeyWith(VK_CONTROL, 'G');
  const HWND view = user::WaitForWindow(graph::kCaption, 10000);
  ASSERT_NE(view, nullptr);
  // The graph stays over the window it belongs to while that one takes the
  // keys that start the run.
  ASSERT_TRUE(PictureInFront(view));
  user::Activate(main);
  user::Click(GetDlgItem(main, IDC_HOST));
  user::Type("localhost");
  Key(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return user::Text(GetDlgItem(main, IDC_LOG)).find("Ping statistics") != std::string::npos; },
                        60000));
  ASSERT_TRUE(WaitUntil([&] { return SummaryLine(view).rfind("发送 = " + std::to_string(c.nRequests) + "，", 0) == 0; }));
  ASSERT_TRUE(PictureInFront(view));
  ASSERT_TRUE(PaintsDone(view));
  EXPECT_EQ(g_frames.mismatch, "");
  EXPECT_GT(g_frames.nCompared, 5);
  EXPECT_EQ(Difference(view), "") << "after the run";
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32GraphFrames,
                         ::testing::Values(
                             // A mark for each request.
                             FramesCase{"FewRequests", 60, 1},
                             // Several requests to a column.
                             FramesCase{"ManyRequests", 1500, 37}),
                         [](const ::testing::TestParamInfo<FramesCase>& i) { return std::string(i.param.name); });

// A file that cannot be written (another program holds it open) is said
// plainly, in a box owned by the graph, with the system's reason.
TEST_F(Win32Graph, AFileThatCannotBeWrittenIsSaidPlainly) {
  Ping();
  HWND view = OpenByKey();
  ASSERT_NE(view, nullptr);
  const std::string csv = TempPath("tessaly-held.csv");
  HANDLE held = CreateFileW(user::W(csv).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  user::Activate(view);
  KeyWith(VK_CONTROL, 'E');
  // The dialog asks whether to replace the file that is there; yes.
  std::thread replace([&] {
    WaitUntil([&] {
      for (HWND h : DialogsOwnedBy(nullptr))
        if (const HWND owner = GetWindow(h, GW_OWNER); owner != nullptr && GetWindow(owner, GW_OWNER) == view &&
                                                        GetDlgItem(h, IDYES) != nullptr) {
          PostMessageW(h, WM_COMMAND, IDYES, 0);
          return true;
        }
      return false;
    });
  });
  std::string proposed;
  const bool saved = SaveAs(view, csv, proposed);
  replace.join();
  ASSERT_TRUE(saved) << "no save dialog";
  HWND box = nullptr;
  const std::string start = "无法导出数据 “" + csv + "”：";
  EXPECT_TRUE(WaitUntil([&] {
    for (HWND h : DialogsOwnedBy(view))
      for (const std::string& t : user::ChildTexts(h))
        if (t.rfind(start, 0) == 0 && t.size() > start.size()) box = h;
    return box != nullptr;
  })) << "no box that says why; the point line: " << PointLine(view) << "; dialogs: " << [] {
    std::string all;
    for (HWND h : DialogsOwnedBy(nullptr))
      for (const std::string& t : user::ChildTexts(h)) all += "[" + t + "]";
    return all;
  }();
  CloseHandle(held);
  DeleteFileW(user::W(csv).c_str());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(user::Text(box), ProgramFileName());
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitUntil([&] { return IsWindow(box) == FALSE || IsWindowVisible(box) == FALSE; }));
  EXPECT_NE(PointLine(view).rfind("数据已导出到 ", 0), 0u) << "said saved: " << PointLine(view);
}

}  // namespace
