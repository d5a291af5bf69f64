// After a run the window looks as it did before it: the Ping button and the
// host box are enabled and show so, the button not left in the greyed look
// it had while the run held the window. Read from what the controls last
// painted, as a user sees it. Runs go to the scripted platform.
#include <gtest/gtest.h>

#include "tests/win32window/WindowUser.h"  // <windows.h> first

#include <string>
#include <utility>
#include <vector>

#include "res/resource.h"
#include "tests/support/transcript/ExpectedTranscript.h"
#include "tests/win32window/WindowProgram.h"

namespace {

using user::WaitUntil;

// The pixels a window last painted, its caret (which blinks) left out.
std::vector<COLORREF> Look(HWND h, DWORD uiThread) {
  RECT r{};
  GetClientRect(h, &r);
  HDC win = GetDC(h);
  HDC mem = CreateCompatibleDC(win);
  HBITMAP bmp = CreateCompatibleBitmap(win, r.right, r.bottom);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, r.right, r.bottom, win, 0, 0, SRCCOPY);
  ReleaseDC(h, win);
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  RECT caret{};
  if (GetGUIThreadInfo(uiThread, &gui) != FALSE && gui.hwndCaret == h) caret = gui.rcCaret;
  InflateRect(&caret, 1, 1);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < r.bottom; ++y) {
    for (int x = 0; x < r.right; ++x) {
      const POINT p{x, y};
      pixels.push_back(PtInRect(&caret, p) != FALSE ? 0 : GetPixel(mem, x, y) & 0xFFFFFF);
    }
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  return pixels;
}

// A look once two grabs in a row agree: the window has painted.
std::vector<COLORREF> SettledLook(HWND h, DWORD uiThread) {
  std::vector<COLORREF> look = Look(h, uiThread);
  WaitUntil([&] {
    std::vector<COLORREF> again = Look(h, uiThread);
    const bool same = again == look;
    look = std::move(again);
    return same;
  });
  return look;
}

// The receive time of each request: answered at once, or each timing out
// after a while, so that the held look is painted during the run.
class Win32RunEndLook : public ::testing::TestWithParam<int> {
 protected:
  Win32RunEndLook() : program(GetParam()) {}
  void SetUp() override { ASSERT_NE(program.Main(), nullptr) << "the main window did not open"; }
  HWND Item(int nID) const { return GetDlgItem(program.Main(), nID); }
  // The host box's edit field, which shows the host typed.
  HWND HostField() const { return GetWindow(Item(IDC_HOST), GW_CHILD); }

  user::Session program;
};

TEST_P(Win32RunEndLook, ThePingButtonAndTheHostBoxLookEnabledAgainAfterARun) {
  const DWORD ui = program.UiThread();
  ASSERT_NE(HostField(), nullptr);
  user::Type("localhost");
  ASSERT_TRUE(WaitUntil([&] { return user::Text(HostField()) == "localhost"; }));
  const std::vector<COLORREF> pingBefore = SettledLook(Item(IDC_PING), ui);
  const std::vector<COLORREF> hostBefore = SettledLook(HostField(), ui);
  user::Key(VK_RETURN);
  if (GetParam() > 0) {
    // The grabs see the held look: the button is painted greyed meanwhile.
    EXPECT_TRUE(WaitUntil([&] { return Look(Item(IDC_PING), ui) != pingBefore; }))
        << "the Ping button never looked off during the run";
  }
  ASSERT_TRUE(WaitUntil([&] { return user::Text(Item(IDC_LOG)).find(expected::Separator()) != std::string::npos; }));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(Item(IDC_PING)) != FALSE; }));
  EXPECT_NE(IsWindowEnabled(Item(IDC_HOST)), FALSE);
  EXPECT_NE(IsWindowEnabled(HostField()), FALSE);
  EXPECT_TRUE(WaitUntil([&] { return Look(Item(IDC_PING), ui) == pingBefore; }, 5000))
      << "the Ping button still looks as it did during the run";
  EXPECT_TRUE(WaitUntil([&] { return Look(HostField(), ui) == hostBefore; }, 5000))
      << "the host box still looks as it did during the run";
}

INSTANTIATE_TEST_SUITE_P(Receives, Win32RunEndLook, ::testing::Values(0, 300));

}  // namespace
