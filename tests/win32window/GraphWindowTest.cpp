// The reply-time graph of the Windows program, as its user meets it: opened
// by Ctrl+G and from the system menu, closed by Esc with the main window's
// focus as it was, and what it paints, read back from the screen. Its runs'
// replies take exactly the times the test gives them.
#include <gtest/gtest.h>

#include "tests/win32window/WindowUser.h"  // <windows.h> first

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "dialogs/GraphLayout.h"
#include "res/resource.h"
#include "tests/win32window/WindowProgram.h"

using user::Key;
using user::KeyWith;
using user::WaitUntil;

namespace {

const std::string kSeparator = std::string(120, '-') + "\n";

// The times of the four requests of a run with the default options: -1 times
// out.
const std::vector<int> kTimes = {10, 40, -1, 25};

struct ReplyTimes {
  explicit ReplyTimes(const std::vector<int>& times) { SetProgramReplyTimes(times.data(), static_cast<int>(times.size())); }
};

class Win32Graph : public ::testing::Test {
 protected:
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

  ReplyTimes times{kTimes};
  user::Session program;
};

double ExpectedY(double ms, double top) {
  return graph::kPlotBottom - ms * (graph::kPlotBottom - graph::kPlotTop) / top;
}

// The picture as the screen shows it: the view's client area, copied.
struct Grab {
  explicit Grab(HWND h) {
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
  std::vector<int> RowsOf(int x, COLORREF c) const {
    std::vector<int> rows;
    for (int y = graph::kPlotTop; y <= graph::kPlotBottom; ++y)
      if (At(x, y) == c) rows.push_back(y);
    return rows;
  }
  int cx = 0, cy = 0;
  HDC mem = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
};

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
  Sleep(300);
  UpdateWindow(view);
  const Grab img(view);
  const double top = 50;  // 40 ms at most: ticks of 10 up to 50
  const int n = static_cast<int>(kTimes.size());
  for (int i = 0; i < n; ++i) {
    const int x = graph::kPlotLeft + (2 * i + 1) * (graph::kPlotRight - graph::kPlotLeft) / (2 * n);
    const std::vector<int> red = img.RowsOf(x, graph::kLostColour);
    const std::vector<int> marks = img.RowsOf(x, graph::kReplyColour);
    if (kTimes[i] < 0) {
      EXPECT_TRUE(marks.empty()) << "request " << i;
      ASSERT_FALSE(red.empty()) << "request " << i << " lost but not red";
      EXPECT_EQ(red.front(), graph::kPlotTop) << "request " << i;
      continue;
    }
    EXPECT_TRUE(red.empty()) << "request " << i;
    ASSERT_FALSE(marks.empty()) << "request " << i << " has no mark";
    const double centre = (marks.front() + marks.back()) / 2.0;
    EXPECT_LE(std::abs(centre - ExpectedY(kTimes[i], top)), 1.0)
        << "request " << i << " at " << centre << ", wanted " << ExpectedY(kTimes[i], top);
  }
  EXPECT_EQ(img.At(graph::kPlotLeft + 3, static_cast<int>(std::lround(ExpectedY(10, top)))), graph::kMinColour);
  EXPECT_EQ(img.At(graph::kPlotLeft + 3, static_cast<int>(std::lround(ExpectedY(25, top)))), graph::kAvgColour);
  EXPECT_EQ(img.At(graph::kPlotLeft + 3, static_cast<int>(std::lround(ExpectedY(40, top)))), graph::kMaxColour);
  // The summary says what the statistics block says.
  std::smatch p, t;
  const std::string log = Log();
  ASSERT_TRUE(std::regex_search(log, p, std::regex(R"(Sent = (\d+), Received = (\d+), Lost = (\d+) \((\d+)% loss\))")));
  ASSERT_TRUE(std::regex_search(log, t, std::regex(R"(Minimum = (\d+)ms, Maximum = (\d+)ms, Average = (\d+)ms)")));
  EXPECT_EQ(summary, "发送 = " + p[1].str() + "，接收 = " + p[2].str() + "，丢失 = " + p[3].str() + " (" + p[4].str() +
                         "% 丢失)，最小 = " + t[1].str() + "ms，平均 = " + t[3].str() + "ms，最大 = " + t[2].str() +
                         "ms，抖动 = 22ms");
  Key(VK_ESCAPE);
  EXPECT_TRUE(user::WaitGone(graph::kCaption));
}

}  // namespace
