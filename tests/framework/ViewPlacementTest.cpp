// Where the graph opens, for the screens its users have: beside the main
// window where the screen has room for it, else where it hides least of the
// transcript, and never partly off the screen. The best place is found here
// by trying every place on the screen, not by the rule's own arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "framework/ViewPlacement.h"

namespace {

// The main window's frame as the desktops give it: an 800 x 407 client
// under a title bar, the transcript the client's lower part from row 54.
constexpr int kMainCx = 806, kMainCy = 436, kTitle = 29, kBorder = 3, kTranscriptTop = 54;
// The graph's frame as it opens: 640 x 320 of picture, its lines, a frame.
constexpr int kViewCx = 646, kViewCy = 401;

struct Screen {
  const char* name;
  int cx, cy;       // the work area, in the desktop's own (logical) pixels
  int x, y;         // the main window's frame; -1: centred, as it opens
  const char* want;  // "right", "left", "below", or "over" the main window
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

RECT MainAt(const Screen& s) {
  const int x = s.x >= 0 ? s.x : (s.cx - kMainCx) / 2;
  const int y = s.y >= 0 ? s.y : (s.cy - kMainCy) / 2;
  return RECT{x, y, x + kMainCx, y + kMainCy};
}

RECT TranscriptOf(const RECT& main) {
  return RECT{main.left + kBorder, main.top + kTitle + kTranscriptTop, main.right - kBorder, main.bottom - kBorder};
}

// The least of the transcript any place wholly on the screen hides.
long long LeastHidden(const Screen& s, const RECT& transcript) {
  long long best = -1;
  for (int y = 0; y + kViewCy <= s.cy; ++y)
    for (int x = 0; x + kViewCx <= s.cx; ++x) {
      const long long o = AfxOverlap(RECT{x, y, x + kViewCx, y + kViewCy}, transcript);
      if (best < 0 || o < best) best = o;
      if (best == 0) return 0;
    }
  return best;
}

class Placement : public ::testing::TestWithParam<Screen> {};

TEST_P(Placement, BesideWhereThereIsRoomElseHidingLeastOfTheTranscript) {
  const Screen& s = GetParam();
  const RECT area{0, 0, s.cx, s.cy};
  const RECT main = MainAt(s);
  const RECT transcript = TranscriptOf(main);
  const POINT p = AfxPlaceView(main, kViewCx, kViewCy, area, transcript);
  const RECT view{p.x, p.y, p.x + kViewCx, p.y + kViewCy};
  // Wholly on the screen.
  EXPECT_GE(view.left, 0);
  EXPECT_GE(view.top, 0);
  EXPECT_LE(view.right, s.cx);
  EXPECT_LE(view.bottom, s.cy);
  const std::string want = s.want;
  if (want == "right") {
    EXPECT_EQ(view.left, main.right + 8);
    EXPECT_EQ(view.top, main.top);
  } else if (want == "left") {
    EXPECT_EQ(view.right, main.left - 8);
  } else if (want == "below") {
    EXPECT_EQ(view.top, main.bottom + 8);
  }
  if (want != "over") {
    EXPECT_EQ(AfxOverlap(view, main), 0) << "beside, yet over the main window";
    return;
  }
  // No room beside it: it hides as little of the transcript as any place
  // on the screen could.
  EXPECT_EQ(AfxOverlap(view, transcript), LeastHidden(s, transcript))
      << "at " << p.x << "," << p.y << " on " << s.name;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Placement,
    ::testing::Values(
        // As the main window opens, centred: too narrow on either side.
        Screen{"s1366x768", 1366, 768, -1, -1, "over"}, Screen{"s1600x900", 1600, 900, -1, -1, "over"},
        Screen{"s1920x1080", 1920, 1080, -1, -1, "over"},
        // 1600 wide at a scale of 1.5: 1067 x 600 in the desktop's pixels.
        Screen{"s1600at1_5", 1067, 600, -1, -1, "over"},
        // Wine's virtual desktop in the window tests, 1280 wide.
        Screen{"wine1280x1024", 1280, 1024, -1, -1, "over"},
        Screen{"wine1280x800", 1280, 800, -1, -1, "over"},
        // Moved aside by the user: beside it, on the side with room.
        Screen{"rightRoom", 1920, 1080, 0, 0, "right"}, Screen{"leftRoom", 1920, 1080, 1100, 100, "left"},
        Screen{"belowRoom", 1366, 1024, 280, 0, "below"}),
    [](const ::testing::TestParamInfo<Screen>& i) { return std::string(i.param.name); });

// Over the owner, the view keeps off what must show even where another
// place would cover as much of the owner and lie nearer its right.
TEST(Placement, OverTheOwnerItKeepsOffWhatMustShow) {
  const RECT owner{100, 50, 900, 550};
  const RECT rightHalf{500, 50, 900, 550};
  const POINT p = AfxPlaceView(owner, 500, 400, RECT{0, 0, 1000, 600}, rightHalf);
  EXPECT_EQ(AfxOverlap(RECT{p.x, p.y, p.x + 500, p.y + 400}, rightHalf), 0) << p.x << "," << p.y;
}

TEST(Placement, AViewLargerThanTheScreenKeepsItsTopLeftCornerOnIt) {
  const POINT p = AfxPlaceView(RECT{0, 0, 400, 300}, 2000, 1500, RECT{10, 20, 1290, 1044}, RECT{0, 50, 400, 300});
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
}

}  // namespace
